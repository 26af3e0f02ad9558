// Performance mode: the score window fills the screen, the pointer and the tool windows go, and
// the current page is shown one screen at a time, each screen a group of whole systems zoomed to
// fit. The page keys step from screen to screen and from page to page (score_key_dispatch.cpp);
// Escape or a click in the score view leaves the mode and brings the arrangement back.
//
// Global records (performance_mode.cpp, declared in score_globals.h; reset by
// ResetPerformanceModeForTests through ResetScoreGlobals): `g_PerfScreens`, `g_PerfScreenCount`,
// `g_PerfScreenIndex` and the state saved on entry. The mode flag is
// `g_ScoreViewFacts.performanceMode` (score_view.h). Main thread only.
#pragma once

#include <cstdint>

#include "score/playback/performance_screen.h"

void EnterPerformanceMode();
void LeavePerformanceMode();
// Fits the zoom to the current page, rebuilds the screens and shows the first (+1) or last (-1).
int FitPerformanceScreen(int32_t direction);
// +1 / -1 rebuild the screens and show the first / last; +2 / -2 show the next / previous
// screen, false when there is none in that direction.
bool ShowPerformanceScreen(int32_t request);
// Whether page staff row `row` belongs to the current screen (the rows that performance mode
// draws).
bool IsRowOnPerformanceScreen(int32_t row);
// The band of page staff k (document units, y downwards) widened by the items of the page.
int32_t PageStaffTop(int32_t k);
int32_t PageStaffBottom(int32_t k);
// After the key dispatcher changed the page in performance mode: the new page shown from its
// first (+1) or last (-1) screen.
void PerformancePageChange(int32_t direction);

void ResetPerformanceModeForTests();
