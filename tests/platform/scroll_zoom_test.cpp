// Scroll-bar actions, page turns, the repeat and the zoom limits.
#include <vector>

#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/windows/scroll_bars.h"
#include "window_fixture.h"

namespace {

// Stands in for the score: the hooks report three pages and record which pages were shown and how
// often the button group was refreshed, so a test sees what a scroll action asked of the rest of
// the program. SetUp clears these static records, which would otherwise carry over from the test
// before.
class Scrolling : public WindowLayer {
 protected:
  void SetUp() override {
    WindowLayer::SetUp();
    Event_InitHandlers();
    MakeOutputWindow(416, 300);  // content 416 wide: a page is 400 across
    page = 1;
    shown.clear();
    buttonGroups = 0;
    g_Hooks.scorePage = [] { return page; };
    g_Hooks.scorePageCount = [] { return 3; };
    g_Hooks.showScorePage = [](int p) {
      page = p;
      shown.push_back(p);
    };
    g_Hooks.btnInvalidateGroup = [] { ++buttonGroups; };
  }
  // What the hooks saw (static: an entry is a plain function).
  static inline int page = 1;
  static inline std::vector<int> shown;
  static inline int buttonGroups = 0;
};

// A line step is 16: 10 + 16 = 26, cut to 20 where that is the limit, and 10 - 16 = -6 is raised
// to 0. The vertical page is 299 because the window is 300 high and its top offset is 0.
TEST_F(Scrolling, PartsMoveWithinZeroToTheLimit) {
  struct Case {
    const char* what;
    int control, part, position, limit;
    int expected;
  } const cases[] = {
      {"line down stops at the limit", kBarHorizontal, kPartLineDown, 10, 20, 20},
      {"line down", kBarHorizontal, kPartLineDown, 10, 100, 26},
      {"line up stops at 0", kBarHorizontal, kPartLineUp, 10, 100, 0},
      {"page right: visible width less 16", kBarHorizontal, kPartPageDown, 0, 1000, 400},
      {"page left", kBarHorizontal, kPartPageUp, 500, 1000, 100},
      // The score window's vertical page leaves out the top offset and 1; its limit adds them.
      {"page down", kBarVertical, kPartPageDown, 0, 1000, 299},
      {"unknown part does nothing", kBarHorizontal, 99, 10, 100, 10},
  };
  for (const Case& c : cases) {
    g_OutputScroll = WindowScroll{};
    (c.control == kBarVertical ? g_OutputScroll.scrollY : g_OutputScroll.scrollX) = c.position;
    (c.control == kBarVertical ? g_OutputScroll.maxScrollY : g_OutputScroll.maxScrollX) = c.limit;
    // Part 99 still counts as handled, although it moves nothing. Part 0 is refused with false, as
    // RefusedWindowsAndControls checks.
    EXPECT_TRUE(Window_HandleScrollBarAction(g_OutputWindow, c.control, c.part)) << c.what;
    EXPECT_EQ(c.control == kBarVertical ? g_OutputScroll.scrollY : g_OutputScroll.scrollX, c.expected)
        << c.what;
    // The bar's own value has to follow the offset, which is checked where the action moved it.
    if (c.part != 99 && c.expected != c.position) {
      EXPECT_EQ(Ctl_GetValue(g_OutputWindow, c.control), c.expected) << c.what;
    }
  }
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(buttonGroups, 6);  // not for the unknown part
}

TEST_F(Scrolling, ThumbGoesToTheBarValue) {
  g_OutputScroll.maxScrollY = 500;
  // This sets the bar without scrolling. The thumb action then takes the offset from the bar and
  // holds it within the limit.
  Ctl_SetValueNoOp(g_OutputWindow, kBarVertical, 250);
  EXPECT_TRUE(Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartThumb));
  EXPECT_EQ(g_OutputScroll.scrollY, 250);
  Ctl_SetValueNoOp(g_OutputWindow, kBarVertical, 9000);
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartThumb);
  EXPECT_EQ(g_OutputScroll.scrollY, 501);  // the limit: largest offset + top offset + 1
}

TEST_F(Scrolling, RefusedWindowsAndControls) {
  const HWND other = MakeWindow(0, 0, 100, 100);
  EXPECT_FALSE(Window_HandleScrollBarAction(other, kBarVertical, kPartLineDown));
  EXPECT_FALSE(Window_HandleScrollBarAction(g_OutputWindow, 7, kPartLineDown));
  EXPECT_FALSE(Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, 0));
  EXPECT_FALSE(Window_HandleScrollBarAction(0, kBarVertical, kPartLineDown));
  EXPECT_FALSE(Window_HandleScrollBarAction(kPseudoOutputWindow, kBarVertical, kPartLineDown));
}

TEST_F(Scrolling, PageTurnsAtTheEndsOfAPage) {
  // The end of a page is at 700 + 0 + 1 = 701, the offset at which paging down turns the page
  // instead of scrolling.
  g_OutputScroll.maxScrollY = 700;
  // Page up at the top of page 3 shows page 2 scrolled to its end.
  page = 3;
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartPageUp);
  EXPECT_EQ(shown, std::vector<int>{2});
  EXPECT_EQ(g_OutputScroll.scrollY, 701);
  // Page down at the end of page 2 shows page 3 at its top.
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartPageDown);
  EXPECT_EQ(shown, (std::vector<int>{2, 3}));
  EXPECT_EQ(g_OutputScroll.scrollY, 0);
  // Nothing before the first page or after the last.
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartPageDown);
  // The offset is put at the end again so that only the page count of 3 can stop the turn.
  g_OutputScroll.scrollY = 701;
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartPageDown);
  EXPECT_EQ(shown, (std::vector<int>{2, 3}));
  page = 1;
  g_OutputScroll.scrollY = 0;
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartPageUp);
  EXPECT_EQ(shown, (std::vector<int>{2, 3}));
  EXPECT_EQ(g_OutputScroll.scrollY, 0);
}

TEST_F(Scrolling, ARepeatEndsAtTheNextNullEvent) {
  g_OutputScroll.maxScrollX = 100;
  // The count is compared with its value before the click, as other handlers may already be
  // installed.
  const int before = Event_HandlerCount();
  Window_HandleScrollBarAction(g_OutputWindow, kBarHorizontal, kPartLineDown);
  EXPECT_TRUE(Scroll_RepeatActive());
  EXPECT_EQ(Event_HandlerCount(), before + 1);
  Window_HandleScrollBarAction(g_OutputWindow, kBarHorizontal, kPartLineDown);  // one repeat only
  EXPECT_EQ(Event_HandlerCount(), before + 1);
  Event_DispatchNull(g_NullEventWildcardWindow, g_NullEventWildcardIcon);
  EXPECT_FALSE(Scroll_RepeatActive());
  EXPECT_EQ(Event_HandlerCount(), before);
  // Two steps of 16 give 32: the null event ends the repeat without adding a step.
  EXPECT_EQ(g_OutputScroll.scrollX, 32);  // each click scrolled once
}

TEST_F(Scrolling, ZoomLimits) {
  static double scoreZoom;
  static std::vector<double> setZooms;
  // The statics are set here because they outlive a single run of the test.
  scoreZoom = 7;
  setZooms.clear();
  g_Hooks.screenZoom = [] { return scoreZoom; };
  g_Hooks.setScoreZoom = [](double z) {
    scoreZoom = z;
    setZooms.push_back(z);
  };
  g_Hooks.screenToDocLength = [](double n) { return n / scoreZoom; };
  g_Hooks.scaleToScreen = [](double n) { return n * scoreZoom; };
  Window_ZoomBy(g_OutputWindow, 4.0 / 3);
  // A zoom beyond a limit is refused outright rather than cut to the limit, so 7 stays 7 instead
  // of becoming 8.
  EXPECT_DOUBLE_EQ(scoreZoom, 7);  // 9.33 is beyond 8
  scoreZoom = 1.33;
  Window_ZoomBy(g_OutputWindow, 0.75);
  EXPECT_DOUBLE_EQ(scoreZoom, 1.33 * 0.75);
  scoreZoom = 0.12;
  Window_ZoomBy(g_OutputWindow, 0.75);
  // 0.12 * 0.75 = 0.09 is below the lower limit.
  EXPECT_DOUBLE_EQ(scoreZoom, 0.12);
  // Only the accepted step from 1.33 reached the setter. A refused zoom does not call it.
  EXPECT_EQ(setZooms.size(), 1u);

  // The visible centre stays in place: scrolled to (200, 150) of a 416 by 300 view at zoom 1,
  // the centre is (408, 300); at zoom 2 it is at (816, 600) on screen.
  scoreZoom = 1;
  g_OutputScroll.maxScrollX = 5000;
  g_OutputScroll.maxScrollY = 5000;
  g_OutputScroll.scrollX = 200;
  g_OutputScroll.scrollY = 150;
  Window_ZoomBy(g_OutputWindow, 2);
  // Half the view, 208 by 150, is taken off the centre's new place, which gives 608 and 450, both
  // well inside the limits of 5000.
  EXPECT_EQ(g_OutputScroll.scrollX, 816 - 208);
  EXPECT_EQ(g_OutputScroll.scrollY, 600 - 150);

  // The window passed in selects which zoom is changed. The scanned window keeps a whole
  // percentage with its own limits: 896 is accepted here, although the score stops at a factor of
  // 8.
  g_ScannedWindow = MakeWindow(0, 0, 100, 100);
  static int retitled;
  retitled = 0;
  g_Hooks.updateImageWindowTitle = [] { ++retitled; };
  g_ScannedZoomPercent = 12;
  Window_ZoomBy(g_ScannedWindow, 0.75);  // 9 is refused
  EXPECT_EQ(g_ScannedZoomPercent, 12);
  g_ScannedZoomPercent = 800;
  Window_ZoomBy(g_ScannedWindow, 1.12);  // 896
  EXPECT_EQ(g_ScannedZoomPercent, 896);
  // The title is updated for the accepted zoom only, not for the refused 9.
  EXPECT_EQ(retitled, 1);

  g_WaveWindow = MakeWindow(0, 0, 100, 100);
  static float waveZoom;
  waveZoom = 35;
  g_Hooks.waveviewZoom = [] { return waveZoom; };
  g_Hooks.setWaveviewZoom = [](float z) { waveZoom = z; };
  Window_ZoomBy(g_WaveWindow, 4.0 / 3);
  // 35 * 4/3 is about 46.7, above the upper limit of the wave view, so the zoom stays.
  EXPECT_FLOAT_EQ(waveZoom, 35);
  waveZoom = 2.0f;
  Window_ZoomBy(g_WaveWindow, 0.75);
  EXPECT_FLOAT_EQ(waveZoom, 2.0f);  // 1.5 is below 1.7391305
  Window_ZoomBy(g_WaveWindow, 4.0 / 3);
  EXPECT_FLOAT_EQ(waveZoom, 8.0f / 3);
}

TEST_F(Scrolling, WaveTimeBarMovesTheTimeOffset) {
  g_WaveWindow = MakeWindow(0, 0, 500, 300);
  g_WaveScrollMaxX = 100;
  g_WaveScrollX = 90;
  EXPECT_TRUE(Window_HandleScrollBarAction(g_WaveWindow, kWaveBarTime, kPartLineDown));
  // The wave window has its own offset and limit, apart from g_OutputScroll. A line step from 90
  // would pass 100 and is cut there.
  EXPECT_FLOAT_EQ(g_WaveScrollX, 100);
  EXPECT_FALSE(Window_HandleScrollBarAction(g_WaveWindow, 4, kPartLineDown));
}

}  // namespace
