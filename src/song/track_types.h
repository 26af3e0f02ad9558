// The song's records: a track (`TLTrack`) with its two note lists (`TLNoteList`) of note records
// (`TLNote`), each note with up to ten part slots (`TLNotePart`) and its notation and rest entries
// (`TLNotationPart`). These records are defined here once for the whole engine; every subsystem
// reads and changes them directly (under `g_TLTrackLock`, song_globals.h).
//
// All records are plain data that copy as units (insertion, removal and moving of tracks, sorting
// of notes move whole records with memcpy/memmove); ownership of the heap blocks they point to
// moves with the record. Never add a member with a constructor, destructor or virtual function.
//
// Several subsystems speak of the same field under their own names; the comment of each field
// gives those names so that one field serves them all.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/drawing/rgb_colour.h"
#include "platform/program_flavour.h"
#include "platform/text/tchar.h"

struct TLNoteAnalysis;  // src/song/note_analysis.h: the analysis of one note part
struct TLNoteGroup;     // the node of a track's note-group list (note groups)

// ---- Limits ---------------------------------------------------------------------------------

// Tracks of the song: 33 in the application, 384 in the ripping worker. The track arrays hold
// kTLTrackCapacity records in both programs; every limit and check reads TLMaxTracks().
inline constexpr uint32_t kTLTrackCapacity = 384u;
inline constexpr uint32_t kTLApplicationMaxTracks = 33u;
inline uint32_t TLMaxTracks() { return melo::IsWorkerProgram() ? kTLTrackCapacity : kTLApplicationMaxTracks; }
// A note list accepts a new note while it holds at most 99,999, so it holds at most 100,000.
inline constexpr uint32_t kTLMaxNotesPerList = 100000u;
// Note blocks start at and grow by this many records, and shrink by it.
inline constexpr uint32_t kTLNoteBlockStep = 128u;
// A block shrinks only when at least this many records of it are free.
inline constexpr uint32_t kTLNoteBlockShrinkSlack = 160u;
// `TLSetNumNotes` sizes the block to the new count plus this many records.
inline constexpr uint32_t kTLSetNumNotesSpare = 32u;
// Note lists per track (one per audio channel).
inline constexpr int kTLNoteListsPerTrack = 2;
// Bar lines per track.
inline constexpr uint32_t kTLMaxBars = 3072u;
// Part slots per note.
inline constexpr int kTLMaxNoteParts = 10;
// Notation entries and rest entries per note.
inline constexpr int kTLMaxNotationParts = 64;
inline constexpr int kTLMaxRestParts = 16;
// Entries of a track's instrument list.
inline constexpr int kTLMaxTrackInstruments = 512;
// Text fields of 128 UTF-16 units with the terminator (instrument name, track name).
inline constexpr int kTLNameUnits = 128;
// Wave source track value meaning "no working wave".
inline constexpr uint8_t kTLNoWaveSource = 255;
// The value `TLInitNote` gives the chord link (a note not yet chord-grouped).
inline constexpr float kTLUngroupedChordLink = 100.0f;
// The `TLAddTrack` failure value (all 32 bits set).
inline constexpr uint32_t kTLTrackRefused = 0xFFFFFFFFu;

// Track flag bits (the `flags` byte of `TLTrack`). The subsystems that test and set a bit own
// its meaning; the track store only initialises the byte.
inline constexpr uint8_t kTLTrackFlagGridAtTempo = 0x01;        // bar grid laid at the song tempo
inline constexpr uint8_t kTLTrackFlagRecordingNoFrames = 0x02;  // set while recording, no frames
inline constexpr uint8_t kTLTrackFlagSharedGrid = 0x08;         // follows the rhythm track's grid
inline constexpr uint8_t kTLTrackFlagFilterOn = 0x40;           // >= 64 switches the level filter on
inline constexpr uint8_t kTLTrackFlagSequence = 0x80;           // capture/worker track, no rhythm

// Note flags byte: bit 0x04 is the highlight mark.
inline constexpr uint8_t kTLNoteFlagHighlight = 0x04;

// ---- Notation entries -----------------------------------------------------------------------

// One item of a notation entry's item array ("attached marks"): seven 32-bit values, 28 bytes.
struct TLNotationItem {
  int32_t values[7];
};
static_assert(sizeof(TLNotationItem) == 28);

// `TLNotationPart`: one written value of a note or a rest, stored into the note by the rhythm
// transcription and read by score creation, the waveview's score preview, the MIDI export and
// the project files. The ten value fields come first in this order (the project file stores
// them as "fields 1 to 10"), then the two arrays that the entry owns.
struct TLNotationPart {
  uint8_t valueCode;        // 1: value code / value shift: 0 = 128th ... 7 = whole (8 << shift ticks)
  uint8_t dots;             // 2: augmentation dots, 0..3
  uint32_t bar;             // 3: index of the bar the value lies in (entries kept in bar order)
  uint32_t beamOrBarCount;  // 4: notes: beam state (low byte; 0 none, 1 starts, 2 inner, 3 ends);
                            //    rests: bar-rest count (0 ordinary rest, n >= 1 whole bars)
  uint8_t stem;             // 5: stem choice / "placeholder flag": notes 0/1 (1 = stem down),
                            //    2 = not chosen; rests 0 placed, 1 not placed, 2/3 no room
  uint8_t tupletNormal;     // 6: tuplet normal count (n of "m in the time of n")
  uint8_t tupletActual;     // 7: tuplet actual count (m); equal to tupletNormal = no tuplet
  uint8_t tupletPosition;   // 8: 0 first, 1 inner, 2 last member of its tuplet
  uint8_t tupletUnit;       // 9: value code of one tuplet unit ("tuplet unit shift")
  uint8_t extraFlag;        // 10: "extra flag" / layout flags byte (bit 0: the item's box flag)
  // Owned byte array: the entry's attached data (its packed score objects), with its length in
  // bytes. Allocated with malloc; null and 0 when absent.
  uint8_t* data;
  uint32_t dataLength;
  // Owned item array ("attached marks"), with its count. Allocated with malloc; null and 0 when
  // absent.
  TLNotationItem* items;
  uint32_t itemCount;
};

// ---- Notes ----------------------------------------------------------------------------------

// `TLNotePart`: one of the ten part slots of a note.
struct TLNotePart {
  float frequency;           // Hz
  float pitch;               // semitone number on the MIDI scale (69 = A 440 Hz), fractional
  int32_t level;             // 0..255 in the track store; part 0's level is the note's "integer
                             // level" of editing and export (the analysis stores whole values)
  TLNoteAnalysis* analysis;  // owned; null = none
};

// `TLNote`: one detected note. About 4.8 KB; note lists move whole records.
struct TLNote {
  // The three start/end pairs, in seconds, in this order:
  float chordStart;     // "rhythm start": latest start among the notes of its chord; the rhythm
  float chordEnd;       // "rhythm end" transcription works with this pair (earliest end of chord)
  float detectedStart;  // "reference start": the start as the analysis created the note
  float detectedEnd;    // "reference end": the unstretched span
  float start;          // "shown start": the note list is sorted by (start, end)
  float end;            // "shown end"

  TLNotePart parts[kTLMaxNoteParts];
  uint8_t partCount;  // parts in use, 0..10 (0: the note has no analysis)

  int32_t gridStartIndex;  // first cleared field: the grid start index of the rhythm grid
                           // quantisation (-1 = not on the grid); cleared by `TLInitNote`
  uint8_t tupletFlags;     // second cleared field: the tuplet flag byte of the grid quantisation
                           // (0x08 ends a tuplet beat, 0x10 inside, 0x18 starts, 0x20)

  // Notation entries written by the rhythm transcription; count -1 = not transcribed.
  TLNotationPart notation[kTLMaxNotationParts];
  int32_t notationCount;
  // Rests written before the note; count -1 = none transcribed / a chord mate not transcribed
  // by itself.
  TLNotationPart rests[kTLMaxRestParts];
  int32_t restCount;

  float extraFloats[3];  // three further floats: cleared by `TLInitNote`, stored in projects
  float chordLink;       // index of the first note of the note's chord; -1 = none;
                         // `TLInitNote` sets 100.0

  uint16_t clearedWord;  // cleared by `TLInitNote`; its two bytes are the two level bytes
                         // before `level` (the masking rating clears them)
  uint8_t level;         // 0..255: level-filter / masking rating byte (level / 255 vs threshold)
  uint8_t flags;         // note flags byte: bit 0 grace note / rated, 0x02 being moved,
                         // 0x04 highlight mark
  uint32_t flagWord;     // note flag word: copy and paste clear 0x20 and 0x40; bit 16 small note;
                         // bit 0 marks a note checked by the detuning correction
  uint8_t staff;         // 0 upper, 1 lower (253/254 while staves are decided)
  uint8_t voice;         // 0..3 (0..7 before the staves are split); 253, 254, 255 are the codes
                         // -3, -2, -1 of a signed byte: left out, reset, no voice
  int32_t groupId;       // the note group the note belongs to, 0 = none

  uint32_t exportScratch;  // one 32-bit field that an export may overwrite; no meaning outside
                           // an export, not stored in projects
};

// `TLNoteList`: the note list of a track. Empty means capacity 0 and a null block; otherwise
// count <= capacity records, records from count on are garbage.
struct TLNoteList {
  TLNote* notes;       // heap block (malloc/realloc), owned; null when no block
  uint32_t count;      // notes in use
  uint32_t capacity;   // records the block holds; 0 = no block
  uint8_t monophonic;  // 1 when the instrument plays one note at a time ("POLY_NONE")
};

// ---- Tracks ---------------------------------------------------------------------------------

// The WAVE "fmt " layout of a track's working wave file.
struct TLWaveFormat {
  uint16_t formatTag;  // 1 = PCM, 3 = float
  uint16_t channels;
  uint32_t sampleRate;  // Hz
  uint32_t bytesPerSecond;
  uint16_t blockAlign;
  uint16_t bitsPerSample;
  uint16_t extraSize;
  uint8_t reserved[2];
};
static_assert(sizeof(TLWaveFormat) == 20);

// `TLTrackInstrument`: an entry of a track's instrument list (the instruments heard in it).
struct TLTrackInstrument {
  uint16_t instrumentId;     // 0..511; 65535 = none
  int16_t level;             // playback level in 1/128 dB; 0 = unchanged
  uint32_t flags;            // 0x02 muted, 0x08 muted by a solo, 0x04 hidden, 0x10 hidden by
                             // a show-only; any of 0x1E locks the instrument's notes
  TCHAR name[kTLNameUnits];  // display name with the terminator
  RGBColor colour;           // display colour
  int32_t size;
  uint32_t optionBits;
};

// The status of a bar that is laid out and not marked. A bar a grid lays out gets it; -1 would
// show the bar as holding too many notes, its notes drawn as a failed bar's with no stem chosen.
inline constexpr double kTLBarValueClear = 0.0;

// `TLTrack`: one track of the song. Copied as a whole record by insert, remove and move.
struct TLTrack {
  TLNoteList lists[kTLNoteListsPerTrack];  // list 0 and list 1
  uint8_t listCount;                       // lists in use, 1 or 2 ("staff count")

  uint32_t barCount;             // bar lines in use, at most 3072
  float barTimes[kTLMaxBars];    // seconds: end of each bar
  double barValues[kTLMaxBars];  // one status per bar: kTLBarValueClear for a bar laid out
                                 // and not marked; the waveform view reads -1 as a bar with too
                                 // many notes and -2 or less as one the transcription failed on
  float gridOrigin;              // seconds where bar 1 begins ("score start time")

  TCHAR instrumentName[kTLNameUnits];
  uint16_t timeSigNumerator;
  uint16_t timeSigDenominator;
  int8_t keySignature;      // accidentals as written for the instrument (+ sharps)
  uint8_t timeSigType;      // third word of the time signature ("display type")
  uint8_t flags;            // track flag bits (kTLTrackFlag...)
  uint8_t waveSourceTrack;  // track whose working wave holds this audio ("link"); 255

  int32_t partialFirstFrame;  // frames held by the analysis's partial tables
  int32_t partialFrameCount;

  // Time base (set by the track time base): seconds per frame, samples per frame, frames.
  double framePeriod;
  uint32_t frameLength;  // power of two 2..32768
  uint32_t frameCount;
  float frequencyStep;
  float bandStep;
  float lowestFrequency;    // Hz
  float highestFrequency;   // Hz
  uint32_t analysisLength;  // equal to frameLength
  TLWaveFormat waveFormat;

  TLTrackInstrument instruments[kTLMaxTrackInstruments];
  uint16_t instrumentCount;
  int16_t separatedInstrument;  // instrument id after separate-instruments; -1 = none
  int32_t savedSelection;       // id of the `NoteSelection` saved with the track, 0 = none
  TLNoteGroup* noteGroups;      // first node of the track's group list, null = none

  TCHAR name[kTLNameUnits];  // the track's own name (editing, export); empty = none
};

static_assert(std::is_trivially_copyable_v<TLNotationPart>);
static_assert(std::is_trivially_copyable_v<TLNote>);
static_assert(std::is_trivially_copyable_v<TLTrack>);
