// Score view zoom state: snapping and limits, fit-to-window zoom, the view's top offset and
// redraw requests (the relayout that measures the page and its strip: score_relayout.cpp).
#include "render/score_zoom.h"

#include <algorithm>
#include <cmath>

#include "platform/windows/windows.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

// Turns zoom requests into stored zoom values and areas of the page into redraw requests on the
// score window. A new zoom is snapped, stored as either the normal or the alternate zoom, and for
// the normal one followed by page metrics and a relayout unless printing. The redraw functions
// read the row positions kept in the shared zoom record and convert them with the current scale
// and top offset, so they depend on an up-to-date layout.
int GetImageStripHeight() { return g_ScoreZoom.stripHeight; }

// The strip grows with the scale but takes at most half the usable height: with a window height of
// 615, a strip of 120 gives 240 at scale 2, and 300 instead of 480 at scale 4.
int GetScoreViewTopOffset() {
  if (g_ScoreZoom.stripHeight == kNoImageStrip) return 0;
  double half = (g_ScoreViewFacts.windowContentHeight - 15) / 2.0;
  return static_cast<int>(std::min(half, GetViewScale() * g_ScoreZoom.stripHeight));
}

// Values near a round step snap to it, so 1.005 is stored as 1. The alternate zoom also snaps at 3
// and 4, the normal one at 1.33; the alternate branch returns without relayout or invalidation.
void SetScoreZoom(bool resetViews, double zoom) {
  if (zoom >= 0.99 && zoom <= 1.01) zoom = 1;
  if (zoom >= 1.99 && zoom <= 2.01) zoom = 2;
  if (g_ScoreZoom.alternateActive) {
    if (zoom >= 2.99 && zoom <= 3.01) zoom = 3;
    if (zoom >= 3.99 && zoom <= 4.01) zoom = 4;
    SetScoreAlternateZoom(zoom);
    return;
  }
  if (zoom >= 1.32 && zoom <= 1.34) zoom = 1.33;
  SetScoreScreenZoom(zoom);
  if (!g_ScoreDraw.printing) {
    ForgetScoreWorkAreaHeight();
    UpdateScorePageMetrics(1, 0);
    // refit must be false here: with true, RelayoutScoreView would call SetScoreZoom again.
    RelayoutScoreView(0, false);
  }
  if (resetViews) {
    ForgetScoreStaffNameViews();
    Window_Invalidate(g_ScoreZoom.scoreWindow);
    SetScoreSavedState();
  }
}

// A fraction of 1 means a zoom of 1.33; 0.75 gives 0.9975, which snaps to 1.
void SetScoreZoomPercent(bool resetViews, double fraction) { SetScoreZoom(resetViews, fraction * 1.33); }

void SetScoreZoomNormal(bool resetViews, double zoom) {
  bool alternate = g_ScoreZoom.alternateActive;
  // Switched off for the call so that SetScoreZoom takes its normal branch, then put back as it
  // was.
  SetScoreAlternateZoomActive(false);
  SetScoreZoom(resetViews, zoom);
  SetScoreAlternateZoomActive(alternate);
}

void UseNormalZoom() { SetScoreAlternateZoomActive(false); }

// The strip counts as extra page height. A usable height of 1000 over 2000 units gives 0.5, less
// 0.001 so the page stays just inside. A very small window can give a negative result;
// RelayoutScoreView raises it to 0.1.
double ComputeFitZoom() {
  const ScoreViewFacts& f = g_ScoreViewFacts;
  double strip = g_ScoreZoom.stripHeight == kNoImageStrip ? 0 : g_ScoreZoom.stripHeight;
  double across = (f.windowContentWidth - 104) / (f.pageWidth * f.pageUnitScale + 1);
  double down = (f.windowContentHeight - 15) / (f.pageHeight * f.pageUnitScale + 1 + strip);
  return std::min(8.0, std::min(across, down) - 0.001);
}

namespace {

// The top offset in document units, negative because y runs up: an offset of 240 at scale 2 gives
// -120.
int TopShift() { return static_cast<int>((-GetScoreViewTopOffset() - 1) / GetViewScale()); }

// Window rows of a document span (top above bottom, y up), widened as the requests want.
void RequestRows(std::int32_t window, int x0, int x1, double top, double bottom) {
  int t = TopShift();
  int upper = static_cast<int>(-DocYToScreen(top + t));
  // One more row, since the conversion to int drops the fraction.
  int lower = static_cast<int>(-DocYToScreen(bottom + t)) + 1;
  Wimp_ForceRedraw(window, x0, std::min(upper, lower), x1, std::max(upper, lower));
}

bool ValidRow(int row) { return row >= 0 && row < kMaxStaffRows; }

int PageWidthInWindow() {
  return static_cast<int>(g_ScoreViewFacts.pageWidth * g_ScoreViewFacts.pageUnitScale * GetViewScale());
}

}  // namespace

void RedrawStaffBand(int row) {
  if (!ValidRow(row)) return;
  // The 64 units widen the band beyond the row at both ends.
  RequestRows(g_ScoreZoom.scoreWindow, static_cast<int>(-GetViewOriginX() * GetViewScale()), 8191,
              g_ScoreZoom.rowTop[row] + 64, g_ScoreZoom.rowBottom[row] - 64);
}

void RedrawStaffBandWide(int row) {
  if (!ValidRow(row)) return;
  RequestRows(g_ScoreZoom.scoreWindow, 0, 4096, g_ScoreZoom.rowTop[row] + 64,
              g_ScoreZoom.rowBottom[row] - 64);
}

void RedrawStaffBandPageWidth(int row) {
  if (!ValidRow(row)) return;
  RequestRows(g_ScoreZoom.scoreWindow, 0, PageWidthInWindow(), g_ScoreZoom.rowTop[row] + 64,
              g_ScoreZoom.rowBottom[row] - 64);
}

void RedrawStaffRange(int firstRow, int lastRow) {
  if (!ValidRow(firstRow) || !ValidRow(lastRow)) return;
  RequestRows(g_ScoreZoom.scoreWindow, 0, PageWidthInWindow(), g_ScoreZoom.rowTop[firstRow] + 64,
              g_ScoreZoom.rowBottom[lastRow] - 64);
}

// The x values are already window units while the y values are document units; neither pair is
// sorted or widened. Window 0 stands for the score window.
void RedrawScoreArea(std::int32_t window, double x0, double y0, double x1, double y1) {
  if (window == 0) window = g_ScoreZoom.scoreWindow;
  int t = TopShift();
  Wimp_ForceRedraw(window, static_cast<int>(x0), static_cast<int>(-DocYToScreen(y0 + t)),
                   static_cast<int>(x1), static_cast<int>(-DocYToScreen(y1 + t)));
}
