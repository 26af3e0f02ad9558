// The score view's zoom record (score/view/score_zoom_state.h, declared in score/score_globals.h).
#include "score/view/score_zoom_state.h"

#include <algorithm>
#include <iterator>

#include "score/score_globals.h"

// Holds the one zoom record that drawing and window code share, with setters that change single
// parts of it. Values are stored as given, with no range check. FixScoreScreenZoom and
// RestoreScoreZoom form a pair around drawing at a fixed scale.
ScoreZoomState g_ScoreZoom;

void ResetScoreZoomForTests() { g_ScoreZoom = ScoreZoomState(); }

void SetScoreScreenZoom(double zoom) { g_ScoreZoom.screenZoom = zoom; }

void SetScoreAlternateZoom(double zoom) { g_ScoreZoom.alternateZoom = zoom; }

void SetScoreAlternateZoomActive(bool active) { g_ScoreZoom.alternateActive = active; }

void SetScoreZoomToFit(bool fit) { g_ScoreZoom.zoomToFit = fit; }

void SetScoreImageStripHeight(int height) { g_ScoreZoom.stripHeight = height; }

void ForgetScoreStaffNameViews() {
  g_ScoreZoom.staffNameRows = 0;
  g_ScoreZoom.staffNameLabels = 0;
}

void SetScoreZoomWindow(std::int32_t window) { g_ScoreZoom.scoreWindow = window; }

void SetScoreZoomRows(const ScoreZoomState& rows) {
  ScoreZoomState& zoom = g_ScoreZoom;
  // The arrays are copied whole whatever rowCount is, so no row of the page before stays behind.
  zoom.rowCount = rows.rowCount;
  std::copy(std::begin(rows.rowTop), std::end(rows.rowTop), std::begin(zoom.rowTop));
  std::copy(std::begin(rows.rowBottom), std::end(rows.rowBottom), std::begin(zoom.rowBottom));
  std::copy(std::begin(rows.lineY), std::end(rows.lineY), std::begin(zoom.lineY));
  std::copy(std::begin(rows.groupedWithPrevious), std::end(rows.groupedWithPrevious),
            std::begin(zoom.groupedWithPrevious));
}

ScoreZoomState FixScoreScreenZoom(double zoom) {
  const ScoreZoomState saved = g_ScoreZoom;
  g_ScoreZoom.alternateActive = false;
  g_ScoreZoom.screenZoom = zoom;
  return saved;
}

// Puts back the whole record, so rows, strip height or handle set since the matching
// FixScoreScreenZoom are lost too; nested pairs must be undone in reverse order.
void RestoreScoreZoom(const ScoreZoomState& saved) { g_ScoreZoom = saved; }
