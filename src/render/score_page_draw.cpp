// Score page drawing: the drawing state prepared, paper and surround painted, the layout passes
// run, and the notice of a page without layout.
#include "render/score_page_draw.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/drawing/shapes.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "render/bar_timing.h"
#include "render/layout_aids.h"
#include "render/page_geometry.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_zoom.h"
#include "render/staff_draw_context.h"
#include "render/staff_names.h"
#include "render/staff_renderer.h"
#include "render/staff_rows.h"
#include "render/text_styles.h"
#include "score/pages/score_pages.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

ScorePaperColours g_ScorePaper;
ScorePageDrawStats g_ScorePageDrawStats;

void ResetScorePageDrawForTests() {
  g_ScorePaper = ScorePaperColours();
  g_ScorePageDrawStats = ScorePageDrawStats();
  ResetScoreCaretRecord();
}

double ScorePageWidth() { return ComputePageGeometry(g_PageLayout).pageWidth; }
double ScorePageHeight() { return ComputePageGeometry(g_PageLayout).pageHeight; }

int RunLayoutPasses(const LayoutPass& pass, bool print, bool settleAllowed, bool layoutHasEntries) {
  bool settle = settleAllowed;
  bool finalPass = false;
  int passes = 0;
  while (true) {
    std::uint8_t changed = 0;
    const bool relayout = g_ScoreDraw.relayoutRequested != 0;
    if (relayout) ClearColumnAlignment();
    ++passes;
    if (!pass(settle, finalPass, &changed)) return -1;
    bool forced = false;
    if (g_ScoreDraw.relayoutRequested) {
      g_ScoreDraw.relayoutRequested = 0;
      forced = true;
    }
    if (print) break;
    if (!changed && settle) {
      // One last pass draws the music over the furniture the settled pass left.
      settle = false;
      finalPass = true;
      changed = 1;
    } else if (finalPass && !changed) {
      break;
    }
    const bool again = changed || (forced && !layoutHasEntries);
    // The pass limit ends a layout that never settles.
    if (!again || passes >= kMaxLayoutPasses) break;
  }
  return passes;
}

namespace {

constexpr int kStaffNameStyle = 14;

RGBColor PickPaper() {
  if (GetImageStripHeight() == kNoImageStrip || g_ScoreViewFacts.performanceMode) return g_ScorePaper.plain;
  return g_ScorePaper.besideStrip;
}

void PaintPaperAndSurround(const PageGeometry& page, RGBColor paper) {
  const double unit = ScreenToDocLength(1);
  const double w = page.pageWidth, h = page.pageHeight;
  SetScoreColourRGB(paper);
  if (g_ScoreViewFacts.performanceMode) {
    ScoreFillRect(-w, h, 2 * (w + unit), -2 * h);
    SelectScoreColour(2);
    return;
  }
  ScoreFillRect(0, 0, w + unit, -h);
  // The surround: above the page, right of it and below it.
  SelectScoreColour(27);
  const double far = ScreenToDocLength(8191);
  ScoreFillRect(-far, far, 2 * far, -far);
  ScoreFillRect(w + unit, 0, far, -far);
  ScoreFillRect(-far, -h, 2 * far, -far);
  if (w == 0 || g_ScoreDraw.printing) return;
  const struct {
    double x;
    int colour;
    double shorter;
  } kEdges[] = {{0, 7, 0},     {1, 7, 0},     {2, 4, 0},     {w, 3, 0},    {w + 1, 1, 0},
                {w + 2, 2, 1}, {w + 3, 2, 1}, {w + 4, 4, 2}, {w + 5, 4, 2}};
  for (const auto& edge : kEdges) {
    SelectScoreColour(edge.colour);
    ScoreLine(edge.x, 0, edge.x, -h + edge.shorter, 0.4);
  }
  SelectScoreColour(1);
  ScoreLine(3, 1 - h, w + 1, 1 - h, 0.4);
}

// The selected staff row: 12 one-unit bands above and below it fading from white to the paper,
// then the row itself in colour-table entry 0.
void PaintSelectedRow(RGBColor paper) {
  const int row = g_StaffNameLabels.selectedRow;
  if (row < 0 || row >= g_StaffRows.count) return;
  const StaffRowGeometry& r = g_StaffRows.rows[row];
  const double width = r.right - r.left + 32;
  const auto component = [](int paper8, int band) {
    return ((5610 - 510 * band) / 11 + (2 * paper8 * band) / 11 + 1) / 2;
  };
  for (int band = 0; band < 12; ++band) {
    const RGBColor colour = Gdi_RGB(component(paper.red / 257, band), component(paper.green / 257, band),
                                    component(paper.blue / 257, band));
    SetScoreColourRGB(colour);
    ScoreFillRect(r.left - 16, r.bandTop + band + 1, width, -1);
    ScoreFillRect(r.left - 16, r.bandBottom - band, width, -1);
  }
  SelectScoreColour(0);
  ScoreFillRect(r.left - 16, r.bandTop, width, r.bandBottom - r.bandTop);
}

// The box of the item under the pointer (kept by the hover tracking, document units counted
// downwards), filled in the hover colour under the music: two rectangles, one a device pixel
// taller and one a device pixel wider, which cut its corners. The caret's own item is left out.
void PaintHoverBox() {
  const ScoreHoverState& hover = g_ScoreHover;
  if (hover.item < 0 || hover.item == g_ScoreCaretState.caret || hover.boxRight <= hover.boxLeft) return;
  SelectScoreColour(g_ScoreViewFacts.hoverColour);
  const double pixel = ScreenToDocLength(1);
  const double width = hover.boxRight - hover.boxLeft, height = hover.boxBottom - hover.boxTop;
  ScoreFillRect(hover.boxLeft, -hover.boxTop + pixel, width, -(height + 2 * pixel));
  ScoreFillRect(hover.boxLeft - pixel, -hover.boxTop, width + 2 * pixel, -height);
}

// Performance mode: "page n of m" at the top left, and a map of the page's systems.
void DrawPerformanceFooter() {
  TCHAR page[64] = {}, space[16] = {}, of[32] = {};
  Msg_LookupKey("MGS_PAGE_", page, 64);
  Msg_LookupKey("MGS_space", space, 16);
  Msg_LookupKey("MGS_of", of, 32);
  const std::u16string text = std::u16string(page) + Str_Utf8ToUtf16(std::to_string(g_ScoreCurrentPage)) +
                              space + of + space + Str_Utf8ToUtf16(std::to_string(g_ScorePageCount));
  Font_SetFont(u"Times", 0, 30);
  SelectScoreColour(4);
  Font_DrawString(2, -25, text.c_str());
  // The map: its longer side 75 device units, in the page layout's proportions.
  const PageGeometry g = ComputePageGeometry(g_PageLayout);
  if (g.pageWidth <= 0 || g.pageHeight <= 0 || g_StaffRows.count == 0) return;
  const double mapW = g.pageWidth >= g.pageHeight ? 75 : 75 * g.pageWidth / g.pageHeight;
  const double mapH = g.pageWidth >= g.pageHeight ? 75 * g.pageHeight / g.pageWidth : 75;
  SelectScoreColour(2);
  Gdi_DrawRect(2, -34, static_cast<std::int32_t>(mapW), static_cast<std::int32_t>(-mapH), 0, nullptr);
  const double first = g_StaffRows.rows[0].middleY;
  const double last = g_StaffRows.rows[g_StaffRows.count - 1].middleY;
  int systemStart = 0;
  for (int i = 0; i < g_StaffRows.count; ++i) {
    const auto yOf = [&](int row) {
      if (first == last) return -38.0;
      return -(38 + (first - g_StaffRows.rows[row].middleY) * (mapH - 9) / (first - last));
    };
    // The lines of the screen being played stand out.
    SelectScoreColour(IsRowOnPerformanceScreen(i) ? 7 : 1);
    Gdi_MoveTo(6, static_cast<std::int32_t>(yOf(i)));
    Gdi_LineTo(static_cast<std::int32_t>(mapW - 2), static_cast<std::int32_t>(yOf(i)), 0.5f, 0, 2, nullptr);
    const bool systemEnds =
        i + 1 == g_StaffRows.count || g_StaffRows.rows[i + 1].system != g_StaffRows.rows[i].system;
    if (systemEnds) {
      Gdi_MoveTo(6, static_cast<std::int32_t>(yOf(systemStart)));
      Gdi_LineTo(6, static_cast<std::int32_t>(yOf(i)), 0.5f, 0, 2, nullptr);
      systemStart = i + 1;
    }
  }
}

// The band's rectangle between its two corners (document units, y downwards), pen width 2, in
// the exclusive-or of colour-table entries 1 and 9.
void DrawRubberBand() {
  const std::int32_t* r = g_ScoreMouse.marqueeRect;
  const int left = ScoreToDeviceX(std::min(r[0], r[2])), right = ScoreToDeviceX(std::max(r[0], r[2]));
  const int top = ScoreToDeviceY(-std::min(r[1], r[3])), bottom = ScoreToDeviceY(-std::max(r[1], r[3]));
  SetXorColour(1, 9);
  Gdi_DrawRect(left, top, right - left, bottom - top, 2, nullptr);
}

void DrawNoLayoutNotice(int originX, int originY) {
  TCHAR text[256] = {};
  Msg_LookupKey(g_ScoreEditLocked ? "ER_noedit2" : "ER_cledit", text, 256);
  DrawRichText(text, 11, 27, nullptr, false, false, originX + 16, originY - 32, false, -1);
}

}  // namespace

void DrawScorePage(int originX, int originY, host::draw::Context* printer, const int clip[4],
                   std::uint8_t print, const void*) {
  // 1. The screen is not painted while pages are printed.
  if (g_ScoreDraw.printing && !print) return;
  host::draw::Context* const savedContext = Gdi_GetCurrentContext();
  if (printer != nullptr) Gdi_SetCurrentContext(printer);
  const bool measuring = g_ScoreDraw.measuring != 0;
  // 2-4. Origin, clip and print state.
  SetViewOrigin(originX, originY);
  const IntRect clipRect{clip[0], clip[1], clip[2], clip[3]};
  SetScoreClipBox(clipRect);
  if (print) SetScorePrinting(true);
  const ScoreViewOptions savedOptions = g_ScoreViewOptions;
  const bool savedShaded = g_ScoreViewFacts.shadedMusic;
  if (print) {
    g_ScoreViewOptions = ScoreViewOptions();
    SetShadedMusic(false);
  }
  const auto finish = [&]() {
    if (print) {
      g_ScoreViewOptions = savedOptions;
      SetShadedMusic(savedShaded);
    }
    g_ScoreDraw.measuring = 0;
    Gdi_SetCurrentContext(savedContext);
  };
  // 5. The page's working geometry and metrics.
  RefreshPageGeometryCopy(false);
  UpdateScorePageMetrics(0, 1);
  const PageGeometry page = ComputePageGeometry(g_PageLayout);
  // 6. Paper and the settle pass.
  const RGBColor paper = PickPaper();
  const bool performance = g_ScoreViewFacts.performanceMode;
  const bool settleAllowed = !measuring && !performance && !print;
  const bool hasEntries = g_PageLayout.itemCount > 0;
  const bool validPage = g_ScorePageCount > 0 && g_ScoreCurrentPage >= 1 &&
                         g_ScoreCurrentPage <= g_ScorePageCount && g_StaffCount > 1;
  g_ScorePageDrawStats.passes = 0;
  g_ScorePageDrawStats.pageDrawn = false;
  const int namesAtEntry = g_StaffNameRowCount;
  std::uint8_t namesChanged = 0;
  int nameRows = namesAtEntry;
  StaffBraceList braces;
  if (!validPage) {
    if (!measuring && !print) PaintPaperAndSurround(page, paper);
    if (!measuring && !print && g_StaffNameRowCount != 0) {
      g_StaffNameRowCount = 0;
      BuildStaffNameLabels();
    }
    finish();
    return;
  }
  const LayoutPass pass = [&](bool settle, bool finalPass, std::uint8_t* changed) {
    // 7.1 Paper, the selected row's highlight, surround and edges, unless measuring, in the final
    // pass or printing.
    if (!measuring && !finalPass && !print) {
      PaintPaperAndSurround(page, paper);
      if (hasEntries && !performance) {
        PaintSelectedRow(paper);
        PaintHoverBox();
      }
    }
    // 7.3 Each pass starts from the kept row count and a fresh caret record.
    nameRows = namesAtEntry;
    ResetScoreCaretRecord();
    return DrawPageStaves(originX, originY, print, changed, &namesChanged, &nameRows, &braces, settle ? 1 : 0,
                          finalPass ? 1 : 0, paper, g_PageLayout, 0, 0, performance, 1, 0, -2);
  };
  const int passes = RunLayoutPasses(pass, print != 0, settleAllowed, hasEntries);
  g_ScorePageDrawStats.passes = std::max(0, passes);
  if (passes < 0) {
    finish();
    return;
  }
  g_ScorePageDrawStats.pageDrawn = true;
  ++g_ScorePageDrawStats.paints;
  // 8. Performance mode's footer and page map.
  if (performance && !measuring && !print) DrawPerformanceFooter();
  // 9. Staff-name rows: rebuilt when the rows changed.
  if (namesChanged || nameRows != g_StaffNameRowCount) {
    g_StaffNameRowCount = nameRows;
    BuildStaffNameLabels();
  }
  g_ScoreDraw.chordRecheckRequested = 0;
  if (measuring) {
    finish();
    return;
  }
  // 10-11. The bad-timing marks, then the staff names and the queued braces.
  if (!performance && g_ScoreViewOptions.badTiming && !print) {
    CheckBarTiming(true, nullptr, nullptr, nullptr, -1, nullptr, nullptr);
  }
  DrawStaffNames(kStaffNameStyle, 0, &braces, g_StaffRows, performance);
  // 14. The rubber band being dragged, over everything else: the next paint, which every move of
  // the band asks for, draws the page afresh without it.
  if (!print && !performance && g_ScoreMouse.marqueeActive) DrawRubberBand();
  // 15. A page without layout entries shows its notice.
  if (!hasEntries && !print) DrawNoLayoutNotice(originX, originY);
  finish();
}

void MeasureScorePage() {
  g_ScoreDraw.measuring = 1;
  static constexpr int kRect[4] = {0, 0, 100, 100};
  DrawScorePage(0, -GetScoreViewTopOffset(), nullptr, kRect, 0, nullptr);
}
