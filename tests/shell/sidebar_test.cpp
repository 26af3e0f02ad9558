// The sidebar in the main window: its two lists placed in the split view with their scrollers,
// clicks, the wheel and the scrollers reaching the list, the other clicks going on to the waveform
// view; the divider and the sidebar's edge dragged, with their pointer shapes; the delete icon of the
// loaded project's row.
#include "shell/sidebar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/ui.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/input/cursors.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "render/view_pages.h"
#include "shell/hooks_install.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "shell/start_up.h"
#include "shell/toolbars.h"
#include "shell/waveview_window_controller.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "waveview/waveview_state.h"

namespace {

TEST(SidebarLists, TheUpperListTakesTwoFifthsAboveTheDividerUntilItIsMoved) {
  struct Case {
    FrameRect split;
    int upperHeight;  // -1: the divider not moved
    FrameRect upper, lower, upperScroller, lowerScroller;
  } const kCases[] = {
      {{0, 0, 317, 504}, -1, {0, 0, 302, 200}, {0, 204, 302, 300}, {302, 0, 15, 200}, {302, 204, 15, 300}},
      // at least 60 high while there is room
      {{0, 10, 317, 104}, -1, {0, 10, 302, 60}, {0, 74, 302, 40}, {302, 10, 15, 60}, {302, 74, 15, 40}},
      // no room: the upper list takes it
      {{0, 0, 317, 40}, -1, {0, 0, 302, 36}, {0, 40, 302, 0}, {302, 0, 15, 36}, {302, 40, 15, 0}},
      {{0, 0, 0, 0}, -1, {0, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0, 0}, {0, 4, 0, 0}},
      // the divider moved: the upper list keeps its height, cut to the room there is
      {{0, 0, 317, 504}, 90, {0, 0, 302, 90}, {0, 94, 302, 410}, {302, 0, 15, 90}, {302, 94, 15, 410}},
      {{0, 0, 317, 504}, 900, {0, 0, 302, 500}, {0, 504, 302, 0}, {302, 0, 15, 500}, {302, 504, 15, 0}},
      {{0, 0, 317, 504}, 0, {0, 0, 302, 0}, {0, 4, 302, 500}, {302, 0, 15, 0}, {302, 4, 15, 500}},
      // narrower than a scroller: no room for the lists
      {{0, 0, 1, 504}, -1, {0, 0, 0, 200}, {0, 204, 0, 300}, {0, 0, 1, 200}, {0, 204, 1, 300}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.split.width << "x" << c.split.height << ", upper " << c.upperHeight);
    const SidebarLists lists = Sidebar_ListsIn(c.split, c.upperHeight);
    EXPECT_EQ(lists.upper, c.upper);
    EXPECT_EQ(lists.lower, c.lower);
    EXPECT_EQ(lists.upperScroller, c.upperScroller);
    EXPECT_EQ(lists.lowerScroller, c.lowerScroller);
    const FrameRect divider = {c.split.x, c.upper.y + c.upper.height, c.split.width,
                               c.split.height > 0 ? 4 : 0};
    EXPECT_EQ(lists.divider, divider);
  }
}

class SidebarInWindow : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    Shell_InstallHooks();
    ASSERT_NE(Shell_OpenMainWindow(), 0);
    for (int i = 0; i < 30; ++i) {
      const int32_t rip = TLAddRip(Str_Utf8ToUtf16("take " + std::to_string(i)).c_str(), false, true);
      ASSERT_GE(rip, 0);
      g_TLRips[rip].state = kTLRipUnread;
    }
    lower_ = Sidebar_Lists().lower;
  }
  // Row `index` of the lower list's view, in the main window's content.
  int RowY(int index) const { return lower_.y + kViewPagesHeaderHeight + index * kViewPagesRowHeight + 8; }
  FrameRect lower_;
};

TEST_F(SidebarInWindow, ClicksAndTheWheelReachTheListUnderThePointer) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  ASSERT_EQ(Sidebar_PointerArrives(40, RowY(1)), "");
  calls.dispatchClick(g_ViewPagesWindow, 40, RowY(1), host::ViewClick::SelectSingle);
  EXPECT_NE(g_TLRips[1].flags & kTLRipFlagSelected, 0);

  // Two lines of the wheel (two notches of three steps) towards the end scroll the lower list by
  // 32; over the document window it does nothing to the lists.
  calls.scrollWheel(g_ViewPagesWindow, 40, RowY(3), 0, -6);
  EXPECT_EQ(g_ViewPagesState.scroll[2], 32);
  calls.scrollWheel(g_ViewPagesWindow, 600, RowY(3), 0, -6);
  EXPECT_EQ(g_ViewPagesState.scroll[2], 32);

  // A click beside the sidebar selects nothing there.
  calls.dispatchClick(g_ViewPagesWindow, 600, RowY(4), host::ViewClick::SelectSingle);
  for (int32_t i = 2; i < g_TLRipCount; ++i) EXPECT_EQ(g_TLRips[i].flags & kTLRipFlagSelected, 0) << i;
  EXPECT_EQ(Sidebar_PointerArrives(600, RowY(4)), "no list of the sidebar at that point");

  // The dump places the lists and lists the rows.
  const std::string dump = Sidebar_DumpText();
  EXPECT_NE(dump.find("lower list: 0," + std::to_string(lower_.y) + " "), std::string::npos) << dump;
  EXPECT_NE(dump.find("  row 2: take 1: finished, selected\n"), std::string::npos) << dump;
}

// A press on a row holds the hover there while the button is down: the pointer moving to another
// row (or out of the lists) changes nothing until the button goes up; then the hover follows
// the pointer again. The press also ends when the next one comes without its release.
TEST_F(SidebarInWindow, APressHoldsTheHoverUntilTheButtonGoesUp) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  const HWND window = g_ViewPagesWindow;
  ASSERT_EQ(Sidebar_PointerArrives(40, RowY(3)), "");
  calls.viewButtonDown(window, 40, RowY(3));
  calls.dispatchClick(window, 40, RowY(3), host::ViewClick::SelectSingle);
  EXPECT_EQ(PageListPressedState, 1 + static_cast<int>(RipRowPart::Body));
  ASSERT_EQ(g_ViewPagesState.hoverList, 2);
  ASSERT_EQ(g_ViewPagesState.hoverRow, 3);
  for (const int y : {RowY(1), 5000}) {
    Sidebar_PointerAt(40, y);
    EXPECT_EQ(g_ViewPagesState.hoverList, 2) << y;
    EXPECT_EQ(g_ViewPagesState.hoverRow, 3) << y;
  }
  calls.buttonUp(window);
  EXPECT_EQ(PageListPressedState, 0);
  Sidebar_PointerAt(40, RowY(1));
  EXPECT_EQ(g_ViewPagesState.hoverRow, 1);

  // A press whose release was lost: the next press starts from the row under the pointer.
  calls.dispatchClick(window, 40, RowY(1), host::ViewClick::SelectSingle);
  calls.dispatchClick(window, 40, RowY(0), host::ViewClick::SelectSingle);
  EXPECT_EQ(g_ViewPagesState.hoverRow, 0);
  EXPECT_NE(g_TLRips[0].flags & kTLRipFlagSelected, 0);
  calls.buttonUp(window);
  EXPECT_EQ(PageListPressedState, 0);
}

// A press at (x1, y1) of the main window's content, moved to (x2, y2) in steps with the button
// held and released there, as the toolkit hands it over.
void DragInMainWindow(int x1, int y1, int x2, int y2) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  const HWND window = g_ViewPagesWindow;
  calls.storePointerPosition(static_cast<int16_t>(y1), static_cast<int16_t>(x1));
  calls.setPointerWindow(window);
  calls.viewButtonDown(window, x1, y1);
  calls.dispatchClick(window, x1, y1, host::ViewClick::SelectSingle);
  for (int i = 1; i <= 4; ++i) {
    const int x = x1 + (x2 - x1) * i / 4, y = y1 + (y2 - y1) * i / 4;
    calls.storePointerPosition(static_cast<int16_t>(y), static_cast<int16_t>(x));
    calls.pointerDragged(window, x, y);
  }
  calls.buttonUp(window);
}

// The scrollers as a person works them in the window: the lower list pages and follows its knob;
// the upper list, empty, stays at its top; a scroller that is not the sidebar's moves nothing. The
// dump shows the scrollers' places, offsets, values and knobs.
TEST_F(SidebarInWindow, TheScrollersMoveTheirLists) {
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  ASSERT_GT(lower_.height, 100);
  const int page = lower_.height - 25;
  const int twice = std::min(2 * page, 480);  // 30 rows of 16: the second page stops at the end
  struct Step {
    const char* scroller;
    host::ScrollerPart part;
    double value;
    int upper, lower;  // the offsets after it
  } const kSteps[] = {
      {"scoresScroller", host::ScrollerPart::IncrementPage, 0, 0, page},
      {"scoresScroller", host::ScrollerPart::IncrementPage, 0, 0, twice},
      {"scoresScroller", host::ScrollerPart::DecrementPage, 0, 0, twice - page},
      {"scoresScroller", host::ScrollerPart::Knob, 0.5, 0, 240},
      {"scoresScroller", host::ScrollerPart::KnobSlot, 1.0, 0, 480},
      {"scansScroller", host::ScrollerPart::IncrementPage, 0, 0, 480},
      {"scansScroller", host::ScrollerPart::Knob, 0.7, 0, 480},
      {"outputVerticalScroller", host::ScrollerPart::Knob, 0.1, 0, 480},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(testing::Message() << step.scroller << " part " << static_cast<int>(step.part));
    calls.frameScrollerAction(g_ViewPagesWindow, step.scroller, step.part, step.value);
    EXPECT_EQ(g_ViewPagesState.scroll[1], step.upper);
    EXPECT_EQ(g_ViewPagesState.scroll[2], step.lower);
  }
  const std::string dump = Sidebar_DumpText();
  EXPECT_NE(dump.find("lower scroller: 302," + std::to_string(lower_.y) + " 15x" +
                      std::to_string(lower_.height) + ", offset 480 of 480, value 1.000, knob "),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("upper scroller: 302,0 15x"), std::string::npos) << dump;
  EXPECT_NE(dump.find(", offset 0 of 0, value 0.000, knob 1.000\n"), std::string::npos) << dump;
}

// The divider dragged down makes the upper list higher: the lists, their scrollers in the main
// window's frame and the knobs follow. The edge dragged moves the sidebar's width, kept as
// `SidebarWidth` for the main window's layout, within the window.
TEST_F(SidebarInWindow, TheDividerAndTheEdgeFollowThePointer) {
  const SidebarLists before = Sidebar_Lists();
  const int dividerY = before.divider.y + 2;
  const double knobBefore = g_ViewPagesState.scroller[2].knobProportion;
  DragInMainWindow(100, dividerY, 100, dividerY + 50);
  const SidebarLists after = Sidebar_Lists();
  EXPECT_EQ(after.upper.height, before.upper.height + 50);
  EXPECT_EQ(after.lower.y, before.lower.y + 50);
  EXPECT_EQ(after.lowerScroller.height, before.lowerScroller.height - 50);
  EXPECT_LT(g_ViewPagesState.scroller[2].knobProportion, knobBefore);
  EXPECT_EQ(g_ViewPagesState.height[1], after.upper.height);
  EXPECT_NE(Sidebar_DumpText().find("lower list: 0," + std::to_string(after.lower.y) + " "),
            std::string::npos);
  // The press selected no row and reached no other view.
  for (int32_t i = 0; i < g_TLRipCount; ++i) EXPECT_EQ(g_TLRips[i].flags & kTLRipFlagSelected, 0) << i;

  struct Case {
    int to;     // where the edge is dragged (content x)
    int width;  // `SidebarWidth` then
  } const kCases[] = {{400, 400}, {250, 250}, {-50, kSidebarCollapsedWidth}, {5000, 960 - kScrollerWidth}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.to);
    const int edge = SidebarWidth - 2;  // within the strip right of the split view
    DragInMainWindow(edge, 300, c.to - 2, 300);
    EXPECT_EQ(SidebarWidth, c.width);
    EXPECT_EQ(MainWindow_Layout().sidebar.width, c.width);
    EXPECT_EQ(MainWindow_Layout().document.x, c.width);
  }
}

// Over the divider the pointer shows the up-down resize shape, over the edge the left-right one,
// and the arrow once it leaves them.
TEST_F(SidebarInWindow, TheDividerAndTheEdgeShowTheirResizeShapes) {
  const SidebarLists lists = Sidebar_Lists();
  struct Step {
    int x, y;
    int shape;  // a cursor slot; -1 the arrow
  } const kSteps[] = {
      {100, lists.divider.y + 1, CURSOR_RESIZE_UPDOWN},
      {100, lists.lower.y + 40, -1},
      {SidebarWidth - 1, 200, CURSOR_RESIZE_LEFTRIGHT},
      {SidebarWidth + 40, 200, -1},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(testing::Message() << step.x << "," << step.y);
    Sidebar_PointerAt(step.x, step.y);
    EXPECT_EQ(host::ui::Headless_PointerShape(), step.shape < 0 ? -1 : g_Cursors[step.shape]);
  }
}

// The delete icon of the loaded project's row closes its waveform window first, asking about the
// unsaved audio with no lock of the rip list held: Cancel keeps the song and the window, No
// empties the song and closes the window. The row goes either way, and the other rows stay.
TEST_F(SidebarInWindow, DeletingTheLoadedProjectsRowClosesItsWaveformWindowFirst) {
  Shell_InstallHooks();
  const host::PlatformCalls& calls = host::g_PlatformCalls;
  for (const char16_t* answer : {u"Cancel", u"No"}) {
    SCOPED_TRACE(Str_Utf16ToUtf8(answer));
    // A song saved as a project, which becomes the loaded project's rip as an open of the file
    // makes it, then edited.
    ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Main, "createTrack"));
    TCHAR path[kFolderPathUnits];
    File_ZurivaPath(path, u"loaded.qtl");
    ASSERT_TRUE(TLSaveProject(path, true, false, false, -1));
    SetCurrentProjectRip(path);
    ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Main, "createTrack"));
    ASSERT_EQ(g_TLProjectSaved, 0);
    ASSERT_TRUE(Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)));
    TLLockRipList();
    const int32_t row = RipWithId(g_CurrentProjectRipId);
    const int32_t rips = g_TLRipCount;
    TLUnlockRipList();
    ASSERT_GE(row, 0);

    // The row selected, then its delete icon, agreeing to the deletion.
    calls.dispatchClick(g_ViewPagesWindow, 40, RowY(row), host::ViewClick::SelectSingle);
    const ViewPagesRect icon = g_ViewPagesState.deleteIcon;
    ASSERT_GT(icon.width, 0);
    const std::size_t alerts = host::ui::Headless_Alerts().size();
    host::ui::Headless_QueueAnswer(0);
    host::ui::Headless_QueueAnswerByTitle(answer);
    calls.dispatchClick(g_ViewPagesWindow, lower_.x + icon.x + 2, lower_.y + icon.y + 4,
                        host::ViewClick::SelectSingle);
    EXPECT_EQ(host::ui::Headless_Alerts().size(), alerts + 2) << "the deletion and the unsaved audio asked";
    EXPECT_EQ(host::ui::Headless_QueuedAnswers(), 0u);
    const bool kept = std::u16string(answer) == u"Cancel";
    EXPECT_EQ(Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)), kept);
    EXPECT_EQ(g_TLTrackCount, kept ? 2u : 0u);
    EXPECT_EQ(g_TLRipCount, rips - 1);
    for (int32_t i = 0; i < g_TLRipCount; ++i)
      EXPECT_NE(std::u16string(g_TLRips[i].name), u"loaded") << "the loaded project's row is gone";
    if (kept) {  // the next round starts from an empty song
      host::ui::Headless_QueueAnswerByTitle(u"No");
      EXPECT_TRUE(WaveviewWindowController_Close());
    }
    File_Delete(path);
  }
}

}  // namespace
