// The score's view records (score_view.h, score_globals.h) with their start values.
#include "score/score_globals.h"

#include "score/score_view.h"

ScorePageBoxes g_ScorePageBoxes;
ScoreViewFacts g_ScoreViewFacts;
ScoreStaffRows g_ScoreStaffRows;
int g_HoveredStaffRow = -1;
ScoreMetrics g_ScoreMetrics;
ScorePageFacts g_ScorePageFacts;
double g_OriginX = 0;
double g_OriginY = 0;
