// The worker subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the worker subsystem back to its start (the worker's state and its alert
// count), by the subsystem's per-file resets (worker_reset.cpp, kept apart so that the topic headers it
// includes never reach back to this header). Main thread, nothing of the subsystem running.
void ResetWorkerGlobals();
