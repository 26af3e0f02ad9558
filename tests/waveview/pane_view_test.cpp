// The pane views' wheel: scroll steps with and without Option on each axis and pane, and the
// zoom with Command within its bounds.
#include "waveview/pane_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "waveview/view_control.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

// Drives the wheel handler directly and compares the scroll and zoom globals before and after.
// Song builds a fresh engine with a song larger than the window, so a case can't inherit scrolls
// from the one before. Tests then set their own starting values, call the handler and read the
// globals back, pumping the main queue where posted work may still be waiting.
class PaneViewWheel : public WaveviewTest {
 protected:
  // Two tracks of 60 bars of 2 s: room to scroll on every axis of a 1024 x 768 window.
  void Song() {
    melo_test::ResetEngine();
    File_InitFolderPaths();
    AddTrack(u"Piano", 2, 60, 2.0f);
    AddTrack(u"Violin", 1, 60, 2.0f);
    g_WaveviewLayout.PreviewPaneHeight = 100;
    g_WaveviewLayout.VerticalZoom = 20;  // a frequency axis taller than the pane
    UpdateWaveviewScrollbars(0, 0, 1);
    Pump();
  }
  // Posts a marker and runs the queue until the marker is reached, failing after 5000 ms without
  // it.
  static void Pump() {
    bool reached = false;
    MainQueue_Post([&reached] { reached = true; });
    ASSERT_TRUE(MainQueue_PumpUntil([&reached] { return reached; }, 5000));
  }
};

TEST_F(PaneViewWheel, StepsScrollTheTimeAndThePanesOwnAxis) {
  struct Case {
    const char* what;
    int32_t section;
    double dx;
    double dy;
    bool option;
    float time;
    int32_t performance;
    int32_t preview;
  };
  // From time 500, performance 100, preview 100.
  const Case cases[] = {
      {"0.3 right scrolls 12 pixels back in time", 1, 0.3, 0, false, 488, 100, 100},
      {"with Option ten times as far", 1, 0.3, 0, true, 380, 100, 100},
      {"-0.3 forward", 2, -0.3, 0, false, 512, 100, 100},
      {"0.01 is cut to nothing", 1, 0.01, 0, false, 500, 100, 100},
      {"vertical in the performance pane", 1, 0, 0.3, false, 500, 88, 100},
      {"vertical in the score preview", 2, 0, -0.3, true, 500, 100, 220},
      {"vertical over section 0 does nothing", 0, 0, 0.3, false, 500, 100, 100},
      {"both axes at once", 1, 0.5, 0.5, false, 480, 80, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song();
    // The starting scrolls and the furthest expected ones (512, 100 and 220) must lie inside these
    // ranges, or clamping would hide a wrong step.
    ASSERT_GT(g_WaveviewLayout.TimeScrollRange, 1000);
    ASSERT_GT(g_WaveviewFreqScrollRange, 200);
    ASSERT_GT(g_WaveviewLayout.PreviewScrollRange, 300);
    // Set after Song, which resets the engine. Both time scroll values start out equal.
    g_WaveviewTimeScroll = g_WaveScrollX = 500;
    g_WaveviewFreqScroll = 100;
    g_WaveviewState.PreviewScroll = 100;
    // A delta of 1 is worth 40 pixels, or 400 with Option, and a positive one lowers the scroll:
    // 0.3 takes 500 to 488, while 0.01 gives 0.4 and is cut to 0.
    WaveviewView_ScrollWheel(c.section, c.dx, c.dy, false, c.option);
    Pump();
    EXPECT_NEAR(g_WaveviewTimeScroll, c.time, 0.01);  // taken back through the scroller's fraction
    EXPECT_EQ(g_WaveviewFreqScroll, c.performance);
    EXPECT_EQ(g_WaveviewState.PreviewScroll, c.preview);
  }
}

TEST_F(PaneViewWheel, ScrollsStopAtTheEndsOfTheirRanges) {
  Song();
  g_WaveviewTimeScroll = g_WaveScrollX = 10;
  g_WaveviewFreqScroll = 10;
  // 40 pixels back from 10 would be -30, so both scrolls must stop at 0.
  WaveviewView_ScrollWheel(1, 1.0, 1.0, false, false);
  EXPECT_EQ(g_WaveviewTimeScroll, 0);
  EXPECT_EQ(g_WaveviewFreqScroll, 0);
  WaveviewView_ScrollWheel(1, -1000.0, -1000.0, false, false);
  EXPECT_EQ(g_WaveviewTimeScroll, static_cast<float>(g_WaveviewLayout.TimeScrollRange));
  EXPECT_EQ(g_WaveviewFreqScroll, g_WaveviewFreqScrollRange);
}

TEST_F(PaneViewWheel, CommandZoomsWithinItsBounds) {
  struct Case {
    const char* what;
    float zoom;
    double dx;
    double dy;
    float expected;
  };
  // The factor is 1.5 or 2/3 whatever the size of the delta: -2 zooms no further than -1. A result
  // outside the bounds is refused, not clamped: 30 * 1.5 = 45 leaves 30, and 2 * 2/3 = 1.33 leaves
  // 2.
  const Case cases[] = {
      {"a step of 1 zooms in by half", 4, 0, 1, 6},
      {"a step of -1 zooms out by a third", 4, 0, -1, static_cast<float>(4 * 2.0 / 3.0)},
      {"half a step keeps the zoom", 4, 0, 0.5, 4},
      {"the larger delta decides", 4, -2, 0.5, static_cast<float>(4 * 2.0 / 3.0)},
      {"beyond 40 nothing happens", 30, 0, 1, 30},
      {"below 40/23 nothing happens", 2, 0, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Song();
    g_WaveviewZoom = c.zoom;
    const float time = g_WaveviewTimeScroll;
    WaveviewView_ScrollWheel(1, c.dx, c.dy, true, false);
    EXPECT_EQ(g_WaveviewZoom, c.expected);
    // A refused or too small step must leave the time scroll alone as well.
    if (c.expected == c.zoom) {
      EXPECT_EQ(g_WaveviewTimeScroll, time);
    }
  }
}

}  // namespace
}  // namespace waveview_test
