// The score subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// Puts every mutable global of the score subsystem back to its start (the score document, its pages, undo
// ring and backup, the view records and the instrument name lists), by the subsystem's per-file resets
// (score_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetScoreGlobals();
