#include <gtest/gtest.h>

#include <vector>

#include "host/main_loop.h"
#include "platform/platform_globals.h"
#include "render/staff_metrics.h"
#include "render_fixture.h"
#include "score/score_globals.h"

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
  g_ScoreViewFacts.pageCount = 1;
  g_ScoreZoom.zoomToFit = true;
  RelayoutScoreView(0, true);
  EXPECT_EQ(g_ScoreZoom.screenZoom, 0.1);
}

TEST_F(Zoom, ImageStrip) {
  g_ScoreViewFacts.pageCount = 1;
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);
  EXPECT_EQ(GetScoreViewTopOffset(), 0);
  g_ScoreViewFacts.pageHasImage = true;
  g_ScoreZoom.rowCount = 1;
  EXPECT_EQ(RelayoutScoreView(0, false), 120);  // one row
  g_ScoreViewFacts.performanceMode = true;
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);
  g_ScoreViewFacts.performanceMode = false;
  g_ScoreZoom.rowCount = 3;
  g_ScoreZoom.lineY[0] = 0, g_ScoreZoom.lineY[1] = 50, g_ScoreZoom.lineY[2] = 90;
  EXPECT_EQ(ComputeImageStripHeight(), 2 * 50 - 32);  // no groups: all neighbours
  g_ScoreZoom.groupedWithPrevious[2] = true;
  EXPECT_EQ(ComputeImageStripHeight(), 2 * 40 - 32 < 60 ? 60 : 48);
  g_ScoreZoom.lineY[2] = 200;
  EXPECT_EQ(ComputeImageStripHeight(), 120);  // reached 121
  g_ScoreViewFacts.windowContentHeight = 415;
  g_ScoreZoom.stripHeight = 100;
  EXPECT_EQ(GetScoreViewTopOffset(), 133);
  g_ScoreZoom.stripHeight = 1000;
  EXPECT_EQ(GetScoreViewTopOffset(), 200);
  g_ScoreViewFacts.pageCount = 0;
  EXPECT_EQ(RelayoutScoreView(0, false), kNoImageStrip);
}

TEST_F(Zoom, RedrawRequests) {
  // The score window exists and shows: its redraw requests reach its view.
  WindowSpec spec;
  spec.height = 400;
  g_OutputWindow = Window_Create(spec);
  ASSERT_EQ(g_OutputWindow, g_ScoreZoom.scoreWindow);
  Window_SetPosition(g_OutputWindow, 1, 0, 0, 0, 0, kWindowKeepPosition | kWindowKeepSize);
  g_ScoreZoom.screenZoom = 1;
  g_ScoreZoom.rowTop[2] = -100;
  g_ScoreZoom.rowBottom[2] = -160;
  RedrawStaffBandWide(2);
  RedrawStaffBandWide(70);  // no such row
  host::MainLoop_PumpPending();
  const std::vector<host::ui::InvalidationRecord> log = host::ui::Headless_Invalidations();
  ASSERT_EQ(log.size(), 1u);
  const host::ui::ViewArea& r = log[0].area;
  EXPECT_EQ(log[0].window, 11);
  EXPECT_FALSE(r.whole);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.width, 4096);
  // Work-area rows 37 (= -(top + 64 + t), t = -1) to 226 (= -(bottom - 64 + t) + 1), y upwards.
  EXPECT_EQ(r.y, -226);
  EXPECT_EQ(r.height, 226 - 37);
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
