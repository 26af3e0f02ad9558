// The dialogs subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the dialogs subsystem back to its start (the reverb sheet's settings, the
// slots of the about box and the rip options dialog), by the subsystem's per-file resets (dialogs_reset.cpp,
// kept apart so that the topic headers it includes never reach back to this header). Main thread, nothing of
// the subsystem running.
void ResetDialogsGlobals();
