// The score view's relayout after a change: a measuring pass over the current page, the
// page-image strip between its staff rows, and the fit to the window in Zoom to Fit mode.
#include <algorithm>

#include "platform/windows/windows.h"
#include "render/score_page_draw.h"
#include "render/score_zoom.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

int ComputeImageStripHeight() {
  if (!g_ScoreViewFacts.pageHasImage || g_ScoreViewFacts.performanceMode) return kNoImageStrip;
  const int rows = std::clamp(g_ScoreZoom.rowCount, 0, kMaxStaffRows);
  const int* y = g_ScoreZoom.lineY;
  auto largest = [&](bool groupsOnly) {
    int best = 60;
    bool any = false;
    for (int i = 0; i < rows; ++i) {
      if (i > 0 && (!groupsOnly || g_ScoreZoom.groupedWithPrevious[i])) {
        best = std::max(best, 2 * (y[i] - y[i - 1]) - 32);
        any = true;
      }
      if (i + 1 < rows && (!groupsOnly || g_ScoreZoom.groupedWithPrevious[i + 1])) {
        best = std::max(best, 2 * (y[i + 1] - y[i]) - 32);
        any = true;
      }
    }
    return any ? best : -1;
  };
  int height = largest(true);
  if (height < 0) height = largest(false);
  if (height < 0 || height >= 121) return 120;
  return height;
}

int RelayoutScoreView(int, bool refit) {
  if (g_ScorePageCount <= 0) {
    SetScoreImageStripHeight(kNoImageStrip);
    Window_Invalidate(g_ScoreZoom.scoreWindow);
    return g_ScoreZoom.stripHeight;
  }
  // The hovered item, then a measuring pass that records the page's object boxes, staff rows and
  // system lines, from which the strip between the rows is taken.
  UpdateScoreHover(1, 1);
  MeasureScorePage();
  SetScoreImageStripHeight(ComputeImageStripHeight());
  if (refit) {
    double zoom = (!g_ScoreViewFacts.performanceMode && g_ScoreZoom.zoomToFit)
                      ? std::clamp(ComputeFitZoom(), 0.1, 8.0)
                      : GetViewScale();
    SetScoreZoom(true, zoom);
  }
  return g_ScoreZoom.stripHeight;
}
