// The playback dictionary: the lookups that turn score words and instrument names into numbers.
// The instrument lookup (instrument_lookup.cpp) gives the General MIDI program, transposition,
// clefs, polyphony and percussion pitches of an instrument or staff name, read from the
// instrument list "GeneralMIDI.txt"; the ripping worker's build holds it too (its rhythm
// transcription asks for the polyphony and clefs of a track's instrument). The word and
// metronome lookups and the key table (playback_dictionary.cpp) serve the score side only.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

// Clefs of an instrument's staves: codes, octave codes and the staff count (0..4).
struct InstrumentClefInfo {
  uint8_t clefs[4];
  uint8_t octaves[4];
  uint8_t count;
};

// Clef codes of `InstrumentClefInfo` and the polyphony values.
inline constexpr uint8_t kClefTrebleAndBass = 12;
inline constexpr uint8_t kClefPercussion = 11;
inline constexpr uint8_t kPolyphonyNone = 0;
inline constexpr uint8_t kPolyphonySome = 1;
inline constexpr uint8_t kPolyphonyMany = 2;

// The entry number of the instrument list that matches `name` (at most 255 units): a quoted name
// that equals the whole name (letters compared without case), or else the longest quoted name
// found at a word start of it; when nothing matches or the list cannot be read (it is read once,
// on the first call that can open it) 1, or for a TAB staff 26 (33 on four lines). A program entry
// is counted from 1; a percussion entry is 1000 + the line count of the staves it suits: with
// `staff` -1 (a track name) every entry applies, with a score staff index (the score document's
// staff descriptors give its line count) only the percussion entries of its line count. The
// worker has no score: there a staff index applies no percussion entry. The outputs that are given
// are reset (transposition 0, no clefs, polyphony 0, the percussion map `pitchMap[1..31]` to the
// white keys of a treble clef) and then filled from the matching entry's options.
int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t staff,
                                    uint8_t* pitchMap, InstrumentClefInfo* clefs, uint8_t* polyphony);

// Fills entries 1..31 of `table` with the alteration (+1, -1 or 0) that a key signature of `count`
// (0..7) sharps (`sharps` set) or flats gives each head position under clef `clefCode` (the clef
// type as a clef object stores it, 0..7; other codes place notes as the treble clef). Entry 0 is
// not touched.
void BuildKeyAccidentalTable(int16_t table[32], bool sharps, int count, int clefCode);

// What a playback word means; the value's unit depends on the kind.
enum class PlaybackWordKind : uint8_t {
  kNone = 0,
  kDynamic = 1,           // velocity in percent of 127
  kDynamicChange = 2,     // percent added to the current velocity
  kVelocitySlide = 3,     // step in percent, towards 127 (positive) or 1 (negative)
  kAccent = 4,            // percent added to the accented note's velocity
  kArticulation = 5,      // sounding length in percent of the written length
  kTempo = 6,             // quarter notes per minute
  kTempoChange = 7,       // percent of the current tempo
  kInstrumentChange = 8,  // General MIDI program from 0; -1 back to the staff's own
  kSwingStyle = 9,        // 0 straight .. 5 dotted eighths
};

// Number of entries of the playback dictionary.
inline constexpr int kPlaybackWordCount = 129;

// Finds the first playback word of `text` (NUL-terminated). Each word start (a letter after a
// non-letter) is tried with a phrase of up to two words (punctuation left out), then with one
// word; the dictionary's entries are tried in order, whole-word entries against the phrase and
// prefix entries against the text at the word start, both without case. False when no word of
// the text means anything for playback.
bool LookupPlaybackWord(const TCHAR* text, PlaybackWordKind* kind, int32_t* value);

// Beat units of a metronome mark (codes 13..15 count as a quarter).
enum MetronomeUnit : int32_t {
  kUnitWhole = 0,
  kUnitHalf = 1,
  kUnitQuarter = 2,
  kUnitEighth = 3,
  kUnitSixteenth = 4,
  kUnitThirtySecond = 5,
  kUnitSixtyFourth = 6,
  kUnitDottedWhole = 7,
  kUnitDottedHalf = 8,
  kUnitDottedQuarter = 9,
  kUnitDottedEighth = 10,
  kUnitDottedSixteenth = 11,
  kUnitDottedThirtySecond = 12,
};
// The length of a beat unit in quarter notes.
double MetronomeUnitQuarters(int32_t unit);

// Reads a metronome mark: note-value tokens ("<Quarter>" ...) or note glyph codes 1..7 give the
// unit, the last run of digits the number (10..999). With `unit` the number is returned as
// written and the unit code stored; without it the rate is in quarter notes per minute. False
// when the text holds no usable number.
bool ParseMetronomeMark(const TCHAR* text, int32_t* rate, int32_t* unit);
