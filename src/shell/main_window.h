// The main window: opened at start-up (from the interface file "TLMainWindow"), the program's one
// top-level frame. It carries the main toolbar and seven scrollers and lays out its child
// windows over its content area: the view-pages sidebar at the left and, beside it, one of the
// two document windows (the score window or the waveform window, each with its own toolbar). It
// takes files dropped on it and runs the 0.2 s null-event timer. The waveform window shows the
// document last opened (its summary and the envelope of its sound); the score window and the
// sidebar show empty areas until their views land. The window layer names the main window by the
// wave window's slot.
//
// Global record (main_window.cpp): the `MainWindowController` (the window, its content size, the
// layout, the document window shown, the scrollers shown, the record item's label and the
// document shown: path, summary line and the envelope of its sound, at most 8192 columns). Main
// task only.
#pragma once

#include <string>

#include "platform/hooks.h"
#include "platform/text/tchar.h"
#include "platform/windows/window_table.h"
#include "shell/main_window_layout.h"
#include "shell/toolbars.h"

// Puts the window slots to their start-up values: the output window 1, the scanned-page window
// 2, the wave window 3, the Inkmarks window 4, every other slot and emulated dialog 0; then looks
// for the external notation application (`Vel_Init`).
void ResetWindowHandles();
// The pointer at (x, y) of the main window's content (y downwards): the waveform window's panes
// under it follow it (their strips' buttons, the controls and the pointer hit-test).
void MainWindow_PointerAt(int x, int y);
// A press in the main window outside the sidebar's lists: the waveform window's pane views take
// it (their buttons and controls, then the track editor's press). True when taken.
bool MainWindow_PanesMouseDown(const WimpMouseClickBlock& block);
// The wheel over `window`'s content at (x, y) (y downwards): the waveform window's panes take it
// (a notch of three steps is a line for the sidebar, one step for the panes), the sidebar's lists
// the rest.
void MainWindow_Wheel(HWND window, int x, int y, double deltaY);

// The pointer left `window`: when it is the main window, the panes' hover state empties.
void MainWindow_PointerLeft(HWND window);
// Performance mode: the sidebar folded away (`on`) or back to its width before, the window laid
// out again and shown full screen with a blank pointer (`on`) or put back.
void MainWindow_SetPresentation(bool on);

// Width of one envelope column in the view, pixels.
inline constexpr int kEnvelopeColumnWidth = 4;

// Makes the main window and shows it in front; its handle (0 when the window table refused it).
HWND Shell_OpenMainWindow();
// Closes the main window when it is open.
void Shell_CloseMainWindow();
// Shows an opened document: its summary line and, for a sound file, its envelope; the view's
// extent becomes the envelope's width.
void Shell_MainWindowShowDocument(const std::string& path, const std::string& summary);
// The path of the document shown last ("" none).
const std::string& MainWindow_DocumentPath();
// While the waveform window is shown: the main window's title becomes the program's name and the
// waveform window's title (`UpdateWaveviewTitle`).
void MainWindow_SetDocumentTitle(const std::u16string& title);
// Shows the waveform window's title (shell/waveview_title.h) for the song's document (its project,
// else the file it came from) at the present zoom; nothing in MIDI driver mode. The waveform view
// reaches it through the engine hooks.
void UpdateWaveviewTitle();
// Number of envelope columns shown (0 without a sound).
int Shell_MainWindowColumns();
// Shows an opened document in the document window `shown` (the score window for a score file,
// else the waveform window).
void Shell_MainWindowShowDocumentIn(const std::string& path, const std::string& summary,
                                    MainChildWindow shown);

// ---- The frame ------------------------------------------------------------------------------

// `adjustChildrenToFit`: lays the sidebar, the document windows and the scrollers out over the
// content area again and shows the result. Cheap: reads sizes, sets frames.
void MainWindow_AdjustChildrenToFit();
// `toggleViewPagesPane`: applies `SidebarWidth` to the sidebar and lays out again.
void MainWindow_ToggleViewPagesPane();
// View > Show Sidebar (`ToggleSidebar`): a sidebar wider than `kSidebarCollapsedWidth` closes to
// it, a closed one opens to `kSidebarOpenedWidth`; the main window's children and the sidebar's
// lists are laid out again and redrawn.
void ToggleSidebar();
// `showScrollbarsForWindowController:`: shows the scrollers of the document window `window`
// (`None`: hides them all).
void MainWindow_ShowScrollbarsForWindowController(MainChildWindow window);
// Orders a document window front inside the main window (`makeKeyAndOrderFront:` of a
// `MainChildWindow`): the other one is hidden, the window is attached again, the layout is
// redone and its scrollers are shown. `None` hides both.
void MainWindow_OrderFront(MainChildWindow window);
// The document window shown (`None` when neither is).
MainChildWindow MainWindow_ShownDocumentWindow();
// `canBecomeKeyWindow` of `QMMainWindow`: only while no document window is shown.
bool QMMainWindow_CanBecomeKeyWindow();
// The layout made last, which scrollers are shown, and the content size it was made for.
const MainLayout& MainWindow_Layout();
// Where a pane of the waveform window lies in the content (section 1 performance, 2 score
// preview; y down): empty unless the waveform window shows the song's tracks.
FrameRect MainWindow_WaveviewPane(int section);
std::array<bool, kMainScrollerCount> MainWindow_ScrollersShown();
// The content area was resized to `width` by `height` pixels (`windowDidResize:`): lays out again.
void MainWindow_ContentResized(int width, int height);
// A toolbar item of the main window (`toolbar` "toolbar"), the score window ("score") or the
// waveform window ("waveview") was pressed: its action runs when it is enabled.
void MainWindow_ToolbarItemPressed(const std::string& toolbar, const std::string& identifier);
// `windowShouldClose:`: the user's close of the main window goes ahead only when the quit
// question agrees (`Shell_ShouldTerminate`: the score and the unsaved audio may go); otherwise
// the window stays open and nothing is saved or freed.
bool MainWindow_WindowShouldClose();
// The record item's label (`recordToolbarButton`), set by the recording code.
void MainWindow_SetRecordItemLabel(const std::u16string& label);
// The same for the engine's text (null: empty).
void MainWindow_SetRecordItemText(const TCHAR* text);
// The frame as text for `dump main`: the content size, each child window's frame and whether it
// is shown, the shown scrollers' frames, and the toolbars shown with their items.
std::string MainWindow_DescribeFrame();
// Puts the controller's records back to their start (no window, no document, `SidebarWidth` 320).
void ResetMainWindowForTests();
