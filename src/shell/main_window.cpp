// The main window: its controller, its frame of child windows, scrollers and toolbars, and its
// view.
#include "shell/main_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/main_loop.h"
#include "host/sound_files.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/folders.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/input/keys.h"
#include "platform/messages/message_tables.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/tasks/null_events.h"
#include "platform/text/text.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/score_zoom.h"
#include "score/pages/score_page_switch.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "shell/app_delegate.h"
#include "shell/keypad_window.h"
#include "shell/output_window_controller.h"
#include "shell/score_view.h"
#include "shell/shell_globals.h"
#include "shell/shutdown.h"
#include "shell/sidebar.h"
#include "shell/waveview_keys.h"
#include "shell/waveview_mouse.h"
#include "shell/waveview_panes.h"
#include "shell/waveview_title.h"
#include "shell/waveview_window_controller.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "waveview/pane_view.h"
#include "waveview/view_control.h"
#include "waveview/waveview_state.h"
#include "waveview/waveview_window.h"

// One column of a sound's envelope: its smallest and largest sample.
struct Column {
  float low = 0;
  float high = 0;
};

namespace {

constexpr int kMaxColumns = 8192;
constexpr std::int64_t kFramesPerColumn = 256;
constexpr int kHeaderHeight = 28;

}  // namespace

// The main window's controller.
struct MainWindowController {
  HWND window = 0;
  bool eventTimer = false;  // the 0.2 s null-event timer was started
  int contentWidth = 0;     // the content area the layout was made for, pixels
  int contentHeight = 0;
  MainLayout layout;
  MainChildWindow shown = MainChildWindow::None;  // the document window shown
  std::array<bool, kMainScrollerCount> scrollersShown{};
  std::u16string recordToolbarButton = u"Record";
  std::string path;
  std::string summary;
  std::vector<Column> columns;
};

namespace {

MainWindowController g_Main;
ViewPagesWindowController g_ViewPages;

// The smallest and largest sample of each column of frames, over every channel.
std::vector<Column> ReadEnvelope(const std::string& path) {
  host::SoundFileReader reader;
  if (!reader.Open(path)) return {};
  const host::SoundFileInfo info = reader.Info();
  const std::int64_t perColumn =
      std::max<std::int64_t>(kFramesPerColumn, (info.frames + kMaxColumns - 1) / kMaxColumns);
  std::vector<Column> columns;
  std::vector<float> block(static_cast<std::size_t>(perColumn * info.channels));
  for (;;) {
    const std::int64_t got = reader.ReadFloat(block.data(), perColumn);
    if (got <= 0 || columns.size() >= static_cast<std::size_t>(kMaxColumns)) break;
    Column column;
    for (std::int64_t i = 0; i < got * info.channels; ++i) {
      column.low = std::min(column.low, block[static_cast<std::size_t>(i)]);
      column.high = std::max(column.high, block[static_cast<std::size_t>(i)]);
    }
    columns.push_back(column);
  }
  return columns;
}

void DrawText(int x, int y, const std::string& text) {
  const std::u16string wide = Str_Utf8ToUtf16(text);
  Font_DrawString(x, y, wide.c_str());
}

// Fills a rectangle of the content (y downwards); the drawing layer's y grows upwards.
void FillArea(const FrameRect& r, RGBColor colour) {
  Gdi_SetColour(colour);
  Gdi_FillRect(r.x, -(r.y + r.height), r.width, r.height, nullptr);
}

// The envelope of the sound in the performance pane, scrolled by the wave window's offset.
void DrawEnvelope(const FrameRect& pane) {
  const int middle = pane.y + pane.height / 2;
  const double amplitude = std::max(1, pane.height / 2 - 10);
  FillArea({pane.x, middle, pane.width, 1}, g_ColourDarkGrey);
  Gdi_SetColour(g_ColourDeepBlue);
  const auto scrollX = static_cast<std::int64_t>(g_WaveScrollX);
  for (std::size_t i = 0; i < g_Main.columns.size(); ++i) {
    const std::int64_t x = static_cast<std::int64_t>(i) * kEnvelopeColumnWidth - scrollX;
    if (x < -kEnvelopeColumnWidth || x > pane.width - kEnvelopeColumnWidth) continue;
    const Column& c = g_Main.columns[i];
    const int low = static_cast<int>(std::lround(c.low * amplitude));
    const int high = static_cast<int>(std::lround(c.high * amplitude));
    Gdi_FillRect(pane.x + static_cast<int>(x), low - middle, kEnvelopeColumnWidth - 1,
                 std::max(1, high - low), nullptr);
  }
}

// The waveform window's panes in the content (y down): the performance pane under the summary
// line, the score preview under it and the status bar; all empty unless the panes are shown.
struct PaneRects {
  FrameRect performance;
  FrameRect preview;
};

PaneRects WaveviewPaneRects() {
  if (g_Main.shown != MainChildWindow::Waveview || g_TLTrackCount == 0) return {};
  const MainLayout& l = g_Main.layout;
  const FrameRect& d = l.document;
  const int top = d.y + l.panes.toolbar + kHeaderHeight;
  const int performance = std::max(0, l.panes.performance - kHeaderHeight);
  return {{d.x, top, d.width, performance}, {d.x, top + performance, d.width, l.panes.scorePreview}};
}

// The pane under (x, y) of the content (section 1 or 2, else 0) and the point in its coordinates.
int PaneAt(int x, int y, int* paneX, int* paneY) {
  const PaneRects panes = WaveviewPaneRects();
  for (const auto& [section, r] : {std::pair{1, panes.performance}, std::pair{2, panes.preview}}) {
    if (!r.Contains(x, y)) continue;
    *paneX = x - r.x;
    *paneY = y - r.y;
    return section;
  }
  return 0;
}

}  // namespace

bool MainWindow_PanesMouseDown(const WimpMouseClickBlock& block) {
  int x = 0, y = 0;
  const int section = PaneAt(block.x, -block.y, &x, &y);
  if (section == 0) return false;
  const bool single = block.buttons == kClickSelectSingle || block.buttons == kClickAdjustSingle;
  const bool dragStart = block.buttons == kClickSelectDrag || block.buttons == kClickAdjustDrag;
  if ((single || dragStart) && WaveviewView_MouseDown(section, x, y, dragStart)) return true;
  // The track editor's press (selection, paste, drags), then the release's play decision.
  if (WaveviewMouseDown(section, x, y, WaveviewClickCode(block.buttons), block)) return true;
  if (single || block.buttons == kClickSelectDouble) WaveviewView_LeftPress(!single);
  return false;
}

namespace {

// Every null event while the main window is open: the pointer over the waveform window's panes
// highlights the strips' buttons and the controls drawn on them.
bool FollowWaveviewPointer(NullEventBlock* event, std::int64_t) {
  if (event == nullptr || static_cast<HWND>(event->window) != g_Main.window) return false;
  std::int32_t x = 0, y = 0;
  Mouse_GetPosition(&x, &y);
  MainWindow_PointerAt(x, y);
  return false;  // the sidebar follows the pointer too
}

}  // namespace

void MainWindow_Wheel(HWND window, int x, int y, double deltaY) {
  int paneX = 0, paneY = 0;
  const int section = window == g_Main.window ? PaneAt(x, y, &paneX, &paneY) : 0;
  if (section == 0) {
    Sidebar_Wheel(window, x, y, deltaY);
    return;
  }
  // The pane records the pointer in its own coordinates, where the zoom's anchor is read; the
  // main window's record is put back after.
  std::int32_t x0 = 0, y0 = 0;
  Mouse_GetPosition(&x0, &y0);
  Mouse_StorePosition(static_cast<std::int16_t>(paneY), static_cast<std::int16_t>(paneX));
  WaveviewView_ScrollWheel(section, 0, deltaY * 3, Key_IsPressed(kKeyCommand, false),
                           Key_IsPressed(kKeyOption, false));
  Mouse_StorePosition(static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x0));
}

namespace {

// The content: the sidebar's area, the document window shown (below its toolbar's place: the
// summary line, then for the waveform window its panes with the envelope in the performance
// pane). The scroller strips keep the background. Without a document a line says what can be
// dropped.
void DrawMainWindow(int, int) {
  const MainLayout& l = g_Main.layout;
  FillArea({0, 0, g_Main.contentWidth, g_Main.contentHeight}, Gdi_RGB(236, 236, 236));
  FillArea(l.sidebar, Gdi_RGB(226, 230, 236));
  Sidebar_Paint();
  FillArea({l.sidebarSplitView.x + l.sidebarSplitView.width, 0, kSidebarResizeEdge, l.sidebar.height},
           Gdi_RGB(190, 194, 200));
  const FrameRect& d = l.document;
  // A document window's toolbar sits at the top of its area; with none shown there is none.
  const int top = d.y + (g_Main.shown == MainChildWindow::None ? 0 : l.panes.toolbar);
  FillArea({d.x, top, d.width, d.height - (top - d.y)}, Gdi_RGB(250, 250, 246));
  Gdi_SetColour(g_ColourNearBlack);
  Font_SelectUIFont(1);
  if (g_Main.shown == MainChildWindow::Score && OutputWindow_IsShown()) {
    // The score window's view, painted at its place.
    int x = 0, y = 0, width = 0, height = 0;
    OutputWindow_Area(&x, &y, &width, &height);
    Shell_PaintChildArea(x, y, width, height, [width, height] { OutputView_Draw(width, height); });
    return;
  }
  if (g_Main.shown == MainChildWindow::None) {
    DrawText(d.x + 10, top + 19, "Melograver");
    Font_SelectUIFont(0);
    DrawText(d.x + 10, top + 60, "Drop an audio file, a MIDI file, a project or a score here to open it.");
    return;
  }
  if (g_Main.shown == MainChildWindow::Waveview && g_TLTrackCount > 0) {
    // The song's tracks: the waveform window's panes, painted by the engine under the summary.
    const WaveviewPanes& p = l.panes;
    Shell_PaintWaveviewPanes(d.x, top + kHeaderHeight, d.width, std::max(0, p.performance - kHeaderHeight),
                             p.scorePreview);
  }
  FillArea({d.x, top, d.width, kHeaderHeight}, g_ColourPaleBlue);
  Gdi_SetColour(g_ColourNearBlack);
  Font_SelectUIFont(1);
  // Over the engine's panes only the summary's first line: its header is one line high.
  const bool panes = g_Main.shown == MainChildWindow::Waveview && g_TLTrackCount > 0;
  DrawText(d.x + 10, top + 19, panes ? g_Main.summary.substr(0, g_Main.summary.find('\n')) : g_Main.summary);
  if (g_Main.shown != MainChildWindow::Waveview || panes) return;
  const WaveviewPanes& p = l.panes;
  DrawEnvelope({d.x, top + kHeaderHeight, d.width, std::max(0, p.performance - kHeaderHeight)});
  FillArea({d.x, top + p.performance, d.width, 1}, g_ColourDarkGrey);
  FillArea({d.x, top + p.performance + p.scorePreview, d.width, p.statusBar}, Gdi_RGB(220, 222, 226));
}

}  // namespace

void MainWindow_PointerAt(int x, int y) {
  int paneX = 0, paneY = 0;
  const int section = PaneAt(x, y, &paneX, &paneY);
  WaveviewView_PointerMoved(section, paneX, paneY);
}

void ResetWindowHandles() {
  Window_SetSlotsToStart();
  Vel_Init();
}

namespace {

// The frame's names of the child windows' parts (the interface files' widget names).
const char* ChildName(MainChildWindow window) {
  switch (window) {
    case MainChildWindow::Sidebar:
      return "sidebar";
    case MainChildWindow::Score:
      return "score";
    case MainChildWindow::Waveview:
      return "waveview";
    case MainChildWindow::None:
      break;
  }
  return "none";
}

host::ui::FrameArea Area(const std::string& name, const FrameRect& r, bool shown) {
  return {name, r.x, r.y, r.width, r.height, shown};
}

host::ui::FrameToolbar Toolbar(const std::string& name, ToolbarWindow window) {
  host::ui::FrameToolbar toolbar{name, {}};
  const std::vector<std::string> shown = ToolbarDefaultItemIdentifiers(window);
  for (const std::string& item : ToolbarAllowedItemIdentifiers(window)) {
    const bool isShown = std::find(shown.begin(), shown.end(), item) != shown.end();
    const std::string label = item == "recordTrack"  ? Str_Utf16ToUtf8(g_Main.recordToolbarButton)
                              : item == "pagePicker" ? OutputWindow_PagePickerLabel()
                                                     : "";
    toolbar.items.push_back({item, isShown, QMToolbarActions_Enabled(window, item), label});
  }
  return toolbar;
}

// What the backend places: the child windows' parts, the scrollers and the toolbars (each
// toolbar validated: `QMToolbar` `validateVisibleItems`).
host::ui::FrameLayout FrameForBackend() {
  const MainLayout& l = g_Main.layout;
  const bool score = g_Main.shown == MainChildWindow::Score;
  const bool wave = g_Main.shown == MainChildWindow::Waveview;
  host::ui::FrameLayout frame;
  // The sidebar's lists are painted with the window's content (Sidebar_Paint) and take its clicks:
  // the interface file's split view stays hidden over them.
  frame.areas.push_back(Area("sidebar", l.sidebarSplitView, false));
  frame.areas.push_back(
      Area("score", {l.document.x, l.document.y, l.document.width, l.panes.toolbar}, score));
  frame.areas.push_back(
      Area("waveview", {l.document.x, l.document.y, l.document.width, l.panes.toolbar}, wave));
  for (int i = 0; i < kMainScrollerCount; ++i) {
    frame.areas.push_back(
        Area(MainScroller_Outlet(static_cast<MainScroller>(i)), l.scrollers[i], g_Main.scrollersShown[i]));
  }
  // The sidebar's own scrollers, beside its lists while the sidebar is open.
  const SidebarLists lists = Sidebar_Lists();
  frame.areas.push_back(Area(kSidebarUpperScroller, lists.upperScroller, lists.upper.width > 0));
  frame.areas.push_back(Area(kSidebarLowerScroller, lists.lowerScroller, lists.upper.width > 0));
  frame.toolbars.push_back(Toolbar("toolbar", ToolbarWindow::Main));
  frame.toolbars.push_back(Toolbar("score", ToolbarWindow::Score));
  frame.toolbars.push_back(Toolbar("waveview", ToolbarWindow::Waveview));
  return frame;
}

void OnContentResized(std::intptr_t window, int width, int height) {
  if (static_cast<HWND>(window) == g_Main.window) MainWindow_ContentResized(width, height);
}

bool MayClose(std::intptr_t window) {
  if (static_cast<HWND>(window) == g_KeypadWindow) return Keypad_WindowShouldClose();
  return static_cast<HWND>(window) != g_Main.window || MainWindow_WindowShouldClose();
}

void OnToolbarItem(std::intptr_t window, const std::string& toolbar, const std::string& identifier) {
  if (static_cast<HWND>(window) == g_Main.window) MainWindow_ToolbarItemPressed(toolbar, identifier);
}

std::string RectText(const FrameRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

std::string ToolbarText(const char* name, ToolbarWindow window) {
  std::string text = std::string("toolbar ") + name + ":";
  for (const std::string& item : ToolbarDefaultItemIdentifiers(window)) {
    text += " " + (item == kFlexibleSpaceItem ? std::string("space") : item);
    if (!ToolbarItemIsSeparator(item) && !QMToolbarActions_Enabled(window, item)) text += "(off)";
  }
  return text + "\n";
}

}  // namespace

HWND Shell_OpenMainWindow() {
  if (Window_Find(g_Main.window) != nullptr) return g_Main.window;
  Cursor_LoadAll();
  // `awakeFromNib`: the 0.2 s timer that runs the null-event handlers.
  NullEvents_StartTimer();
  g_Main.eventTimer = true;
  // `windowDidLoad`: the window at its smallest size, shown; its title from "WT_QTL_D".
  TCHAR title[256];
  Msg_Lookup(0, "WT_QTL_D", title, 256);
  WindowSpec spec;
  spec.nib = "TLMainWindow";
  spec.title = title;
  spec.left = 40;
  spec.top = 40;
  spec.width = kMainWindowMinWidth;
  spec.height = kMainWindowMinHeight;
  spec.draw = DrawMainWindow;
  spec.controller.windowWillClose = [] {
    Sidebar_StopHoverTracking();
    Sidebar_SetRelayout(nullptr);
    Event_DeregisterHandler(kNullEventKind, g_Main.window, kNullEventWildcardIcon, FollowWaveviewPointer);
    // Its child window goes with it.
    if (Window_IsReal(g_OutputWindow)) Window_Close(g_OutputWindow);
    Window_ActivateNext(g_WaveWindow);
    SetWaveWindow(kPseudoWaveWindow);
    Waveview_SetWindow(0);
    SetViewPagesWindow(0);
    g_Main.window = 0;
    g_Main.shown = MainChildWindow::None;
    g_AppDelegate.mainWindowController = nullptr;
    g_AppDelegate.viewPagesWindowController = nullptr;
    host::ui::SetFrameHandlers(nullptr, nullptr);
    host::ui::SetCloseRequestHandler(nullptr);
    OutputWindow_SetParent({});
    host::MainLoop_Quit();  // closing the main window ends the program
  };
  // `windowDidDeminiaturize:`: the shown document window is made key again, the score window
  // before the waveform window; only one of them.
  spec.controller.windowDidDeminiaturize = [] {
    if (g_Main.shown == MainChildWindow::Score || g_Main.shown == MainChildWindow::Waveview)
      MainWindow_OrderFront(g_Main.shown);
  };
  // The keys that no child window takes are the waveform window's while it is shown.
  spec.controller.viewKeyDown = [](int keyCode, char16_t character) {
    if (g_Main.shown == MainChildWindow::Waveview) WaveviewKeyDown(keyCode, character);
  };
  g_Main.window = Window_Create(spec);
  if (g_Main.window == 0) return 0;
  OutputWindow_SetParent(
      {MainWindow_OrderFront, MainWindow_ShownDocumentWindow, MainWindow_AdjustChildrenToFit});
  g_AppDelegate.mainWindowController = &g_Main;
  const EngineWindow* record = Window_Find(g_Main.window);
  g_Main.contentWidth = record->width;
  g_Main.contentHeight = record->height - record->titleBar;
  // The sidebar is a part of the main window's content: it has the main window's handle.
  g_ViewPages.window = g_Main.window;
  g_AppDelegate.viewPagesWindowController = &g_ViewPages;
  SetViewPagesWindow(g_Main.window);
  SetWaveWindow(g_Main.window);
  Sidebar_SetRelayout(MainWindow_AdjustChildrenToFit);
  Sidebar_StartHoverTracking();
  Event_RegisterHandler(kNullEventKind, g_Main.window, kNullEventWildcardIcon, FollowWaveviewPointer);
  host::ui::SetFrameHandlers(OnContentResized, OnToolbarItem);
  host::ui::SetCloseRequestHandler(MayClose);
  MainWindow_ShowScrollbarsForWindowController(MainChildWindow::None);  // also lays out
  Window_SetPosition(g_Main.window, 1, 0, 0, 0, 0, kWindowKeepPosition | kWindowKeepSize);
  Wimp_SetExtent(g_Main.window, 0, 0, 0, 0);
  return g_Main.window;
}

void Shell_CloseMainWindow() {
  if (Window_Find(g_Main.window) == nullptr) return;
  Window_Close(g_Main.window);
}

void Shell_MainWindowShowDocument(const std::string& path, const std::string& summary) {
  Shell_MainWindowShowDocumentIn(path, summary, MainChildWindow::Waveview);
}

void Shell_MainWindowShowDocumentIn(const std::string& path, const std::string& summary,
                                    MainChildWindow shown) {
  g_Main.path = path;
  g_Main.summary = summary;
  g_Main.columns = shown == MainChildWindow::Waveview ? ReadEnvelope(path) : std::vector<Column>{};
  SetWaveScrollX(0);
  if (Window_Find(g_Main.window) == nullptr) return;
  Window_SetTitle(g_Main.window,
                  Str_Utf8ToUtf16("Melograver - " + path.substr(path.find_last_of('/') + 1)).c_str());
  Wimp_SetExtent(g_Main.window, 0, 0, static_cast<std::int64_t>(g_Main.columns.size()) * kEnvelopeColumnWidth,
                 0);
  MainWindow_OrderFront(shown);
  Waveview_SetWindow(shown == MainChildWindow::Waveview ? g_Main.window : 0);
  if (shown == MainChildWindow::Waveview) {
    WaveviewWindowController_WindowDidLoad();
    ShowScorePreviewPane();
    UpdateWaveviewTitle();
  }
  Window_Invalidate(g_Main.window);
}

const std::string& MainWindow_DocumentPath() { return g_Main.path; }

void MainWindow_SetDocumentTitle(const std::u16string& title) {
  if (Window_Find(g_Main.window) == nullptr || g_Main.shown != MainChildWindow::Waveview) return;
  Window_SetTitle(g_Main.window, (u"Melograver - " + title).c_str());
}

void UpdateWaveviewTitle() {
  if (g_TLMidiDriverMode != 0) return;
  // The song's project names the document; a song not saved yet goes by the file it came from.
  const std::u16string path =
      g_TLProjectPath[0] != 0 ? std::u16string(g_TLProjectPath) : Str_Utf8ToUtf16(MainWindow_DocumentPath());
  MainWindow_SetDocumentTitle(
      FormatWaveviewTitle(path.c_str(), g_WaveviewZoom, g_TLProjectSaved != 0, nullptr));
}

int Shell_MainWindowColumns() { return static_cast<int>(g_Main.columns.size()); }

void MainWindow_AdjustChildrenToFit() {
  // Headless, the window's record is its frame; a windowed backend reports its content area.
  if (const EngineWindow* record = Window_Find(g_Main.window); record != nullptr && host::ui::IsHeadless()) {
    g_Main.contentWidth = record->width;
    g_Main.contentHeight = record->height - record->titleBar;
  }
  MainLayoutInput input;
  input.mainWidth = g_Main.contentWidth;
  input.contentHeight = g_Main.contentHeight;
  input.sidebarWidth = SidebarWidth;
  input.waveviewToolbarShown = true;
  g_Main.layout = MainWindow_ComputeLayout(input);
  if (g_Main.shown == MainChildWindow::Waveview) {
    // `ShowScorePreviewPane`: a hidden score-preview pane gives its height to the performance
    // pane and hides its scroller.
    const bool preview = WaveviewWindowController_PreviewShown();
    g_Main.scrollersShown[static_cast<std::size_t>(MainScroller::ScorePreview)] = preview;
    WaveviewPanes& p = g_Main.layout.panes;
    if (!preview) {
      p.performance += p.scorePreview;
      p.scorePreview = 0;
      g_Main.layout.scrollers[static_cast<std::size_t>(MainScroller::Performance)].height = p.performance;
    }
  }
  Sidebar_SetArea(g_Main.layout.sidebarSplitView);
  if (Window_Find(g_Main.window) == nullptr) return;
  // The score window's content: the document area below its toolbar.
  const FrameRect& d = g_Main.layout.document;
  OutputWindow_Place(d.x, d.y + g_Main.layout.panes.toolbar, d.width, d.height - g_Main.layout.panes.toolbar);
  host::ui::CurrentBackend().FrameLaidOut(g_Main.window, FrameForBackend());
  Window_Invalidate(g_Main.window);
}

void MainWindow_ToggleViewPagesPane() { MainWindow_AdjustChildrenToFit(); }

void ToggleSidebar() {
  SidebarWidth = SidebarWidth > kSidebarCollapsedWidth ? kSidebarCollapsedWidth : kSidebarOpenedWidth;
  // `toggleViewPagesPane`: the sidebar takes its new width and the children are laid out again
  // (the lists with them); the laying out redraws the main window, which holds both.
  MainWindow_ToggleViewPagesPane();
}

void MainWindow_ShowScrollbarsForWindowController(MainChildWindow window) {
  g_Main.scrollersShown = MainWindow_ShownScrollers(window);
  MainWindow_AdjustChildrenToFit();
}

void MainWindow_OrderFront(MainChildWindow window) {
  if (window == MainChildWindow::Sidebar) return;  // always shown
  if (window == MainChildWindow::Score && !Window_IsReal(g_OutputWindow)) {
    CreateScoreWindows();  // it orders itself front once made
    if (!Window_IsReal(g_OutputWindow)) return;
  }
  g_Main.shown = window;
  // The score window is a child window: shown exactly while the main window shows it.
  Window_SetVisible(g_OutputWindow, window == MainChildWindow::Score);
  MainWindow_ShowScrollbarsForWindowController(window);
}

bool MainWindow_WindowShouldClose() { return Shell_ShouldTerminate(); }

MainChildWindow MainWindow_ShownDocumentWindow() { return g_Main.shown; }

bool QMMainWindow_CanBecomeKeyWindow() { return g_Main.shown == MainChildWindow::None; }

const MainLayout& MainWindow_Layout() { return g_Main.layout; }

FrameRect MainWindow_WaveviewPane(int section) {
  const PaneRects panes = WaveviewPaneRects();
  return section == 1 ? panes.performance : section == 2 ? panes.preview : FrameRect{};
}

std::array<bool, kMainScrollerCount> MainWindow_ScrollersShown() { return g_Main.scrollersShown; }

void MainWindow_ContentResized(int width, int height) {
  if (width == g_Main.contentWidth && height == g_Main.contentHeight) return;
  g_Main.contentWidth = width;
  g_Main.contentHeight = height;
  MainWindow_AdjustChildrenToFit();
  // Performance mode's screens follow the window that grew to the whole screen.
  if (g_ScoreViewFacts.performanceMode) FitPerformanceScreen(1);
}

void MainWindow_ToolbarItemPressed(const std::string& toolbar, const std::string& identifier) {
  const ToolbarWindow window = toolbar == "score"      ? ToolbarWindow::Score
                               : toolbar == "waveview" ? ToolbarWindow::Waveview
                                                       : ToolbarWindow::Main;
  QMToolbarActions_Perform(window, identifier);
  MainWindow_AdjustChildrenToFit();  // the items' enabling may have changed
}

void MainWindow_SetRecordItemLabel(const std::u16string& label) {
  g_Main.recordToolbarButton = label;
  MainWindow_AdjustChildrenToFit();
}

std::string MainWindow_DescribeFrame() {
  if (Window_Find(g_Main.window) == nullptr) return "";
  const MainLayout& l = g_Main.layout;
  std::string text = "content: " + std::to_string(g_Main.contentWidth) + "x" +
                     std::to_string(g_Main.contentHeight) + "\nsidebar: " + RectText(l.sidebar) + "\n";
  for (MainChildWindow window : {MainChildWindow::Score, MainChildWindow::Waveview}) {
    text += std::string(ChildName(window)) + ": " + RectText(l.document) +
            (g_Main.shown == window ? " shown" : " hidden") + "\n";
  }
  for (int i = 0; i < kMainScrollerCount; ++i) {
    if (g_Main.scrollersShown[i])
      text += std::string("scroller ") + MainScroller_Outlet(static_cast<MainScroller>(i)) + ": " +
              RectText(l.scrollers[i]) + "\n";
  }
  text += ToolbarText("main", ToolbarWindow::Main);
  if (g_Main.shown == MainChildWindow::Score) text += ToolbarText("score", ToolbarWindow::Score);
  if (g_Main.shown == MainChildWindow::Waveview) text += ToolbarText("waveview", ToolbarWindow::Waveview);
  return text;
}

void ResetMainWindowForTests() {
  g_Main.window = 0;
  g_ViewPages.window = 0;
  host::ui::SetFrameHandlers(nullptr, nullptr);
  host::ui::SetCloseRequestHandler(nullptr);
  g_Main.path.clear();
  g_Main.summary.clear();
  g_Main.columns.clear();
  g_Main.shown = MainChildWindow::None;
  g_Main.scrollersShown = {};
  g_Main.recordToolbarButton = u"Record";
  SidebarWidth = kSidebarStartWidth;
  ResetSidebarForTests();
  ResetAppDelegate();
  OutputWindow_SetParent({});
}

void MainWindow_SetRecordItemText(const TCHAR* text) {
  MainWindow_SetRecordItemLabel(text != nullptr ? text : u"");
}

void MainWindow_PointerLeft(HWND window) {
  if (window == g_Main.window) WaveviewView_PointerMoved(0, -1, -1);
}

void MainWindow_SetPresentation(bool on) {
  // The sidebar folds away so that the score takes the window's width, and comes back after.
  static int32_t sidebarBefore = kSidebarStartWidth;
  if (on) sidebarBefore = SidebarWidth;
  SidebarWidth = on ? 0 : sidebarBefore;
  MainWindow_AdjustChildrenToFit();
  if (Window_Find(g_WaveWindow) == nullptr) return;
  host::ui::PerformWindowCommand(
      g_WaveWindow, on ? host::ui::WindowCommand::PresentationOn : host::ui::WindowCommand::PresentationOff);
}
