// The editing subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the editing subsystem back to its start (the note selections, the track-wide
// settings, the dragged barline and the undo ring), by the subsystem's per-file resets (editing_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetEditingGlobals();
