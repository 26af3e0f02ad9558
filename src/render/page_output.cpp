// The current page drawn into a PDF page or an image in print mode.
#include "render/page_output.h"

#include "render/page_geometry.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

namespace {

double TenthsToPoints(double tenths) { return tenths * 72.0 / 254.0; }

double PageTenths(bool width) {
  const int32_t layout = width ? g_PageLayout.pageWidth : g_PageLayout.pageHeight;
  const int32_t document = width ? g_ScoreDocument.pageWidth : g_ScoreDocument.pageHeight;
  if (layout > 0) return layout;
  if (document > 0) return document;
  return width ? 2100 : 2970;  // A4
}

}  // namespace

double ScorePageWidthPoints() { return TenthsToPoints(PageTenths(true)); }
double ScorePageHeightPoints() { return TenthsToPoints(PageTenths(false)); }

bool DrawCurrentPageInto(host::draw::Context* context, double unitsPerPoint) {
  if (context == nullptr) return false;
  const PageGeometry geometry = ComputePageGeometry(g_PageLayout);
  // Window units are the context's units: the page's document width fills its width in points.
  const ScoreZoomState savedZoom =
      FixScoreScreenZoom(ScorePageWidthPoints() * unitsPerPoint / geometry.pageWidth);
  static constexpr int kNoClip[4] = {-32000, -32000, 32000, 32000};
  SetScorePrinting(true);
  DrawScorePage(1, 1, context, kNoClip, 1, nullptr);
  const bool drawn = g_ScorePageDrawStats.pageDrawn;
  SetScorePrinting(false);
  RestoreScoreZoom(savedZoom);
  return drawn;
}
