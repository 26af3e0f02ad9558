// The sidebar in the main window: its two lists placed in the split view, clicks and the wheel
// reaching the list under the pointer, and the other clicks going on to the waveform view.
#include "shell/sidebar.h"

#include <gtest/gtest.h>

#include <string>

#include "host/platform_calls.h"
#include "platform/folders.h"
#include "platform/platform_globals.h"
#include "platform/text.h"
#include "render/view_pages.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "song/rip_list.h"
#include "song/song_globals.h"

namespace {

TEST(SidebarLists, TheUpperListTakesTwoFifthsAboveTheDivider) {
  struct Case {
    FrameRect split;
    FrameRect upper, lower;
  } const kCases[] = {
      {{0, 0, 317, 504}, {0, 0, 317, 200}, {0, 204, 317, 300}},
      {{0, 10, 317, 104}, {0, 10, 317, 60}, {0, 74, 317, 40}},  // at least 60 high while there is room
      {{0, 0, 317, 40}, {0, 0, 317, 36}, {0, 40, 317, 0}},      // no room: the upper list takes it
      {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 4, 0, 0}},
  };
  for (const Case& c : kCases) {
    const SidebarLists lists = Sidebar_ListsIn(c.split);
    EXPECT_EQ(lists.upper, c.upper) << c.split.height;
    EXPECT_EQ(lists.lower, c.lower) << c.split.height;
  }
}

class SidebarInWindow : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    File_InitFolderPaths();
    File_CreateSharedFolders(false);
    Shell_InstallWindowHooks();
    ASSERT_NE(Shell_OpenMainWindow(), 0);
    for (int i = 0; i < 30; ++i) {
      const int32_t rip = TLAddRip(Str_Utf8ToUtf16("take " + std::to_string(i)).c_str(), false, true);
      ASSERT_GE(rip, 0);
      g_TLRips[rip].state = kTLRipUnread;
    }
    lower_ = Sidebar_ListsIn(MainWindow_Layout().sidebarSplitView).lower;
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

}  // namespace
