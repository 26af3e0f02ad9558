// The score subsystem's process-wide records, declared together, and its one reset for tests.
#pragma once

// ---- Score view (score_stand_ins.cpp)
// The origin of the score view in document units (SetViewOrigin, score_view.h): what the view's
// top-left corner shows. The view's other records are declared in score_view.h.
extern double g_OriginX;
extern double g_OriginY;

#include <cstdint>

// ---- Score playback (playback_state.cpp)
// The rhythm style that score playback starts with (the Play menu's choice, 0..5).
extern uint8_t g_PlayRhythmStyle;

// Where score playback starts: the system within its page and the bar within that system (0 and
// 0 unless playback set them).
extern int32_t g_ScorePlaybackStartSystem;
extern int32_t g_ScorePlaybackStartBar;

// Puts every mutable global of the score subsystem back to its start (the score document, its pages, undo
// ring and backup, the view and zoom records, the voice timing, where playback starts and the instrument name
// lists), by the subsystem's per-file resets
// (score_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetScoreGlobals();
