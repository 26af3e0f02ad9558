// The waveview subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the waveview subsystem back to its start (the whole waveform view (its shared
// records, layout, state, caches) and its stand-ins), by the subsystem's per-file resets (waveview_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetWaveviewGlobals();
