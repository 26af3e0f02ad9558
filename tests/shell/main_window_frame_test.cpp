// The main window's frame: the layout of the sidebar, the document windows and the seven
// scrollers over the content area; which scrollers and document window are shown; the three
// toolbars' item lists, their enabling and the actions they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/time_sig_dialog.h"
#include "dialogs/transpose_dialog.h"
#include "editing/editing_globals.h"
#include "host/host_globals.h"
#include "host/platform_calls.h"
#include "host/ui.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_zoom_state.h"
#include "shell/hooks_install.h"
#include "shell/main_menu.h"
#include "shell/main_window.h"
#include "shell/main_window_dump.h"
#include "shell/main_window_fixture.h"
#include "shell/main_window_layout.h"
#include "shell/start_up.h"
#include "shell/toolbars.h"
#include "shell/window_menu.h"
#include "song/song_globals.h"
#include "song/track_table.h"

void PrintTo(const FrameRect& r, std::ostream* out) {
  *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

FrameRect ScrollerFrame(const MainLayout& layout, MainScroller scroller) {
  return layout.scrollers[static_cast<std::size_t>(scroller)];
}

// ---- Layout ---------------------------------------------------------------------------------

struct LayoutCase {
  const char* what;
  MainLayoutInput input;
  FrameRect sidebar, splitView, document, timeScroller, performance, scorePreview, outputVertical;
};

// s = 15. The document area is the content less the sidebar and the two scroller strips; the
// performance scroller starts below the waveform window's toolbar (34) and is as high as its
// pane; the score-preview scroller covers the preview pane and the status bar (18).
const LayoutCase kLayoutCases[] = {
    {"the smallest window, sidebar at its start width",
     {960, 663, 320, true},
     {0, 0, 320, 663},
     {0, 0, 317, 663},
     {320, 0, 625, 648},
     {320, 648, 625, 15},
     {945, 34, 15, 398},  // 648 - 34 - 18 = 596 for the panes: performance 398, preview 198
     {945, 432, 15, 216},
     {945, 0, 15, 648}},
    {"the sidebar collapsed: the document area starts 4 points in, the split view is 1 wide",
     {960, 663, 4, true},
     {0, 0, 4, 663},
     {0, 0, 1, 663},
     {4, 0, 941, 648},
     {4, 648, 941, 15},
     {945, 34, 15, 398},
     {945, 432, 15, 216},
     {945, 0, 15, 648}},
    {"a larger window with the waveform toolbar hidden",
     {1400, 915, 260, false},
     {0, 0, 260, 915},
     {0, 0, 257, 915},
     {260, 0, 1125, 900},
     {260, 900, 1125, 15},
     {1385, 0, 15, 588},  // 900 - 18 = 882: preview 294, performance 588
     {1385, 588, 15, 312},
     {1385, 0, 15, 900}},
    {"a sidebar wider than the window leaves nothing negative",
     {300, 10, 320, true},
     {0, 0, 300, 10},
     {0, 0, 297, 10},
     {300, 0, 0, 0},
     {300, 0, 0, 10},
     {285, 0, 15, 0},
     {285, 0, 15, 0},
     {285, 0, 15, 0}},
};

TEST(MainWindowLayout, ChildWindowsAndScrollersFollowTheContentAndTheSidebar) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.what);
    const MainLayout l = MainWindow_ComputeLayout(c.input);
    EXPECT_EQ(l.sidebar, c.sidebar);
    EXPECT_EQ(l.sidebarSplitView, c.splitView);
    EXPECT_EQ(l.document, c.document);
    // The two time scrollers (and the scanned page's) share the bottom strip.
    EXPECT_EQ(ScrollerFrame(l, MainScroller::Waveview), c.timeScroller);
    EXPECT_EQ(ScrollerFrame(l, MainScroller::OutputHorizontal), c.timeScroller);
    EXPECT_EQ(ScrollerFrame(l, MainScroller::Performance), c.performance);
    EXPECT_EQ(ScrollerFrame(l, MainScroller::ScorePreview), c.scorePreview);
    EXPECT_EQ(ScrollerFrame(l, MainScroller::OutputVertical), c.outputVertical);
    // The waveform window's parts fill its frame exactly.
    EXPECT_EQ(l.panes.toolbar + l.panes.performance + l.panes.scorePreview + l.panes.statusBar,
              c.document.height);
  }
}

TEST(MainWindowLayout, EachDocumentWindowShowsOnlyItsOwnScrollers) {
  using S = MainScroller;
  const struct {
    MainChildWindow shown;
    std::vector<S> scrollers;
  } cases[] = {
      {MainChildWindow::None, {}},
      {MainChildWindow::Sidebar, {}},
      {MainChildWindow::Score, {S::OutputVertical, S::OutputHorizontal}},
      {MainChildWindow::Waveview, {S::Performance, S::ScorePreview, S::Waveview}},
  };
  for (const auto& c : cases) {
    std::array<bool, kMainScrollerCount> expected{};
    for (S s : c.scrollers) expected[static_cast<std::size_t>(s)] = true;
    EXPECT_EQ(MainWindow_ShownScrollers(c.shown), expected) << static_cast<int>(c.shown);
  }
  // The scanned page's two are never shown but have their actions.
  EXPECT_STREQ(MainScroller_Action(S::ScannedVertical), "scannedVScroll:");
  EXPECT_STREQ(MainScroller_Outlet(S::Waveview), "waveviewScroller");
}

// ---- The main window ------------------------------------------------------------------------

TEST_F(MainWindow, OpeningADocumentShowsItsWindowAndScrollersAndHidesTheOther) {
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  // At the smallest size, with nothing shown: the main window takes the keys.
  EXPECT_EQ(Window_Find(window)->width, kMainWindowMinWidth);
  EXPECT_EQ(Window_Find(window)->height, kMainWindowMinHeight);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::None);
  EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(MainChildWindow::None));
  EXPECT_TRUE(QMMainWindow_CanBecomeKeyWindow());

  Shell_MainWindowShowDocumentIn(MELO_SOURCE_DIR "/examples/little-score.opt", "score",
                                 MainChildWindow::Score);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Score);
  EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(MainChildWindow::Score));
  EXPECT_FALSE(QMMainWindow_CanBecomeKeyWindow());
  EXPECT_EQ(Shell_MainWindowColumns(), 0);  // a score has no envelope

  // The tune's track: with a track the waveform window shows its score-preview pane too.
  ASSERT_EQ(TLAddTrack(0, 1, 1, 1, 0, 0, -1), 0u);
  Shell_MainWindowShowDocumentIn(MELO_SOURCE_DIR "/examples/little-tune.wav", "tune",
                                 MainChildWindow::Waveview);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::Waveview);
  EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(MainChildWindow::Waveview));
  const std::string dump = Shell_DumpMainWindow();
  EXPECT_NE(dump.find("score: 320,0 625x648 hidden\nwaveview: 320,0 625x648 shown\n"
                      "scroller performanceScroller: 945,34 15x398\n"
                      "scroller scorePreviewScroller: 945,432 15x216\n"
                      "scroller waveviewScroller: 320,648 625x15\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("toolbar waveview: setTimeSig transcribeAndEdit(off) createScore"), std::string::npos)
      << dump;
}

TEST_F(MainWindow, ResizingAndTheSidebarWidthLayTheChildrenOutAgain) {
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  MainWindow_OrderFront(MainChildWindow::Waveview);
  const EngineWindow* record = Window_Find(window);
  Window_SetFrame(window, record->left, record->top, 1200, 822);  // content 1200 x 800
  MainWindow_AdjustChildrenToFit();
  EXPECT_EQ(MainWindow_Layout().document, (FrameRect{320, 0, 865, 785}));
  EXPECT_EQ(ScrollerFrame(MainWindow_Layout(), MainScroller::Waveview), (FrameRect{320, 785, 865, 15}));

  // View > Show Sidebar closes the sidebar to its collapsed width, then opens it to its opened
  // width; the document area follows each time.
  ASSERT_TRUE(Shell_PerformMenuAction("menuViewShowSidebar:"));
  EXPECT_EQ(SidebarWidth, kSidebarCollapsedWidth);
  EXPECT_EQ(MainWindow_Layout().document.x, 4);
  EXPECT_EQ(MainWindow_Layout().sidebarSplitView.width, 1);
  ASSERT_TRUE(Shell_PerformMenuAction("menuViewShowSidebar:"));
  EXPECT_EQ(SidebarWidth, kSidebarOpenedWidth);
  EXPECT_EQ(MainWindow_Layout().document.x, kSidebarOpenedWidth);
  // The engine's hook reaches the same layout.
  Shell_InstallHooks();
  SidebarWidth = kSidebarCollapsedWidth;
  g_Hooks.toggleViewPagesPane();
  EXPECT_EQ(MainWindow_Layout().document.x, 4);
  // Ordering the other document window front swaps them; ordering none hides both and their
  // scrollers.
  MainWindow_OrderFront(MainChildWindow::Score);
  EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(MainChildWindow::Score));
  MainWindow_OrderFront(MainChildWindow::None);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::None);
  EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(MainChildWindow::None));
}

TEST_F(MainWindow, ClosingIsRefusedWhileTheUserKeepsUnsavedAudio) {
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Main, "createTrack"));
  g_TLProjectSaved = 0;
  const host::ui::CloseRequestHandler mayClose = host::ui::WindowCloseRequestHandler();
  ASSERT_NE(mayClose, nullptr);
  host::ui::Headless_QueueAnswerByTitle(u"Cancel");
  EXPECT_FALSE(mayClose(window));
  ASSERT_EQ(host::ui::Headless_Alerts().size(), 1u);  // the question was asked
  host::ui::Headless_QueueAnswerByTitle(u"No");
  EXPECT_TRUE(mayClose(window));
  EXPECT_TRUE(mayClose(window + 1)) << "other windows are not the main window's to refuse";
}

// What the desktop tells the program reaches the main window and the shell: coming back from the
// Dock shows the shown document window's scrollers again (a window laid out while iconified may
// have lost them), and the program's activation reaches the Window menu's flag.
TEST_F(MainWindow, DeminiaturizingAndActivationFromTheDesktop) {
  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  Shell_InstallHooks();
  for (const MainChildWindow shown :
       {MainChildWindow::Score, MainChildWindow::Waveview, MainChildWindow::None}) {
    MainWindow_OrderFront(shown);
    MainWindow_ShowScrollbarsForWindowController(MainChildWindow::None);
    host::g_PlatformCalls.windowDeminiaturized(window);
    EXPECT_EQ(MainWindow_ShownDocumentWindow(), shown);
    EXPECT_EQ(MainWindow_ScrollersShown(), MainWindow_ShownScrollers(shown));
  }
  host::g_PlatformCalls.applicationActiveChanged(false);
  EXPECT_EQ(ApplicationActiveFlag, 0);
  host::g_PlatformCalls.applicationActiveChanged(true);
  EXPECT_EQ(ApplicationActiveFlag, 1);
}

// Keys pressed as a person presses them: a menu key equivalent runs its item only while the item
// is enabled; other keys reach the window; View > Enter Full Screen goes to the main window.
TEST_F(MainWindow, KeysRunTheirMenuItemsAndFullScreenGoesToTheMainWindow) {
  struct Case {
    const char* text;
    bool parsed;
    const char* key;
    bool control, shift, alt;
  };
  const std::vector<Case> cases = {
      {"ctrl+k", true, "k", true, false, false},
      {"Ctrl+Shift+s", true, "s", true, true, false},
      {"alt+comma", true, "comma", false, false, true},
      {"F11", true, "F11", false, false, false},
      {"ctrl+", false, "", false, false, false},
      {"super+a", false, "", false, false, false},
      {"", false, "", false, false, false},
  };
  for (const Case& c : cases) {
    host::ui::KeyChord chord;
    EXPECT_EQ(host::ui::ParseKeyChord(c.text, &chord), c.parsed) << c.text;
    if (!c.parsed) continue;
    EXPECT_EQ(chord.key, c.key) << c.text;
    EXPECT_EQ(std::vector<bool>({chord.control, chord.shift, chord.alt}),
              std::vector<bool>({c.control, c.shift, c.alt}))
        << c.text;
  }

  const HWND window = Shell_OpenMainWindow();
  ASSERT_NE(window, 0);
  File_InitFolderPaths();  // the resources beside the test program
  ASSERT_TRUE(Shell_InstallMainMenu());
  host::ui::Backend& backend = host::ui::CurrentBackend();
  host::ui::KeyChord chord;
  ASSERT_TRUE(host::ui::ParseKeyChord("ctrl+k", &chord));
  // File > Create Score needs notes: without a song it is disabled and the key does nothing.
  EXPECT_EQ(backend.PressKeys(window, chord), host::ui::KeyPressResult::DisabledMenuItem);
  EXPECT_EQ(MainWindow_ShownDocumentWindow(), MainChildWindow::None);
  ASSERT_TRUE(host::ui::ParseKeyChord("a", &chord));
  EXPECT_EQ(backend.PressKeys(window, chord), host::ui::KeyPressResult::Key);
  ASSERT_TRUE(host::ui::ParseKeyChord("nosuchkey", &chord));
  EXPECT_EQ(backend.PressKeys(window, chord), host::ui::KeyPressResult::Unknown);

  ASSERT_TRUE(host::ui::ParseKeyChord("F11", &chord));
  EXPECT_EQ(backend.PressKeys(window, chord), host::ui::KeyPressResult::MenuItem);
  const std::vector<host::ui::WindowCommandRecord> commands = host::ui::Headless_WindowCommands();
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].window, window);
  EXPECT_EQ(commands[0].command, host::ui::WindowCommand::FullScreen);
}

// ---- Toolbars -------------------------------------------------------------------------------

TEST(Toolbars, EachToolbarOffersExactlyItsItemsInOrder) {
  const std::string space(kFlexibleSpaceItem);
  EXPECT_EQ(ToolbarAllowedItemIdentifiers(ToolbarWindow::Main),
            (std::vector<std::string>{"open", "vl1", "recordTrack", "createTrack", space, "preferences",
                                      "help", "vl2", "web"}));
  EXPECT_EQ(ToolbarAllowedItemIdentifiers(ToolbarWindow::Score),
            (std::vector<std::string>{"pagePicker", "vl1", "zoomToFit", "zoomTo100", "zoomTo200", "vl2",
                                      "saveScore", "saveMusicXML", "sendToVelmorin", "printScore", "vl3",
                                      "transpose"}));
  EXPECT_EQ(ToolbarAllowedItemIdentifiers(ToolbarWindow::Waveview),
            (std::vector<std::string>{"setTimeSig", "transcribeAndEdit", "createScore", "vl1", "zoom50",
                                      "zoom100", "zoom200", "vl2", "save", "saveMusicXML", "sendToVelmorin",
                                      "vl3", "transpose"}));
}

TEST_F(MainWindow, WithoutTheNotationApplicationTheDocumentToolbarsStartWithoutSending) {
  // The test home configures no external notation application. The main toolbar starts without
  // the maker's web page, which answers nowhere.
  EXPECT_EQ(ToolbarDefaultItemIdentifiers(ToolbarWindow::Main),
            (std::vector<std::string>{"open", "vl1", "recordTrack", "createTrack",
                                      std::string(kFlexibleSpaceItem), "preferences", "help"}));
  for (ToolbarWindow window : {ToolbarWindow::Score, ToolbarWindow::Waveview}) {
    std::vector<std::string> expected = ToolbarItemIdentifiers(window);
    std::erase(expected, "sendToVelmorin");
    EXPECT_EQ(ToolbarDefaultItemIdentifiers(window), expected);
  }
}

TEST_F(MainWindow, ItemsSendTheirOwnActionsAndTheirRulesEnableThem) {
  const struct {
    ToolbarWindow window;
    const char* item;
    const char* action;
    bool enabled;
  } cases[] = {
      {ToolbarWindow::Main, "open", "fileOpen:", true},
      {ToolbarWindow::Main, "recordTrack", "recordNewTrack:", true},
      {ToolbarWindow::Main, "createTrack", "createNewTrack:", true},
      {ToolbarWindow::Main, "web", "helpQuillmereWebsite:", true},
      {ToolbarWindow::Main, "vl1", "", false},
      {ToolbarWindow::Score, "saveMusicXML", "outputFileSaveMusicXML:", true},
      {ToolbarWindow::Score, "zoomToFit", "outputZoomToFit:", true},
      {ToolbarWindow::Score, "transpose", "outputTranspose:", true},
      {ToolbarWindow::Score, "pagePicker", "outputPrevPage:", false},  // the group: its steps act
      {ToolbarWindow::Waveview, "saveMusicXML", "waveviewSaveMusicXML:", true},
      {ToolbarWindow::Waveview, "transpose", "waveviewTranspose:", true},
      {ToolbarWindow::Waveview, "zoom100", "waveviewZoom100:", true},
      {ToolbarWindow::Waveview, "setTimeSig", "waveviewSetTimeSig:", true},
      {ToolbarWindow::Waveview, "transcribeAndEdit", "waveviewTranscribe:", false},  // no capture track
      {ToolbarWindow::Waveview, "createTrack", "", false},                           // another toolbar's item
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(QMToolbarActions_ActionOf(c.window, c.item), c.action);
    EXPECT_EQ(QMToolbarActions_Enabled(c.window, c.item), c.enabled);
  }
  EXPECT_FALSE(QMToolbarActions_Perform(ToolbarWindow::Main, "vl1"));  // a separator runs nothing
}

// The zoom items set the zoom and the score's fit flag; the sheets open for the window whose
// toolbar holds the item, the tracks' transpose asking for the arrow pointer afterwards.
TEST_F(MainWindow, ZoomAndSheetItemsReachTheirOwners) {
  const struct {
    const char* item;
    double zoom;
  } waveZooms[] = {{"zoom50", 2.0}, {"zoom200", 8.0}, {"zoom100", 4.0}};
  for (const auto& z : waveZooms) {
    ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Waveview, z.item)) << z.item;
    EXPECT_DOUBLE_EQ(g_WaveviewZoom, z.zoom) << z.item;
  }
  ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Score, "zoomToFit"));
  EXPECT_TRUE(g_ScoreZoom.zoomToFit);
  ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Score, "zoomTo200"));
  EXPECT_FALSE(g_ScoreZoom.zoomToFit);

  const struct {
    ToolbarWindow window;
    const char* item;
    const char* dialog;
    int32_t* mode;
    int32_t modeAfter;
    uint8_t pointerReset;
  } sheets[] = {
      {ToolbarWindow::Waveview, "transpose", "TransposeDialog", &TransposeTrackMode, 1, 1},
      {ToolbarWindow::Score, "transpose", "TransposeDialog", &TransposeTrackMode, 0, 0},
      // The time signature sheet clears its tracks mark when it closes.
      {ToolbarWindow::Waveview, "setTimeSig", "TimeSigDialog", &TimeSigForTracksFlag, 0, 0},
  };
  for (const auto& c : sheets) {
    SCOPED_TRACE(c.item);
    *c.mode = 1 - c.modeAfter;
    g_WaveviewPointerResetRequested = 0;
    const std::size_t runs = host::ui::Headless_Dialogs().size();
    ASSERT_TRUE(QMToolbarActions_Perform(c.window, c.item));
    ASSERT_EQ(host::ui::Headless_Dialogs().size(), runs + 1);
    EXPECT_EQ(host::ui::Headless_Dialogs().back().form.name, c.dialog);
    EXPECT_EQ(*c.mode, c.modeAfter);
    EXPECT_EQ(g_WaveviewPointerResetRequested, c.pointerReset);
  }
}

TEST_F(MainWindow, NewTrackGoesAfterTheCurrentOneAndTranscribeFollowsTheTracksFlag) {
  const struct {
    unsigned count;
    int current;
    unsigned position;
  } positions[] = {{0, -1, 0}, {0, 0, 0}, {3, 1, 2}, {3, 2, 3}};
  for (const auto& p : positions) EXPECT_EQ(ToolbarNewTrackPosition(p.count, p.current), p.position);

  ASSERT_TRUE(QMToolbarActions_Perform(ToolbarWindow::Main, "createTrack"));
  ASSERT_EQ(g_TLTrackCount, 1u);
  EXPECT_EQ(g_TLCurrentTrack, 0);
  EXPECT_FALSE(QMToolbarActions_Validate(ToolbarWindow::Waveview, "transcribeAndEdit"));
  g_TLTracks[0].flags = 0x80;
  EXPECT_TRUE(QMToolbarActions_Validate(ToolbarWindow::Waveview, "transcribeAndEdit"));
  g_TLTracks[0].flags = 0x7F;
  EXPECT_FALSE(QMToolbarActions_Validate(ToolbarWindow::Waveview, "transcribeAndEdit"));
}

TEST(Toolbars, FitZoomStaysWithinItsRange) {
  const struct {
    double fit, zoom;
  } cases[] = {{0.01, 0.1}, {0.1, 0.1}, {2.5, 2.5}, {8, 8}, {40, 8}, {-1, 0.1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ToolbarFitZoom(c.fit), c.zoom) << c.fit;
}

}  // namespace
