// The score window's play/stop strip (`tlwvToolbarView` of the score window's controller): play
// and pause the score (`playButton:`), stop it (`stopButton:`), and the play state the score's
// playback shows on it (`SetScorePlayButton`).
//
// Global records: the strip (score_window_strip.cpp), made at the first use and kept for the
// program's life. Main thread, except `SetScorePlayButton`, which any thread may call.
#pragma once

#include <cstdint>

#include "shell/play_stop_strip.h"

// The strip, made at the first call with its two actions.
TLWVToolbarView* ScoreWindowStrip();
// `SetScorePlayButton`: the strip's `updatePlayButton:` (0 play, 1 play/pause, 2 pause).
void SetScorePlayButton(uint32_t state);
// Sets the strip's play state (`SetScorePlayButton`) and redraws the score window when it is
// visible. Main thread.
void ShowScorePlayButton(int32_t state);

// The strip drawn over the score view (`height` its height), and a press at (x, y) of the view (y
// down from its top): true when a button took it.
void ScoreWindowStrip_Draw(int32_t height);
bool ScoreWindowStrip_MouseDown(int32_t x, int32_t y);
// The pointer at (x, y) of the view: the button under it is highlighted. True when that changed.
bool ScoreWindowStrip_PointerMoved(int32_t x, int32_t y);

void ResetScoreWindowStripForTests();
