// The export subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

#include <cstdint>

// ---- Score playback (playback_state.cpp)
// The rhythm style that score playback starts with (the Play menu's choice, 0..5).
extern uint8_t g_PlayRhythmStyle;

// Where score playback starts: the system within its page and the bar within that system (0 and
// 0 unless playback set them).
extern int32_t g_ScorePlaybackStartSystem;
extern int32_t g_ScorePlaybackStartBar;

// ---- Score MIDI export (score_midi_export.cpp)
// The espressivo level the Play menu chose (-1..3).
extern int8_t g_PlayEspressivo;

// Puts every mutable global of the export subsystem back to its start (the staff abbreviation cache
// and the Play menu's choices), by the subsystem's per-file resets (export_reset.cpp, kept apart so that the
// topic headers it includes never reach back to this header). Main thread, nothing of the subsystem running.
void ResetExportGlobals();
