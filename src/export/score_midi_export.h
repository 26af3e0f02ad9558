// Export of the notation score as a Standard MIDI File (format 1, 256 ticks per quarter note):
// a conductor track with the tempo map and time signatures, then one track per exported staff
// (or per used voice of each staff). The score is performed: repeats, endings, segno, coda and
// fine unfolded (repeat_unfolding.h); pitches from clefs, keys and accidentals; velocities from
// dynamics, hairpins, accents and the espressivo level; lengths from articulations; swing, grace
// notes, tuplets, slurs and ties (performance_rules.h); playback words of the texts (the playback
// dictionary). Used by the save panel (a file) and score playback (a temporary file and the
// bar-time table). Main thread; not re-entrant.
//
// The file is built in memory and written through a temporary beside it renamed over `path`: every write
// and the close are checked, a failure is reported and leaves the old file untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text/tchar.h"

struct ScoreDocument;

// The settings the export reads.
struct ScoreMidiOptions {
  bool oneVoicePerTrack = false;  // "One voice per MIDI track" (file export only)
  bool optimise = true;           // "Optimise MIDI for playback"
  bool ignoreRepeats = false;     // "Playback Ignores repeats"
  int espressivo = -1;            // -1 mechanical .. 3 molto espressivo
  int rhythmStyle = 0;            // 0 straight .. 5 dotted eighths
  bool reverbOn = true;
  int reverbLevel = 60;
};

// The options from the settings, the Play menu and the reverb sheet.
ScoreMidiOptions ScoreMidiOptionsFromSettings();
// The Play menu's espressivo level (`g_PlayEspressivo`, -1..3).
void SetPlayEspressivo(int8_t level);
// The save panel's choices for the score's MIDI output (`g_ScoreMidiSettings`).
void SetScoreMidiOptimise(bool optimise);
void SetScoreMidiOneVoicePerTrack(bool oneVoicePerTrack);

// The save type whose base name is the score's MIDI file (the save panel's format index, beside
// kScoreSaveTypeMusicXml and kScoreSaveTypeNiff).
inline constexpr int kScoreSaveTypeMidi = 1;

// Writes the score `document` (null: the open score) to `path`. `starts` and `ends` are stream
// offsets per staff slot (null: whole streams), `include` a flag per slot (null: every staff).
// True when the file was written. A file of the open score that is not `playback`'s becomes the
// score's MIDI file (`NoteScoreExportedTo`: its title, its MIDI base name, its pages saved).
bool ExportScoreMidi(const TCHAR* path, const int32_t* starts = nullptr, const int32_t* ends = nullptr,
                     const uint8_t* include = nullptr, bool playback = false,
                     const ScoreDocument* document = nullptr);
// The same with the options given.
bool ExportScoreMidiWith(const ScoreMidiOptions& options, const TCHAR* path, const int32_t* starts,
                         const int32_t* ends, const uint8_t* include, bool playback,
                         const ScoreDocument* document);

// The file's bytes, as `ExportScoreMidiWith` writes them.
std::vector<uint8_t> BuildScoreMidi(const ScoreMidiOptions& options, const int32_t* starts,
                                    const int32_t* ends, const uint8_t* include, bool playback,
                                    const ScoreDocument* document);

// The open score performed with the settings, in words for the headless summary: "MIDI: 1 track,
// 5 notes" (the staff tracks, and the notes played with the repeats unfolded).
std::string SummariseScoreMidi();

// Microseconds per quarter note of `bpm` quarter notes per minute (at least 1).
uint32_t TempoToMicroseconds(double bpm);

// One bar of the last playback export: the bar's end in seconds from the start and its keys.
struct BarTimeEntry {
  double endSeconds = 0;
  int32_t bar = 0;
  int32_t system = 0;
  int32_t page = 0;
};
inline constexpr size_t kMaxBarTimes = 65536;
// The bar-time table of the last playback export (emptied at the start of each export).
const std::vector<BarTimeEntry>& ScoreBarTimes();

// ---- The events of one bar -----------------------------------------------------------------

enum MidiBarEventKind : uint32_t {
  kBarEventNoteOff = 0,
  kBarEventNoteOn = 1,
  kBarEventRest = 2,
  kBarEventText = 3,
  kBarEventProgram = 5,
};
struct MidiBarEvent {
  uint32_t kind = 0;
  int32_t value = 0;  // chord record (notes), text record (texts) or program
  int32_t time = 0;   // ticks from the bar start
  int32_t length = 0;
  uint8_t voices = 0;  // voice mask
};
inline constexpr size_t kMaxBarEvents = 4080;

// Inserts after every event at or before `time` (equal times keep their order of arrival).
// Times below 0 and a full store are refused (false).
bool InsertBarEvent(std::vector<MidiBarEvent>& events, uint8_t voices, int32_t time, int32_t value,
                    uint32_t kind, int32_t length);
// Inserts before the first event at or after `time`; a program change replaces the value of
// one that stands at that time already.
bool InsertBarEventFirst(std::vector<MidiBarEvent>& events, uint8_t voices, int32_t time, int32_t value,
                         uint32_t kind, int32_t length);
