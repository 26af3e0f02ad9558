// The render subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the render subsystem back to its start (the score drawing state and the zoom),
// by the subsystem's per-file resets (render_reset.cpp, kept apart so that the topic headers it includes
// never reach back to this header). Main thread, nothing of the subsystem running.
void ResetRenderGlobals();
