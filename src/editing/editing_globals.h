// The track editor's process-wide records, declared together, and its one reset for tests. The
// track-wide editing settings (`g_TLNoteLevelThreshold`, `g_TLAutoRhythmUpdate`,
// `g_TLKeySetForAllTracks`) are declared in track_editing.h and the note selections in
// note_selections.h; all but the selections are defined in editing_globals.cpp.
#pragma once

#include <cstdint>

// The barline being dragged in the waveform window (-1 none): notes at and after it are
// processed without drawing (waveview_rows.h has the rows and bars it belongs to).
extern int32_t g_WaveviewDraggedBarline;

// Puts every mutable global of the editing subsystem back to its start (the note selections, the
// track-wide settings, the dragged barline and the undo ring), by the subsystem's per-file resets
// (editing_reset.cpp, kept apart so that the topic headers it includes never reach back to this
// header). Main thread, nothing of the subsystem running.
void ResetEditingGlobals();
