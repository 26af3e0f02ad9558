// The shell subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the shell subsystem back to its start (the window slots, the settings, the
// queue of documents to open and the shell's stand-ins), by the subsystem's per-file resets (shell_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetShellGlobals();
