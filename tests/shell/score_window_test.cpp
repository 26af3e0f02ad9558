// The score window: made once inside the main window, shown and hidden with the main window's
// document windows (the Window menu), its scrolling and page texts, the score view's clicks,
// wheel, keys and frame size, and the File menu's score saves through it; the page-image view's
// clicks and pane, and a floating tool panel that never takes the key window.
#include "shell/score_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/call_log.h"
#include "common/score_fixture.h"
#include "common/test_support.h"
#include "dialogs/instrument_setup_dialog.h"
#include "host/dialog_forms.h"
#include "host/file_panels.h"
#include "host/main_loop.h"
#include "host/recording_draw.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/score_draw_state.h"
#include "render/score_zoom.h"
#include "render/staff_names.h"
#include "score/editor_test_base.h"
#include "score/files/score_undo_slot.h"
#include "score/keypad/keypad_palette.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/document_open.h"
#include "shell/hooks_install.h"
#include "shell/keypad_window.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/main_window_fixture.h"
#include "shell/output_window_controller.h"
#include "shell/page_image_window.h"
#include "shell/score_view.h"
#include "shell/shell_globals.h"
#include "shell/start_up.h"

namespace {

const std::string kScoreExample = MELO_SOURCE_DIR "/examples/little-score.opt";

class ScoreWindow : public MainWindow {
 protected:
  // The main window with the bundled score opened in it.
  static void OpenScore() {
    g_Hooks.setScorePageNumber = OutputWindow_SetPageNumber;  // as the shell installs it
    ASSERT_NE(Shell_OpenMainWindow(), 0);
    ASSERT_TRUE(Shell_OpenDocument(kScoreExample));
    host::MainLoop_PumpPending();
  }
  // Scroll ranges of a window showing a larger page: its work area that much larger than the
  // window's view (less the scrollers' strips, as the window layer counts it).
  static void SetRanges(int32_t horizontal, int32_t vertical) {
    IntRect content{};
    Window_GetContentRect(g_OutputWindow, &content);
    g_OutputExtent.right = content.right - kScrollerWidth + horizontal;
    g_OutputExtent.bottom = content.bottom - kScrollerWidth + vertical;
    g_OutputScroll.scrollX = g_OutputScroll.scrollY = 0;
    Wimp_SetScroll(g_OutputWindow);
    ASSERT_EQ(g_OutputScroll.maxScrollX, horizontal);
    ASSERT_EQ(g_OutputScroll.maxScrollY, vertical);
  }
};

TEST_F(ScoreWindow, OpeningAScoreMakesTheWindowOnceInsideTheMainWindow) {
  OpenScore();
  const HWND score = g_OutputWindow;
  ASSERT_TRUE(Window_IsReal(score));
  EXPECT_EQ(Window_Find(score)->parent, g_WaveWindow);
  EXPECT_TRUE(OutputWindow_IsShown());
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Score);
  // Its content is the document area below the score toolbar.
  int x = 0, y = 0, width = 0, height = 0;
  OutputWindow_Area(&x, &y, &width, &height);
  const MainLayout& layout = MainWindow_Layout();
  EXPECT_EQ(x, layout.document.x);
  EXPECT_EQ(y, layout.document.y + layout.panes.toolbar);
  EXPECT_EQ(Window_Find(score)->width, width);
  EXPECT_EQ(Window_Find(score)->height, height);
  // A second request brings the same window to the front.
  const int windows = Window_Count();
  CreateScoreWindows();
  EXPECT_EQ(g_OutputWindow, score);
  EXPECT_EQ(Window_Count(), windows);
  EXPECT_EQ(Window_OrderIndex(score), 0);
  const std::string dump = Shell_DumpScoreWindow();
  EXPECT_NE(
      dump.find("window score: Score - little-score - at 100%\nshown: yes\npage: 1 of 1\nzoom: 100 %\n"),
      std::string::npos)
      << dump;
}

TEST_F(ScoreWindow, TheWindowMenuSwitchesBetweenTheScoreAndTheTracks) {
  OpenScore();
  ASSERT_TRUE(Shell_OpenDocument(MELO_SOURCE_DIR "/examples/little-tune.wav"));
  host::MainLoop_PumpPending();
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Waveview);
  EXPECT_FALSE(Window_IsVisible(g_OutputWindow));
  EXPECT_TRUE(Window_IsVisible(g_WaveWindow));  // the main window stays

  ASSERT_TRUE(Shell_PerformMenuAction("menuWindowOutput:"));
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Score);
  EXPECT_TRUE(Window_IsVisible(g_OutputWindow));
  EXPECT_TRUE(Window_IsVisible(g_WaveWindow));
  EXPECT_EQ(Shell_MenuTarget(Shell_ReadMenuState()), MenuTarget::kScore);

  ASSERT_TRUE(Shell_PerformMenuAction("menuWindowWaveView:"));
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Waveview);
  EXPECT_FALSE(Window_IsVisible(g_OutputWindow));
  EXPECT_EQ(Shell_MenuTarget(Shell_ReadMenuState()), MenuTarget::kWave);
}

TEST_F(ScoreWindow, FileMenuSaveAsWritesTheScoreThroughTheSavePanel) {
  OpenScore();
  const std::filesystem::path saved = melo_test::TestHome() / "saved-score.opt";
  std::filesystem::remove(saved);
  TestCallLogClear();
  host::ui::Headless_QueuePanelAnswer(saved.string(), "");
  ASSERT_TRUE(Shell_PerformMenuAction("menuFileSaveAs:"));
  host::MainLoop_PumpPending();
  EXPECT_TRUE(std::filesystem::exists(saved));
  for (const std::string& call : TestCallLogCopy()) EXPECT_EQ(call.find("Save"), std::string::npos) << call;
}

TEST_F(ScoreWindow, ClosingTheWindowPutsThePseudoHandleBackAndShowsTheTracks) {
  OpenScore();
  const HWND score = g_OutputWindow;
  Window_Close(score);
  EXPECT_EQ(g_OutputWindow, kPseudoOutputWindow);
  EXPECT_EQ(Window_Find(score), nullptr);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::None);  // no tracks
  EXPECT_TRUE(Window_IsVisible(g_WaveWindow));
}

TEST_F(ScoreWindow, ThePagePickerStepsThroughThePagesAndShowsThem) {
  g_Hooks.setScorePageNumber = OutputWindow_SetPageNumber;
  ASSERT_NE(Shell_OpenMainWindow(), 0);
  score_test::ScoreFixture().Staff(u"A", "raw:07,04,00,00,00,41,00 q:16 | / // q:17 | / //").Apply();
  ASSERT_EQ(g_ScorePageCount, 2);
  CreateScoreWindows();
  GoToScorePage(1, false, true, false);
  EXPECT_EQ(OutputWindow_PagePickerLabel(), "Page 1 of 2");
  struct Step {
    const char* item;
    int page;
  };
  // Previous on the first page and next on the last change nothing.
  for (const Step& step : {Step{"prevOutputPageToolbarItem", 1}, Step{"nextOutputPageToolbarItem", 2},
                           Step{"nextOutputPageToolbarItem", 2}, Step{"prevOutputPageToolbarItem", 1}}) {
    MainWindow_ToolbarItemPressed("score", step.item);
    EXPECT_EQ(g_ScoreCurrentPage, step.page) << step.item;
    EXPECT_EQ(OutputWindow_PagePickerLabel(), "Page " + std::to_string(step.page) + " of 2") << step.item;
  }
}

TEST_F(ScoreWindow, FileCloseKeepsAnUnsavedScoreWhenTheUserCancels) {
  OpenScore();
  g_ScoreSaved = 0;
  host::ui::Headless_QueueAnswerByTitle(u"Cancel");
  ASSERT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_TRUE(OutputWindow_IsShown());
  EXPECT_EQ(g_ScorePageCount, 1);
  host::ui::Headless_QueueAnswerByTitle(u"No");  // do not save: the score goes with its window
  ASSERT_TRUE(Shell_PerformMenuAction("menuFileClose:"));
  EXPECT_FALSE(Window_IsReal(g_OutputWindow));
  EXPECT_EQ(g_ScorePageCount, 0);
}

TEST_F(ScoreWindow, ScrollingByStopsAtTheEndsAndFollowsTheScroller) {
  OpenScore();
  SetRanges(0, 0);
  ScrollScoreByV(50);  // no range: nothing
  EXPECT_EQ(g_OutputScroll.scrollY, 0);
  SetRanges(300, 1000);
  ScrollScoreByV(250);
  EXPECT_EQ(g_OutputScroll.scrollY, 250);
  EXPECT_DOUBLE_EQ(Window_Find(g_OutputWindow)->vertical.value, 0.25);
  ScrollScoreByV(5000);
  EXPECT_EQ(g_OutputScroll.scrollY, 1000);
  ScrollScoreByV(-5000);
  EXPECT_EQ(g_OutputScroll.scrollY, 0);
  ScrollScoreByH(-10);
  EXPECT_EQ(g_OutputScroll.scrollX, 0);
  ScrollScoreByH(400);
  EXPECT_EQ(g_OutputScroll.scrollX, 300);
}

TEST_F(ScoreWindow, AClickAfterAScrollConvertsWithTheScrolledOrigin) {
  Shell_InstallHooks();  // the click reaches the score's mouse handling
  OpenScore();
  SetRanges(300, 1000);
  host::draw::Context* const screen = Gdi_GetCurrentContext();
  // The document position under a window point as the paint leaves the origin.
  const auto paintedPosition = [screen](int x, int y) {
    host::draw::RecordingContext recording;
    Gdi_SetCurrentContext(&recording);
    OutputView_Draw(800, 600);
    Gdi_SetCurrentContext(screen);
    return std::pair{ScreenToDocX(x), ScreenToDocY(y - GetScoreViewTopOffset())};
  };
  const auto before = paintedPosition(40, 40);
  ScrollScoreByH(120);
  ScrollScoreByV(250);
  // No paint between the scroll and the click: the click converts with the scrolled origin.
  OutputView_MouseDown(40, 40, false, false, false, false);
  const std::pair clicked{ScreenToDocX(40), ScreenToDocY(40 - GetScoreViewTopOffset())};
  EXPECT_NE(clicked, before);
  EXPECT_EQ(clicked, paintedPosition(40, 40));
}

TEST_F(ScoreWindow, ScrollFractionsAreClampedRoundedAndNaNIgnored) {
  OpenScore();
  SetRanges(301, 1001);
  struct Case {
    double fraction;
    int32_t offset;
  };
  for (const Case& c : {Case{0.5, 501}, Case{1.5, 1001}, Case{-0.2, 0}, Case{0.0015, 2}}) {
    SetScoreScrollV(c.fraction);
    EXPECT_EQ(g_OutputScroll.scrollY, c.offset) << c.fraction;
  }
  SetScoreScrollV(std::nan(""));
  EXPECT_EQ(g_OutputScroll.scrollY, 2);
  SetScoreScrollH(0.5);
  EXPECT_EQ(g_OutputScroll.scrollX, 151);
  SetScoreKnobV(0.25);
  SetScoreKnobV(std::nan(""));
  EXPECT_DOUBLE_EQ(Window_Find(g_OutputWindow)->vertical.knob, 0.25);
}

TEST_F(ScoreWindow, PageUpAtTheTopStaysAndPageDownMovesOneContentHeight) {
  OpenScore();
  SetRanges(0, 2000);
  const int height = Window_Find(g_OutputWindow)->height;
  OutputWindow_PageUpV();
  EXPECT_EQ(g_OutputScroll.scrollY, 0);
  OutputWindow_PageDownV();
  EXPECT_EQ(g_OutputScroll.scrollY, height);
  OutputWindow_VScroll(ScrollerPart::Knob, 1.0);  // the knob dragged to the end
  EXPECT_EQ(g_OutputScroll.scrollY, 2000);
}

TEST_F(ScoreWindow, WheelStepsRoundAwayFromZero) {
  struct Case {
    double delta;
    int32_t step;
  };
  for (const Case& c : {Case{0.2, 3}, Case{-0.2, -3}, Case{0.01, 0}, Case{1.0, 16}, Case{-0.03125, -1}})
    EXPECT_EQ(ScoreWheelStep(c.delta), c.step) << c.delta;
}

TEST_F(ScoreWindow, WheelScrollsOnlyWhereTheViewCanMove) {
  OpenScore();
  SetRanges(100, 100);
  EXPECT_FALSE(OutputView_ScrollWheel(0, 0.2, false));  // up at the top
  EXPECT_TRUE(OutputView_ScrollWheel(0, -0.2, false));  // down by 3
  EXPECT_EQ(g_OutputScroll.scrollY, 3);
  EXPECT_TRUE(OutputView_ScrollWheel(0, -0.2, true));  // Shift: sideways
  EXPECT_EQ(g_OutputScroll.scrollX, 3);
  EXPECT_EQ(g_OutputScroll.scrollY, 3);
  EXPECT_FALSE(OutputView_ScrollWheel(0, 0.01, false));  // rounds to nothing
}

TEST_F(ScoreWindow, ClickButtonsFollowTheButtonAndModifiers) {
  struct Case {
    bool right, doubleClick, option, control;
    int32_t buttons;
  };
  const Case cases[] = {
      {true, false, false, false, -1},    {true, true, true, true, -1},   {false, true, true, false, 1},
      {false, true, false, false, 4},     {false, false, false, true, 2}, {false, false, true, false, 256},
      {false, false, false, false, 1024}, {false, false, true, true, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScoreViewClickButtons(c.right, c.doubleClick, c.option, c.control), c.buttons)
        << c.right << c.doubleClick << c.option << c.control;
  }
}

TEST_F(ScoreWindow, AClickOnEmptyPaperClearsTheSelectionUnlessOptionIsHeld) {
  OpenScore();
  for (const bool option : {true, false}) {
    g_ScoreCaretState.selectionCount = 2;
    g_ScoreCaretState.caret = 5;
    OutputView_MouseDown(40, 40, false, false, option, false);
    OutputView_MouseUp(option);
    EXPECT_EQ(g_ScoreCaretState.selectionCount, option ? 2 : 0) << option;
    EXPECT_EQ(g_ScoreCaretState.caret, option ? 5 : -1) << option;
  }
}

// A double-click on a staff's name opens the set-up sheet with that staff's row selected; opened
// otherwise (the instrument menu after a click on the paper), the sheet starts on the first row.
TEST_F(ScoreWindow, ADoubleClickOnAStaffNameOpensTheSetUpSheetOnThatStaff) {
  Shell_InstallHooks();  // the sheet opens as the shell opens it, from the view's clicks
  Shell_InstallHooks();
  ASSERT_NE(Shell_OpenMainWindow(), 0);
  score_test::ScoreFixture()
      .Staff(u"Flute", "clef:treble q:10 | /")
      .Staff(u"Oboe", "clef:treble q:12 | /")
      .Staff(u"Cello", "clef:bass q:4 | /")
      .Apply();
  score_test::LayOutPage();  // laid out and open for editing, as score creation leaves it
  g_ScoreEditLocked = false;
  CreateScoreWindows();
  OutputView_Draw(800, 600);  // the paint lays the page out and builds the name labels
  ASSERT_EQ(g_StaffNameLabels.count, 3);
  // The view's point (below its strip) at the middle of row `row`'s name label.
  const auto labelPoint = [](int row, int* x, int* y) {
    const StaffNameLabel& label = g_StaffNameLabels.labels[row];
    *x = static_cast<int>(DocXToScreen(ScreenToDocLength((label.left + label.right) / 2.0)));
    *y = static_cast<int>(DocYToScreen(ScreenToDocLength((label.top + label.bottom) / 2.0))) +
         GetScoreViewTopOffset();
  };
  const auto sheetRow = []() {
    const auto records = host::ui::Headless_Dialogs();
    if (records.empty() || records.back().form.name != "InstSetupDialog") return std::string("no sheet");
    return records.back().form.Find("tableView")->value;
  };
  for (const int row : {1, 2, 0}) {
    SCOPED_TRACE(row);
    int x = 0, y = 0;
    labelPoint(row, &x, &y);
    host::ui::DialogAnswer close;
    close.button = "close";
    host::ui::Headless_QueueDialogAnswer(close);
    OutputView_MouseMoved(x, y);
    ASSERT_EQ(GetHoveredStaffRow(), row);
    OutputView_MouseDown(x, y, false, true, false, false);
    OutputView_MouseUp(false);
    EXPECT_EQ(sheetRow(), std::to_string(row));
  }
  // A click on the paper forgets the name: the sheet from the instrument menu starts at the top.
  int x = 0, y = 0;
  labelPoint(2, &x, &y);
  OutputView_MouseMoved(x + 300, y);
  OutputView_MouseDown(x + 300, y, false, false, false, false);
  OutputView_MouseUp(false);
  host::ui::DialogAnswer close;
  close.button = "close";
  host::ui::Headless_QueueDialogAnswer(close);
  OpenInstSetupDialog();  // the instrument menu's set-up item
  EXPECT_EQ(sheetRow(), "0");
  Hooks_ResetForTests();
}

// The item under the pointer is highlighted in the hover colour, under the music: two fills of
// one colour that the page shows nowhere else, gone again once the pointer leaves the item.
TEST_F(ScoreWindow, TheItemUnderThePointerIsHighlighted) {
  ASSERT_NE(Shell_OpenMainWindow(), 0);
  // A page laid out with its item table and open for editing, as score creation leaves it.
  score_test::ScoreFixture().Staff(u"Solo", "clef:treble q:10 q:12 | /").Apply();
  score_test::LayOutPage();
  g_ScoreEditLocked = false;
  CreateScoreWindows();
  host::draw::Context* const screen = Gdi_GetCurrentContext();
  const auto paint = [] {
    host::draw::RecordingContext recording;
    Gdi_SetCurrentContext(&recording);
    OutputView_Draw(800, 600);
    std::vector<std::string> fills;
    for (const std::string& call : recording.calls)
      if (call.rfind("fill ", 0) == 0) fills.push_back(call);
    return fills;
  };
  const auto colourOf = [](const std::string& fill) {
    const size_t at = fill.find(' ', 5) + 1;
    return fill.substr(at, fill.find(' ', at) - at);
  };
  paint();  // the first paint settles the page's layout
  const std::vector<std::string> plain = paint();
  // The pointer over the middle of the page's first chord.
  int chord = -1;
  for (int i = 0; i < g_ScorePageBoxes.count && chord < 0; ++i) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[i];
    if ((g_ScoreDocument.staves[box.staffSlot].bytes[box.offset] & 7) == 4) chord = i;
  }
  ASSERT_GE(chord, 0);
  const ObjectBox& box = g_ScorePageBoxes.boxes[chord];
  const int x = static_cast<int>(DocXToScreen((box.left + box.right) / 2.0));
  const int y = static_cast<int>(DocYToScreen((box.top + box.bottom) / 2.0)) + GetScoreViewTopOffset();
  OutputView_MouseMoved(x, y);
  ASSERT_GE(g_ScoreHover.item, 0);
  const std::vector<std::string> hovered = paint();
  ASSERT_EQ(hovered.size(), plain.size() + 2);
  // The two new fills, found by their colour.
  std::map<std::string, int> counts;
  for (const std::string& fill : hovered) ++counts[colourOf(fill)];
  for (const std::string& fill : plain) --counts[colourOf(fill)];
  std::string highlight;
  for (const auto& [colour, extra] : counts)
    if (extra == 2) highlight = colour;
  ASSERT_FALSE(highlight.empty());
  int before = 0;
  for (const std::string& fill : plain) before += colourOf(fill) == highlight;
  EXPECT_EQ(before, 0);
  OutputView_MouseMoved(x, y + 150);  // below the staff: off every item
  ASSERT_EQ(g_ScoreHover.item, -1);
  EXPECT_EQ(paint().size(), plain.size());
  Gdi_SetCurrentContext(screen);
}

TEST_F(ScoreWindow, LettersSkipTheKeypadShortcuts) {
  struct Case {
    int keyCode;
    char16_t character;
    bool minimPressed;
  };
  OpenScore();
  // The numeric-keypad layout, whose cell under the keypad's 5 is the minim (code 3): pressed with
  // nothing selected, it stays lit for the next note.
  Shell_InstallHooks();
  g_ShellSettings.useGlyphanoteKeypad = false;
  Keypad_PaletteLoaded();
  // The keypad's 5 (key 87) presses it; a letter typed on that key is the score's, and so are
  // 'a' (key 0), 'Z' (key 6) and '5' on the main row (key 23), which no cell takes.
  for (const Case& c : {Case{0, u'a', false}, Case{6, u'Z', false}, Case{87, u'e', false},
                        Case{23, u'5', false}, Case{87, u'5', true}}) {
    g_PlacementMode = false;
    g_KeypadLitCodes[3] = 0;
    OutputView_KeyDown(c.keyCode, c.character);
    EXPECT_EQ(g_KeypadLitCodes[3] != 0, c.minimPressed) << c.keyCode;
  }
}

TEST_F(ScoreWindow, TheViewNeverShrinksBelowItsMinimum) {
  struct Case {
    ViewSize minimum, superview, frame;
  };
  const Case cases[] = {
      {{800, 1100}, {600, 500}, {800, 1100}},
      {{300, 200}, {600, 500}, {600, 500}},
      {{800, 200}, {600, 500}, {800, 500}},
  };
  for (const Case& c : cases) EXPECT_EQ(OutputView_FrameSize(c.minimum, c.superview), c.frame);
}

}  // namespace

namespace {

TEST(PageImageView, TheRightButtonClicksAsTheLeftOne) {
  struct Case {
    bool doubleClick, option;
    int32_t buttons;
  };
  for (const Case& c :
       {Case{true, true, 1}, Case{true, false, 4}, Case{false, true, 256}, Case{false, false, 1024}})
    EXPECT_EQ(PageImageClickButtons(c.doubleClick, c.option), c.buttons) << c.doubleClick << c.option;
}

// Whether the pane's drawing holds a text line with `text`.
bool DrawsText(const std::string& text) {
  host::draw::RecordingContext recording;
  host::draw::Context* previous = Gdi_GetCurrentContext();
  Gdi_SetCurrentContext(&recording);
  OutputImageView_Draw(400, 120);
  Gdi_SetCurrentContext(previous);
  for (const std::string& call : recording.calls)
    if (call.rfind("text", 0) == 0 && call.find(text) != std::string::npos) return true;
  return false;
}

TEST(PageImageView, APageWithoutImageSaysSoWhileTheScoreHasPages) {
  melo_test::ResetEngine();
  EXPECT_FALSE(DrawsText("no page image"));  // no score
  g_ScorePageCount = 2;
  EXPECT_TRUE(DrawsText("no page image"));
  melo_test::ResetEngine();
}

TEST(FloatingToolPanel, ClickingItLeavesTheDocumentWindowKey) {
  melo_test::ResetEngine();
  const HWND document = Window_Create(WindowSpec{});
  WindowSpec panelSpec;
  panelSpec.toolPanel = true;
  const HWND panel = Window_Create(panelSpec);
  Window_MakeKey(document);
  Window_MakeKey(panel);
  EXPECT_EQ(Window_KeyWindow(), document);
  EXPECT_EQ(Window_OrderIndex(panel), 0);  // in front all the same
  melo_test::ResetEngine();
}

}  // namespace
