// Printing the open score and the print geometry.
#include "render/score_printing.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/messages/message_tables.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "render/page_geometry.h"
#include "render/page_output.h"
#include "render/score_draw_state.h"
#include "render/score_page_draw.h"
#include "render/staff_names.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

// Fits a score page with its margins onto the paper and runs a print job that draws the chosen
// pages through the screen's own page drawing. PrintScore hands Print_Run three callbacks: begin
// fixes the range, drawPage makes a page current and passes it to PrintPage, and end puts the
// shown page back. PrintPage computes the metrics, swaps the screen zoom for the print zoom,
// draws, and swaps back. The saved zoom is one shared record, so ScalePrintContext and
// RestoreScreenZoom must be called in pairs and not nested.
PrintMargins g_PrintMargins;

namespace {

ScoreZoomState g_savedZoom;
bool g_zoomSaved = false;

int Trunc(double value) { return static_cast<int>(value); }

}  // namespace

PrintPageMetrics GetPrintPageMetrics(const PrintPaper& paper, const PrintMargins& margins, double pageWidthPx,
                                     double pageHeightPx, double unitsPerPixel) {
  PrintPageMetrics metrics;
  const double u = unitsPerPixel;
  // Margins count at half a document unit per step: with unitsPerPixel 1, a left margin of 145
  // becomes 73.
  const double m = u / 2;
  // 1-2. Margins and the content they leave, document units.
  const double f = Trunc(margins.left * m + 0.5);
  const double g = Trunc(margins.top * m + 0.5);
  const double h = Trunc(margins.right * m + 0.5);
  const double l = Trunc(margins.bottom * m + 0.5);
  const double cw = pageWidthPx * u + 0.5 - (f + h);
  const double ch = pageHeightPx * u + 3.5 - (g + l);
  // 3. The printable area and the paper around it.
  const double aw = paper.printableWidth, ah = paper.printableHeight;
  const double ox = paper.printableX, oy = paper.printableY;
  // What is left of the paper to the right of and below the printable area.
  const double gr = paper.width - (ox + aw), gb = paper.height - (oy + ah);
  if (aw <= 0 || ah <= 0 || cw <= 0 || ch <= 0) return metrics;
  // 4. The content fitted to the printable area, proportions kept.
  double fw = aw, fh = ah;
  // The tighter direction decides. A printable area of 500 x 800 and content of 1000 x 1400 give
  // 1.6 > 1.4, so the width is filled, the height becomes 700 and s is 0.5.
  if (ah / aw > ch / cw) {
    fh = Trunc(ch / cw * aw + 0.5);
  } else {
    fw = Trunc(ah / (ch / cw) + 0.5);
  }
  const double s = fw / cw;
  // 5. Shrunk until the margins, scaled alike, fit on the paper.
  const double p = std::min({1.0, (ox + aw + gr) / (f * s + fw + h * s),
                             (oy + ah + gb) / (g * s + fh + l * s), (aw + gr) / (fw + h * s),
                             (ah + gb) / (fh + l * s), (ox + aw) / (f * s + fw), (oy + ah) / (g * s + fh)});
  // 6. Placed below the top margin and centred across.
  const double x0 = Trunc(std::max(0.0, f * s * p - ox));
  const double y0 = Trunc(std::max(0.0, g * s * p - oy));
  // x0 is the least left gap that keeps the left margin; only the width still spare beyond it is
  // halved for centring.
  const double xc = Trunc(((aw + gr) - (fw + h * s) * p - x0) / 2 + x0);
  // 7. Results.
  metrics.offsetX = Trunc(xc / (s * p)) - static_cast<int>(f);
  // Back from points to document units. The margin is subtracted because the content begins that
  // far inside the page, so the offset is often negative.
  metrics.offsetY = Trunc(y0 / (s * p)) - static_cast<int>(g);
  metrics.contentWidth = Trunc(kPrintScale * cw);
  metrics.contentHeight = Trunc(kPrintScale * ch);
  metrics.printedWidth = Trunc(fw * p);
  metrics.printedHeight = Trunc(fh * p);
  return metrics;
}

// Equals s x p apart from rounding: 630 points printed from 1400 units of content give 16 x 630 /
// 22400 = 0.45. The all-zero metrics give 0, which PrintPage takes as nothing to draw.
double PrintZoom(const PrintPageMetrics& metrics) {
  if (metrics.contentHeight <= 0) return 0;
  return static_cast<double>(kPrintScale) * metrics.printedHeight / metrics.contentHeight;
}

void ScalePrintContext(host::draw::Context& context, const PrintPageMetrics& metrics) {
  Gdi_ScaleContext(&context, 1.0 / kPrintScale, 1.0 / kPrintScale);
  // Set directly: while printing the view is not laid out again for the zoom.
  g_savedZoom = FixScoreScreenZoom(PrintZoom(metrics));
  g_zoomSaved = true;
}

// The context is scaled back even when no zoom was saved; the flag keeps a second call from
// restoring an old zoom.
void RestoreScreenZoom(host::draw::Context* context) {
  Gdi_ScaleContext(context, kPrintScale, kPrintScale);
  if (!g_zoomSaved) return;
  RestoreScoreZoom(g_savedZoom);
  g_zoomSaved = false;
}

void PrintPage(host::draw::Context& context, const PrintPaper& paper) {
  const PageGeometry geometry = ComputePageGeometry(g_PageLayout);
  const double unitsPerPixel = geometry.pixelToDoc;
  const PrintPageMetrics metrics =
      GetPrintPageMetrics(paper, g_PrintMargins, geometry.pageWidth / unitsPerPixel,
                          geometry.pageHeight / unitsPerPixel, unitsPerPixel);
  const double zoom = PrintZoom(metrics);
  // Leaves before the context is scaled, so the scale and restore calls stay balanced.
  if (zoom <= 0) return;
  ScalePrintContext(context, metrics);
  // The origin in window units (points): the offset scaled, from the printable area's corner.
  const int originX = static_cast<int>(std::lround(metrics.offsetX * zoom + paper.printableX)) + 1;
  // Only the vertical offset is negated; the one unit is added after rounding in both directions.
  const int originY = static_cast<int>(std::lround(-(metrics.offsetY * zoom + paper.printableY))) + 1;
  static constexpr int kNoClip[4] = {-32000, -32000, 32000, 32000};
  DrawScorePage(originX, originY, &context, kNoClip, 1, nullptr);
  RestoreScreenZoom(&context);
}

PrintOutcome PrintScore() {
  if (g_ScorePageCount <= 0) return PrintOutcome::Cancelled;
  // 1. Every page is read back from its data file.
  WritePageData(false, nullptr);
  // Taken before the job starts, because drawPage changes the current page.
  const int shownPage = g_ScoreCurrentPage;
  PrintRequest request;
  request.pageCount = g_ScorePageCount;
  request.pageWidthPt = ScorePageWidthPoints();
  request.pageHeightPt = ScorePageHeightPoints();
  // The progress bar counts the pages of the range.
  struct Progress {
    int pages = 1;
    int done = 0;
  } progress;
  // The callbacks hold a reference to the local progress record, so they may run only while
  // PrintScore is active. The clamped range is written back through the pointers, and a reversed
  // range counts as one page, which keeps the later division from dividing by zero.
  request.begin = [&progress](int* first, int* last) {
    *first = std::clamp(*first, 1, g_ScorePageCount);
    *last = std::clamp(*last, 1, g_ScorePageCount);
    progress.pages = std::max(1, *last - *first + 1);
    SetScorePrinting(true);
    TCHAR title[256];
    Msg_LookupKey("MGS_printpage", title, 256);
    g_Hooks.progressBegin(title);
  };
  request.drawPage = [&progress](int page, host::draw::Context& context, const PrintPaper& paper) {
    // A page outside the score is skipped without stopping the job or moving the progress bar.
    if (page < 1 || page > g_ScorePageCount) return true;
    if (page != g_ScoreCurrentPage) GoToScorePage(page, false, false, false);
    PrintPage(context, paper);
    ++progress.done;
    g_Hooks.progressSet(std::min(100, progress.done * 100 / progress.pages));
    // The abort key (Escape or Command-period) stops the print after this page.
    return !Key_AbortRequested();
  };
  request.end = [shownPage] {
    g_Hooks.progressEnd();
    SetScorePrinting(false);
    if (shownPage >= 1 && shownPage <= g_ScorePageCount) {
      if (shownPage != g_ScoreCurrentPage) GoToScorePage(shownPage, false, false, false);
      LoadScorePageData(nullptr);
    }
    // The rows counted for the printed pages must not carry over into the labels of the page shown
    // again.
    g_StaffNameRowCount = 0;
    BuildStaffNameLabels();
    Window_Invalidate(g_OutputWindow);
  };
  const PrintOutcome outcome = Print_Run(request);
  if (outcome == PrintOutcome::NoPrinter) Msg_Report(0, "ER_noprinter");
  return outcome;
}

void ResetScorePrintingForTests() {
  g_PrintMargins = PrintMargins();
  g_zoomSaved = false;
}
