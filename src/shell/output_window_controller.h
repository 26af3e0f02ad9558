// The score window's controller (`OutputWindowController`): the score window is a child window
// of the main window, laid out over the main window's document area below the score toolbar and
// painted by the main window's view through the score view (shell/score_view.h). The controller
// makes the window (`CreateScoreWindows`), shows the page picker's texts, keeps the two score
// scrollers and the score's scroll offsets (`g_OutputScroll`, platform) in step, fits the zoom to
// the window when fitting is on, and closes the window.
//
// Global record (output_window_controller.cpp): the one `OutputWindowController` (the window, the
// page texts); `ResetOutputWindowForTests` forgets it. Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"
#include "platform/windows/window_handle.h"
#include "shell/main_window_layout.h"

// What the score window asks of the main window that holds it (set by the main window when it
// opens, emptied when it closes): to show one of its document windows in front, which one it
// shows, and to lay its frame out again.
struct OutputWindowParent {
  void (*orderFront)(MainChildWindow window) = nullptr;
  MainChildWindow (*shown)() = nullptr;
  void (*layOut)() = nullptr;
};
void OutputWindow_SetParent(const OutputWindowParent& parent);

struct OutputWindowController {
  HWND window = 0;
  std::u16string currentPage;  // the page picker's page text
  std::u16string numberPages;  // and its page-count text
  // Where the window's content sits in the main window's content (y downwards, pixels).
  int x = 0, y = 0, width = 0, height = 0;
  OutputWindowParent parent;
};

// Makes the score window inside the main window and shows it in front, or brings it to the front
// when it exists; `g_OutputWindow` names it. Nothing without a main window.
void CreateScoreWindows();
// Where the score window's content sits in the main window's content (y downwards, pixels): the
// main window's layout calls it whenever it lays out. The score view's size follows; with
// zoom-to-fit on (and not in performance mode) the zoom is fitted again (`windowDidResize:`).
void OutputWindow_Place(int x, int y, int width, int height);
// Where it sits, as placed last.
void OutputWindow_Area(int* x, int* y, int* width, int* height);
// `windowShouldClose:`: the score window closes only when the score may be discarded (the user
// is asked about unsaved changes; the score is emptied when it may go).
bool OutputWindow_ShouldClose();
// Whether the score window exists and is shown.
bool OutputWindow_IsShown();

// `setPageNumber:of:` and `setPageNumber:`: the page picker's texts.
void OutputWindow_SetPageNumber(const TCHAR* page, const TCHAR* count);
void OutputWindow_SetPageNumberOnly(const TCHAR* page);
// The page picker's label: "Page " page " of " count (UTF-8).
std::string OutputWindow_PagePickerLabel();

// `pageUpV`, `pageDownV`: one content height up or down, then a redraw.
void OutputWindow_PageUpV();
void OutputWindow_PageDownV();
// `pageDownV` for a positive `direction`, else `pageUpV`.
void OutputWindow_PageV(int32_t direction);
// `outputVScroll:`, `outputHScroll:`: a score scroller was hit on `part` (a page part pages by
// one content height or width; the knob or its slot sets the offset to round(value x range));
// then the view is redrawn.
enum class ScrollerPart { None, DecrementPage, IncrementPage, Knob };
void OutputWindow_VScroll(ScrollerPart part, double value);
void OutputWindow_HScroll(ScrollerPart part, double value);
// The page picker's previous and next page (nothing before the first or after the last page).
void OutputWindow_StepPage(int delta);

// The score window's state as text for `dump score`: title, page shown, zoom, pages, scroll.
std::string Shell_DumpScoreWindow();

void ResetOutputWindowForTests();
