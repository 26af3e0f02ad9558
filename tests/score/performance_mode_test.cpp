// Performance mode: the screens of whole systems that a page is cut into, stepping through them
// with the page keys and on to the next page, and entering and leaving the mode.
#include "score/playback/performance_mode.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "command_test_base.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/commands/score_key_dispatch.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"

namespace score_test {
namespace {

class PerformanceModeTest : public CommandTest {};

// Page staves of `systems` systems of `perSystem` staves: staves 40 units apart within a system,
// 60 between systems (document units, y downwards from 100), each 24 high.
void LayOutStaves(int systems, int perSystem, int firstSystemGap = 40) {
  g_ScorePageBoxes.count = 0;
  int k = 0, y = 100;
  for (int s = 0; s < systems; ++s) {
    for (int i = 0; i < perSystem; ++i, ++k) {
      ScoreStaffRow& row = g_ScoreStaffRows.rows[k];
      row = ScoreStaffRow();
      row.leftX = 100;
      row.rightX = 1900;
      row.middleY = -y;
      row.system = s;
      row.slot = 1;
      y += s == 0 ? firstSystemGap : 40;
    }
    y += 20;
  }
  g_ScoreStaffRows.count = k;
}

std::vector<std::pair<int, int>> Screens() {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < g_PerfScreenCount; ++i)
    out.emplace_back(g_PerfScreens[i].firstStaff, g_PerfScreens[i].lastStaff);
  return out;
}

TEST_F(PerformanceModeTest, APageIsCutIntoScreensOfWholeSystems) {
  struct Case {
    const char* what;
    int systems, perSystem, firstGap;
    int windowHeight;  // document units at this zoom
    std::vector<std::pair<int, int>> screens;
  };
  const Case cases[] = {
      // Staff 7 is the first that does not fit: two screens, the first ending with its system.
      {"12 staves in 4 systems of 3, 7 fit", 4, 3, 40, 370, {{0, 5}, {6, 11}}},
      {"everything fits: one screen", 4, 3, 40, 2000, {{0, 11}}},
      {"a first system taller than the window stands alone", 3, 2, 600, 300, {{0, 1}, {2, 3}, {4, 5}}},
      {"at most eight screens",
       12,
       1,
       40,
       30,
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
    LayOutStaves(c.systems, c.perSystem, c.firstGap);
    g_ScoreViewFacts.windowContentWidth = 1000;
    g_ScoreViewFacts.windowContentHeight = static_cast<int>(ScaleToScreen(c.windowHeight));
    EXPECT_TRUE(ShowPerformanceScreen(1)) << c.what;
    EXPECT_EQ(Screens(), c.screens) << c.what;
    EXPECT_EQ(g_PerfScreenIndex, 0) << c.what;
  }
}

TEST_F(PerformanceModeTest, StepsStopAtTheFirstAndLastScreen) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  LayOutStaves(4, 3);
  g_ScoreViewFacts.windowContentHeight = static_cast<int>(ScaleToScreen(370));
  ASSERT_TRUE(ShowPerformanceScreen(-1));
  EXPECT_EQ(g_PerfScreenIndex, 1);  // entered from behind: the last screen
  EXPECT_FALSE(ShowPerformanceScreen(2));
  EXPECT_TRUE(ShowPerformanceScreen(-2));
  EXPECT_EQ(g_PerfScreenIndex, 0);
  EXPECT_FALSE(ShowPerformanceScreen(-2));
  EXPECT_EQ(g_PerfScreenIndex, 0);
}

TEST_F(PerformanceModeTest, APageWithoutStavesIsOneScreenThatStepsNowhere) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  g_ScoreStaffRows.count = 0;
  EXPECT_TRUE(ShowPerformanceScreen(1));
  EXPECT_EQ(g_PerfScreenCount, 1);
  EXPECT_FALSE(ShowPerformanceScreen(2));
  EXPECT_FALSE(ShowPerformanceScreen(-2));
}

TEST_F(PerformanceModeTest, PageKeysStepThroughTheScreensAndOnToTheNextPage) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / // q:12 | / // q:14 | / //"));
  ASSERT_EQ(g_ScorePageCount, 3);
  LayOutStaves(4, 3);
  g_ScoreViewFacts.windowContentHeight = static_cast<int>(ScaleToScreen(370));
  g_ScoreViewFacts.performanceMode = true;
  ShowPerformanceScreen(1);
  ScoreKeyCommand(score_key::kRight);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
  EXPECT_EQ(g_PerfScreenIndex, 1);
  ScoreKeyCommand(score_key::kRight);
  EXPECT_EQ(g_ScoreCurrentPage, 2);
  ScoreKeyCommand(score_key::kLeft);
  EXPECT_EQ(g_ScoreCurrentPage, 1);  // entered at its last screen
  ScoreKeyCommand(score_key::kLeft);
  ScoreKeyCommand(score_key::kLeft);
  EXPECT_EQ(g_ScoreCurrentPage, 1);  // the first screen of page 1: the page stays
  EXPECT_EQ(g_PerfScreenIndex, 0);
  ScoreKeyCommand(score_key::kEnd);
  EXPECT_EQ(g_ScoreCurrentPage, 3);
}

TEST_F(PerformanceModeTest, LeavingPutsBackThePageAndTheZoom) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / // q:12 | / //"));
  g_ScoreZoom.screenZoom = 2.0;
  g_ScoreViewFacts.windowContentWidth = 2000;
  g_ScoreViewFacts.windowContentHeight = 1500;
  static double zoomSet;
  zoomSet = 0;
  g_Hooks.setScoreZoom = [](double zoom) { zoomSet = zoom; };
  EnterPerformanceMode();
  EXPECT_TRUE(g_ScoreViewFacts.performanceMode);
  EXPECT_EQ(zoomSet, 1.5);  // however small the page, the zoom stays at 1.5
  EnterPerformanceMode();   // a second time does nothing
  ScoreKeyCommand(score_key::kEnd);
  EXPECT_EQ(g_ScoreCurrentPage, 2);
  LeavePerformanceMode();
  EXPECT_FALSE(g_ScoreViewFacts.performanceMode);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
  EXPECT_EQ(zoomSet, 2.0);
  LeavePerformanceMode();  // when off: nothing
  EXPECT_EQ(g_ScoreCurrentPage, 1);
}

}  // namespace
}  // namespace score_test
