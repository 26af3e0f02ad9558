// The keypad palette's window: made with the score window, sized by its layout with the right and
// bottom edges kept, hidden by its close box, anchored to the nearest corner after a move, its
// button views drawn and clicked, and the text the scripted user reads.
#include "shell/keypad_window.h"

#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"
#include "host/host_globals.h"
#include "host/main_loop.h"
#include "host/platform_calls.h"
#include "host/recording_draw.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_palette.h"
#include "shell/document_open.h"
#include "shell/hooks_install.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "shell/shell_globals.h"

namespace {

const std::string kScoreExample = MELO_SOURCE_DIR "/examples/little-score.opt";

class KeypadWindow : public MainWindow {
 protected:
  // The main window with the bundled score, whose score window brings the palette.
  static void OpenScore(bool wide) {
    Shell_InstallHooks();
    g_ShellSettings.useGlyphanoteKeypad = wide;
    ASSERT_NE(Shell_OpenMainWindow(), 0);
    ASSERT_TRUE(Shell_OpenDocument(kScoreExample));
    host::MainLoop_PumpPending();
    ASSERT_TRUE(Window_IsReal(g_KeypadWindow));
  }
  static const EngineWindow& Palette() { return *Window_Find(g_KeypadWindow); }
};

TEST_F(KeypadWindow, TheLayoutToggleKeepsTheRightAndBottomEdges) {
  OpenScore(false);
  EXPECT_EQ(Palette().width, 112);
  EXPECT_EQ(Palette().height - Palette().titleBar, 189);
  EXPECT_TRUE(Palette().toolPanel);
  for (const bool wide : {true, false}) {
    const int right = Palette().left + Palette().width, bottom = Palette().top + Palette().height;
    EXPECT_EQ(Keypad_PressNamed("layout"), "");
    EXPECT_EQ(g_ShellSettings.useGlyphanoteKeypad, wide);
    EXPECT_EQ(Palette().width, wide ? 336 : 112);
    EXPECT_EQ(Palette().height - Palette().titleBar, wide ? 112 : 189);
    EXPECT_EQ(Palette().left + Palette().width, right) << wide;
    EXPECT_EQ(Palette().top + Palette().height, bottom) << wide;
  }
}

TEST_F(KeypadWindow, TheCloseBoxHidesThePaletteUntilViewKeypad) {
  OpenScore(true);
  ASSERT_TRUE(Window_IsVisible(g_KeypadWindow));
  const host::ui::CloseRequestHandler mayClose = host::ui::WindowCloseRequestHandler();
  ASSERT_NE(mayClose, nullptr);
  EXPECT_FALSE(mayClose(g_KeypadWindow)) << "the palette stays in the window table";
  EXPECT_FALSE(g_ShellSettings.viewPalette);
  EXPECT_FALSE(Window_IsVisible(g_KeypadWindow));
  ASSERT_TRUE(Shell_PerformMenuAction("menuViewKeypad:"));  // View > Keypad
  EXPECT_TRUE(g_ShellSettings.viewPalette);
  EXPECT_TRUE(Window_IsVisible(g_KeypadWindow));
}

TEST_F(KeypadWindow, AMovedPaletteKeepsItsOffsetFromTheNearestCorner) {
  OpenScore(true);
  // Moved near the top-left corner of the screen's visible area.
  const ScreenInfo screen = Window_Screen(g_KeypadWindow);
  Window_NoteFrame(g_KeypadWindow, screen.visibleLeft + 40, screen.visibleTop + 100, Palette().width,
                   Palette().height);
  EXPECT_EQ(g_ShellSettings.paletteAnchor, kCornerTopLeft);
  EXPECT_EQ(g_ShellSettings.paletteXOffset, 40);
  EXPECT_EQ(g_KeypadDock.corner, kCornerTopLeft);
}

TEST_F(KeypadWindow, ClicksPressTheButtonViewsAndTheDumpShowsThem) {
  OpenScore(false);
  // Page 1's crotchet cell (grid position 8: the keypad's 4) at (0, 81); an empty spot between the
  // tabs takes no click.
  EXPECT_TRUE(Keypad_ClickAt(10, 90));
  EXPECT_FALSE(Keypad_ClickAt(2, 10));
  EXPECT_EQ(Keypad_PressNamed("tab2"), "");
  EXPECT_EQ(Keypad_PressNamed("dot"), "");
  EXPECT_NE(Keypad_PressNamed("staccato"), "") << "page 2 has no staccato";
  const std::string dump = Keypad_DumpText();
  EXPECT_NE(dump.find("layout: numeric\npage: 2\nvoice: 1\nlit: 0(crotchet) 5(dot)\non: tab2 voice1 dot\n"),
            std::string::npos)
      << dump;
  // Drawn: every cell of page 2 with its glyph (the dot), none of page 1's (the crotchet).
  host::draw::RecordingContext recording;
  Gdi_SetCurrentContext(&recording);
  Keypad_DrawWindow(112, 189);
  Gdi_SetCurrentContext(nullptr);
  const auto drawn = [&](const std::string& label) {
    for (const std::string& call : recording.calls)
      if (call.find("text") != std::string::npos && call.find(label) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(drawn("\xe2\x80\xa2")) << "the dot";
  EXPECT_FALSE(drawn("\xe2\x99\xa9")) << "the crotchet";
}

TEST_F(KeypadWindow, TooltipsNameTheButtonUnderThePointer) {
  OpenScore(false);
  struct Case {
    const char* name;
    bool wide;
    int page;
    int x, y;  // in the palette's content
    std::string tip;
  };
  const Case cases[] = {
      {"the first tab", false, 0, 8, 5, "Page 1 of the keypad"},
      {"the second voice", false, 0, 28, 172, "Voice 2"},
      {"the layout toggle", false, 0, 105, 182, "Switch between the numeric keypad and the wide keypad"},
      {"the crotchet cell", false, 0, 10, 90, "Crotchet (quarter note)"},
      {"an empty cell", false, 2, 30, 30, ""},
      {"the wide layout's crotchet, as on page 1", true, kKeypadWidePage, 60, 60, "Crotchet (quarter note)"},
      {"the wide layout's bar rest, as on page 2", true, kKeypadWidePage, 312, 28 + 5, "Bar rest"},
  };
  for (const Case& c : cases) {
    if (g_ShellSettings.useGlyphanoteKeypad != c.wide) {
      ASSERT_EQ(Keypad_PressNamed("layout"), "");
    }
    Keypad_SelectPage(c.page);
    // As the desktop asks for it, over the window's content.
    EXPECT_EQ(host::g_PlatformCalls.toolTipAt(g_KeypadWindow, c.x, c.y), c.tip) << c.name;
  }
}

}  // namespace
