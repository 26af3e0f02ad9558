#include <gtest/gtest.h>

#include <vector>

#include "common/score_fixture.h"
#include "host/main_loop.h"
#include "platform/platform_globals.h"
#include "render/score_page_draw.h"
#include "render/staff_rows.h"
#include "render_fixture.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/staff_metrics.h"

namespace {

using Zoom = ScoreDrawing;

TEST_F(Zoom, Snapping) {
  struct Case {
    double in, stored;
  } const table[] = {{1.005, 1}, {0.99, 1},  {1.335, 1.33},  {1.32, 1.33},
                     {2.5, 2.5}, {2.009, 2}, {3.005, 3.005}, {0.5, 0.5}};
  for (const Case& c : table) {
    SetScoreZoom(false, c.in);
    EXPECT_EQ(g_ScoreZoom.screenZoom, c.stored) << c.in;
  }
  g_ScoreZoom.alternateActive = true;
  SetScoreZoom(false, 3.005);
  EXPECT_EQ(g_ScoreZoom.alternateZoom, 3);
  EXPECT_EQ(GetViewScale(), 3);
  SetScoreZoomNormal(false, 1.0);
  EXPECT_EQ(g_ScoreZoom.screenZoom, 1);
  EXPECT_TRUE(g_ScoreZoom.alternateActive);
  UseNormalZoom();
  SetScoreZoomPercent(false, 2);
  EXPECT_NEAR(GetViewScale(), 2.66, 1e-12);
}

TEST_F(Zoom, PrintingStoresTheZoomWithoutRelayout) {
  SetScorePrinting(true);
  SetScoreZoom(true, 4);
  EXPECT_EQ(g_ScoreZoom.screenZoom, 4);
  EXPECT_EQ(g_ScoreViewFacts.relayoutCount, 0);
  EXPECT_EQ(g_ScoreViewFacts.savedStateRefreshes, 1);
  SetScorePrinting(false);
  SetScoreZoom(false, 2);
  EXPECT_EQ(g_ScoreViewFacts.relayoutCount, 1);
}

TEST_F(Zoom, FitZoom) {
  g_ScoreViewFacts.pageWidth = 100;
  g_ScoreViewFacts.pageHeight = 140;
  g_ScoreViewFacts.pageUnitScale = 1;
  g_ScoreViewFacts.windowContentWidth = 10000;
  g_ScoreViewFacts.windowContentHeight = 10000;
  EXPECT_EQ(ComputeFitZoom(), 8);
  g_ScoreViewFacts.windowContentWidth = 305;
  g_ScoreViewFacts.windowContentHeight = 1000;
  EXPECT_NEAR(ComputeFitZoom(), 201.0 / 101 - 0.001, 1e-12);
  g_ScoreViewFacts.windowContentWidth = 110;
  EXPECT_LT(ComputeFitZoom(), 0.1);  // no lower bound of its own
  // Without pages a relayout does not refit; a score with a page does.
  g_ScoreZoom.zoomToFit = true;
  RelayoutScoreView(0, true);
  EXPECT_EQ(g_ScoreZoom.screenZoom, 1.33);
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | /").Apply();
  g_ScoreViewFacts.pageWidth = 100;
  g_ScoreViewFacts.pageHeight = 140;
  RelayoutScoreView(0, true);
  EXPECT_EQ(g_ScoreZoom.screenZoom, 0.1);
}

// The strip between staff rows is measured on the page as drawn: rows of one instrument group
// first, all neighbouring rows when no two rows are grouped; 120 without two rows or when the
// largest reaches 121.
TEST_F(Zoom, ImageStripFromTheDrawnRows) {
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);  // no pages
  EXPECT_EQ(GetScoreViewTopOffset(), 0);
  // Two one-line staves of one instrument close together, then a five-line staff further down.
  score_test::ScoreFixture()
      .Staff(u"Drum", "q:16 | /", 1)
      .Staff(u"Drum", "q:16 | /", 1)
      .Staff(u"Flute", "clef:treble q:16 | /")
      .Apply();
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);  // the page has no image
  g_ScoreViewFacts.pageHasImage = true;
  const int strip = RelayoutScoreView(0, false);
  ASSERT_EQ(g_StaffRows.count, 3);
  const auto gap = [](int upper) {
    return static_cast<int>(g_StaffRows.rows[upper].middleY - g_StaffRows.rows[upper + 1].middleY);
  };
  ASSERT_LT(gap(0), gap(1));
  EXPECT_EQ(strip, std::max(60, 2 * gap(0) - 32));  // the grouped pair only
  EXPECT_LT(strip, 120);
  // The rows' bands follow the strip on the next pass.
  MeasureScorePage();
  EXPECT_EQ(g_StaffRows.rows[0].bandTop - g_StaffRows.rows[0].middleY, strip / 2.0);
  g_ScoreViewFacts.performanceMode = true;
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);
  g_ScoreViewFacts.performanceMode = false;

  // No grouped rows: all neighbours count.
  score_test::ScoreFixture()
      .Staff(u"Drum", "q:16 | /", 1)
      .Staff(u"Bell", "q:16 | /", 1)
      .Staff(u"Gong", "q:16 | /", 1)
      .Apply();
  const int ungrouped = RelayoutScoreView(0, false);
  ASSERT_EQ(g_StaffRows.count, 3);
  EXPECT_EQ(ungrouped, std::max(60, 2 * std::max(gap(0), gap(1)) - 32));
  // One row: 120.
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | /").Apply();
  EXPECT_EQ(RelayoutScoreView(0, false), 120);
  g_ScoreViewFacts.windowContentHeight = 415;
  g_ScoreZoom.stripHeight = 100;
  EXPECT_EQ(GetScoreViewTopOffset(), 133);
  g_ScoreZoom.stripHeight = 1000;
  EXPECT_EQ(GetScoreViewTopOffset(), 200);
}

// A staff row's redraw request covers the row's band as the page drew it, 64 units beyond it
// each way.
TEST_F(Zoom, RedrawRequestsCoverTheDrawnRow) {
  // The score window exists and shows: its redraw requests reach its view.
  WindowSpec spec;
  spec.height = 400;
  g_OutputWindow = Window_Create(spec);
  ASSERT_EQ(g_OutputWindow, g_ScoreZoom.scoreWindow);
  Window_SetPosition(g_OutputWindow, 1, 0, 0, 0, 0, kWindowKeepPosition | kWindowKeepSize);
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble q:16 | /")
      .Staff(u"Oboe", "clef:treble q:16 | /")
      .Apply();
  SetScoreZoom(false, 1);  // re-lays the view out, which measures the page
  ASSERT_EQ(g_StaffRows.count, 2);
  host::MainLoop_PumpPending();
  const size_t before = host::ui::Headless_Invalidations().size();
  RedrawStaffBandWide(1);
  RedrawStaffBandWide(70);  // no such row
  host::MainLoop_PumpPending();
  const std::vector<host::ui::InvalidationRecord> log = host::ui::Headless_Invalidations();
  ASSERT_EQ(log.size(), before + 1);
  const host::ui::ViewArea& r = log.back().area;
  EXPECT_EQ(log.back().window, 11);
  EXPECT_FALSE(r.whole);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 4096);
  // The band is 40 units above and below the row's middle (no strip); with the 64 units each way
  // and the top shift t = -1, document y from middle + 103 down to middle - 105. The measuring
  // pass left the view origin at window (0, 0), where document y 0 lies one window unit down;
  // the lower edge is taken one unit further: work-area y from middle + 102 down to middle - 107.
  const int middle = static_cast<int>(g_StaffRows.rows[1].middleY);
  EXPECT_EQ(r.y, middle - 107);
  EXPECT_EQ(r.height, 209);
}

// A new zoom takes the work area's height from the page at that zoom: zooming out shrinks it.
TEST_F(Zoom, ZoomingOutShrinksTheWorkArea) {
  WindowSpec spec;
  spec.height = 400;
  g_OutputWindow = Window_Create(spec);
  score_test::ScoreFixture().Staff(u"Flute", "clef:treble q:16 | /").Apply();
  const auto height = [] {
    WindowInfoBlock info;
    info.window = g_OutputWindow;
    Wimp_ReadWindowInfo(&info);
    return info.extentY1 - info.extentY0;
  };
  SetScoreZoom(false, 2);
  const int large = height();
  SetScoreZoom(false, 0.5);
  const int small = height();
  EXPECT_GT(large, 0);
  EXPECT_LT(small, large / 2);
  SetScoreZoom(false, 2);
  EXPECT_EQ(height(), large);
}

PageStaffView Staff(int top, int height, int lines, int width = 1000) {
  PageStaffView e{};
  e.left = 100;
  e.right = static_cast<std::int16_t>(100 + width);
  e.top = static_cast<std::int16_t>(top);
  e.bottom = static_cast<std::int16_t>(top + height);
  e.lineCount = static_cast<std::int16_t>(lines);
  return e;
}

TEST(StaffMetrics, ReferenceSizeAndWidest) {
  g_ScoreMetrics = ScoreMetrics();
  PageStaffView staffs[] = {Staff(100, 40, 5), Staff(300, 42, 5, 1200)};
  PageLayoutView layout;
  layout.resolution = 300;
  layout.staffCount = 2;
  layout.staffs = staffs;
  ComputeStaffMetrics(layout);
  EXPECT_EQ(g_ScoreMetrics.referenceStaffSize, 34);
  EXPECT_EQ(g_ScoreMetrics.StaffHeightThreshold[5], 37);
  EXPECT_EQ(g_ScoreMetrics.StaffHeightThreshold[4], 0);
  EXPECT_EQ(g_ScoreMetrics.widestStaff, 1200 * 254 / 300);
  EXPECT_DOUBLE_EQ(g_ScoreMetrics.unitScale, 254.0 / 300);
  // No staves: the size and the widest staff stay.
  layout.staffCount = 0;
  ComputeStaffMetrics(layout);
  EXPECT_EQ(g_ScoreMetrics.referenceStaffSize, 34);
  EXPECT_EQ(g_ScoreMetrics.widestStaff, 1016);
}

TEST(StaffMetrics, OneLineStavesFallBackOnTheSpacingEstimate) {
  g_ScoreMetrics = ScoreMetrics();
  PageStaffView staffs[] = {Staff(100, 0, 1), Staff(200, 0, 1)};
  staffs[0].type = 2;
  staffs[1].type = 2;
  staffs[1].lineSpacing = 15;
  PageLayoutView layout;
  layout.resolution = 80;  // below 100: h = 1
  layout.staffCount = 2;
  layout.staffs = staffs;
  ComputeStaffMetrics(layout);
  EXPECT_EQ(g_ScoreMetrics.StaffHeightThreshold[1], -2);  // min(0 - h, 4 x 0 / 3 - 2h)
  int spaces = 0;
  EXPECT_EQ(EstimateLineSpacing(layout, 0, &spaces), 15);
  EXPECT_EQ(g_ScoreMetrics.referenceStaffSize,
            static_cast<int>(60 * 254 / 80.0) > 255 ? 255 : static_cast<int>(60 * 254 / 80.0));
  PageStaffView five = Staff(0, 48, 5);
  layout.staffs = &five;
  layout.staffCount = 1;
  EXPECT_EQ(EstimateLineSpacing(layout, 0, &spaces), 12);
  EXPECT_EQ(spaces, 4);
}

}  // namespace
