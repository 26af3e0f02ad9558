// The score subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// The origin of the score view in document units (SetViewOrigin, score_view.h): what the view's
// top-left corner shows. The view's other records are declared in score_view.h.
extern double g_OriginX;
extern double g_OriginY;

// Puts every mutable global of the score subsystem back to its start (the score document, its pages, undo
// ring and backup, the view records and the instrument name lists), by the subsystem's per-file resets
// (score_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetScoreGlobals();
