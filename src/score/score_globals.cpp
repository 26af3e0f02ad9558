// The score's view records (score_view.h, score_globals.h) with their start values.
#include "score/score_globals.h"

#include "score/view/score_view.h"

ScorePageBoxes g_ScorePageBoxes;
ScoreViewFacts g_ScoreViewFacts;
TCHAR g_ScorePageImageName[kScorePageImageNameUnits] = u"waitimage!\u00A3";
int32_t g_ScoreRememberedPageHeight = 0;
PageImageTarget g_PageImageTarget;
ScoreStaffRows g_ScoreStaffRows;
int g_HoveredStaff = -1;
ScoreMetrics g_ScoreMetrics;
ScorePageFacts g_ScorePageFacts;
double g_OriginX = 0;
double g_OriginY = 0;
