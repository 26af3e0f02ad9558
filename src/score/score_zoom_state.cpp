// The score view's zoom record (score/score_zoom_state.h, declared in score/score_globals.h).
#include "score/score_zoom_state.h"

#include "score/score_globals.h"

ScoreZoomState g_ScoreZoom;

void ResetScoreZoomForTests() { g_ScoreZoom = ScoreZoomState(); }
