// The export subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests. Where score playback
// starts and its rhythm style are the score's records (score/score_globals.h).
#pragma once

#include <cstdint>

// ---- Score MIDI export (score_midi_export.cpp)
// The espressivo level the Play menu chose (-1..3).
extern int8_t g_PlayEspressivo;
// The settings of the score's MIDI output: "One voice per MIDI track", "Optimise MIDI for
// playback" and "Playback Ignores repeats", read at start-up and written at quit by the shell's
// settings, read by every export (`ScoreMidiOptionsFromSettings`). Main thread.
struct ScoreMidiSettings {
  bool oneVoicePerTrack = false;
  bool optimise = true;
  bool ignoreRepeats = false;
};
extern ScoreMidiSettings g_ScoreMidiSettings;

// Puts every mutable global of the export subsystem back to its start (the staff abbreviation cache,
// the reverb settings, the Play menu's espressivo and the MIDI output settings), by the subsystem's per-file
// resets (export_reset.cpp, kept apart so that the topic headers it includes never reach back to this
// header). Main thread, nothing of the subsystem running.
void ResetExportGlobals();
