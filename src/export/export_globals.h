// The export subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests. Where score playback
// starts and its rhythm style are the score's records (score/score_globals.h).
#pragma once

#include <cstdint>

// ---- Score MIDI export (score_midi_export.cpp)
// The espressivo level the Play menu chose (-1..3).
extern int8_t g_PlayEspressivo;

// Puts every mutable global of the export subsystem back to its start (the staff abbreviation cache,
// the reverb settings and the Play menu's espressivo), by the subsystem's per-file resets (export_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing
// of the subsystem running.
void ResetExportGlobals();
