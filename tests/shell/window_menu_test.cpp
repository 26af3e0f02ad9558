// The Window menu's actions on the document windows (real, symbolic, empty), the launch main menu,
// and the keypad palette following the program's activation.
#include "shell/window_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "shell/shell_globals.h"

namespace {

constexpr int kScoreMenu = 7;
constexpr int kWaveMenu = 8;

class WindowMenu : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }

  static HWND MakeWindow(int mainMenu) {
    WindowSpec spec;
    spec.controller.mainMenu = mainMenu;
    return Window_Create(spec);
  }
  // The score and waveform windows, the one named shown and in front.
  void MakeDocumentWindows(bool scoreInFront = false) {
    g_OutputWindow = MakeWindow(kScoreMenu);
    g_WaveWindow = MakeWindow(kWaveMenu);
    Window_BringToFront(scoreInFront ? g_OutputWindow : g_WaveWindow);
  }
};

TEST_F(WindowMenu, ActionsBringTheirWindowToTheFrontWithItsMenu) {
  struct Case {
    const char* action;
    bool scoreInFront;  // at the start
    bool scoreShown;
    bool waveShown;
    int menu;
  };
  const std::vector<Case> cases = {
      {"menuWindowOutput:", false, true, false, kScoreMenu},
      {"menuWindowWaveView:", true, false, true, kWaveMenu},
      // Never created: their handles stay symbolic and nothing changes.
      {"menuWindowScannedPage:", false, false, true, kWaveMenu},
      {"menuWindowInkmarks:", true, true, false, kScoreMenu},
  };
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    MakeDocumentWindows(c.scoreInFront);
    ASSERT_TRUE(Shell_PerformWindowMenuAction(c.action)) << c.action;
    EXPECT_EQ(Window_IsVisible(g_OutputWindow), c.scoreShown) << c.action;
    EXPECT_EQ(Window_IsVisible(g_WaveWindow), c.waveShown) << c.action;
    EXPECT_EQ(Window_InstalledMenu(), c.menu) << c.action;
  }
  EXPECT_FALSE(Shell_PerformWindowMenuAction("menuWindowMinimize:"));
}

TEST_F(WindowMenu, ActionsOnSymbolicOrEmptyHandlesDoNothing) {
  const int windows = Window_Count();
  for (const HWND handle : {HWND{0}, kPseudoOutputWindow}) {
    g_OutputWindow = handle;
    menuWindowOutput();
    menuWindowMiniaturize();  // the main window is not open either
    menuWindowZoom();
  }
  EXPECT_EQ(Window_Count(), windows);
  EXPECT_EQ(Window_InstalledMenu(), 0);
  EXPECT_TRUE(host::ui::Headless_WindowCommands().empty());
}

TEST_F(WindowMenu, MiniaturizeAndZoomGoToTheMainWindow) {
  MakeDocumentWindows();
  menuWindowMiniaturize();
  menuWindowZoom();
  const std::vector<host::ui::WindowCommandRecord> commands = host::ui::Headless_WindowCommands();
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[0].window, g_WaveWindow);
  EXPECT_EQ(commands[0].command, host::ui::WindowCommand::Miniaturize);
  EXPECT_EQ(commands[1].command, host::ui::WindowCommand::Zoom);
}

TEST_F(WindowMenu, ClosingADocumentWindowPutsTheLaunchMenuBack) {
  MakeDocumentWindows();
  ASSERT_EQ(Window_InstalledMenu(), kWaveMenu);
  setMainMenu();
  EXPECT_EQ(Window_InstalledMenu(), kLaunchMainMenu);
}

// The keypad palette goes with the program's activation only while the score window is shown and
// View > Keypad is on.
TEST_F(WindowMenu, KeypadFollowsActivation) {
  struct Case {
    const char* what;
    bool scoreInFront;
    bool viewPalette;
    bool keypadBack;
  };
  const std::vector<Case> cases = {
      {"score window shown, keypad on", true, true, true},
      {"waveform window shown", false, true, false},
      {"keypad off", true, false, false},
  };
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    MakeDocumentWindows(c.scoreInFront);
    g_KeypadWindow = MakeWindow(0);
    Window_OrderFront(g_KeypadWindow);
    g_ShellSettings.viewPalette = c.viewPalette;

    applicationDidResignActive();
    EXPECT_FALSE(Window_IsVisible(g_KeypadWindow)) << c.what;
    EXPECT_EQ(ApplicationActiveFlag, 0) << c.what;
    applicationDidBecomeActive();
    EXPECT_EQ(Window_IsVisible(g_KeypadWindow), c.keypadBack) << c.what;
    EXPECT_EQ(ApplicationActiveFlag, 1) << c.what;
  }
  // Without a keypad window only the flag changes.
  melo_test::ResetEngine();
  applicationDidResignActive();
  EXPECT_EQ(ApplicationActiveFlag, 0);
  applicationDidBecomeActive();
  EXPECT_EQ(ApplicationActiveFlag, 1);
}

}  // namespace
