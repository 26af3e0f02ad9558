// The score window's controller: making the window inside the main window, its page texts, its
// scrolling and its close.
#include "shell/output_window_controller.h"

#include <algorithm>
#include <cmath>

#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "render/score_zoom.h"
#include "score/files/score_closing.h"
#include "score/pages/page_item_object.h"
#include "score/pages/score_page_switch.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"
#include "score/view/score_window_state.h"
#include "score/view/score_zoom_state.h"
#include "shell/app_delegate.h"
#include "shell/keypad_window.h"
#include "shell/score_view.h"
#include "shell/score_window.h"
#include "song/song_globals.h"

namespace {

// The callbacks in `parent` are null until `OutputWindow_SetParent` fills them, so they are called
// through the three helpers below, which test for null.
OutputWindowController g_Output;

// Without a registered parent the answer is None, so hiding or closing the score window then asks
// for no other window.
MainChildWindow ParentShows() {
  return g_Output.parent.shown != nullptr ? g_Output.parent.shown() : MainChildWindow::None;
}
void ParentOrderFront(MainChildWindow window) {
  if (g_Output.parent.orderFront != nullptr) g_Output.parent.orderFront(window);
}
void ParentLayOut() {
  if (g_Output.parent.layOut != nullptr) g_Output.parent.layOut();
}

// Looks the window up afresh on each call, so no pointer outlives a close. Null means there is no
// score window, and callers must test for it.
EngineWindow* ScoreWindow() { return Window_IsReal(g_OutputWindow) ? Window_Find(g_OutputWindow) : nullptr; }

// The scroll view's content height and width (the window's content, pixels).
int ContentHeight() {
  // The title bar is taken off because scrolling pages by the visible content. Without a window
  // the height is 0, which makes a page step 0 as well.
  const EngineWindow* w = ScoreWindow();
  return w != nullptr ? w->height - w->titleBar : 0;
}
int ContentWidth() {
  const EngineWindow* w = ScoreWindow();
  return w != nullptr ? w->width : 0;
}

// The main window shows the score window while it is shown, else the waveform window (or
// nothing without tracks).
void FollowVisibility(bool visible) {
  // The parent is asked only when something has to change. On hiding, it is redirected only if it
  // still shows the score, so another window already in front stays there.
  if (visible) {
    if (ParentShows() != MainChildWindow::Score) ParentOrderFront(MainChildWindow::Score);
  } else if (ParentShows() == MainChildWindow::Score) {
    ParentOrderFront(g_TLTrackCount > 0 ? MainChildWindow::Waveview : MainChildWindow::None);
  }
}

// `windowWillClose:`.
void WillClose() {
  g_AppDelegate.outputWindowController = nullptr;
  g_Output.window = 0;
  // Taken before `SetOutputWindow` below puts the pseudo window in its place; after that
  // `g_OutputWindow` no longer names the window being closed.
  const HWND closing = g_OutputWindow;
  Window_ActivateNext(closing);
  SetOutputWindow(kPseudoOutputWindow);
  if (ParentShows() == MainChildWindow::Score)
    ParentOrderFront(g_TLTrackCount > 0 ? MainChildWindow::Waveview : MainChildWindow::None);
}

// `windowDidResize:`.
void DidResize() {
  // Performance mode keeps its zoom when the window changes size. Otherwise the fitted zoom is
  // held between 0.1 and 8.0, so a computed 12 becomes 8.
  if (g_ScoreZoom.zoomToFit && !g_ScoreViewFacts.performanceMode) {
    SetScoreZoom(true, std::clamp(ComputeFitZoom(), 0.1, 8.0));
  }
  // Done on every resize, fitted or not, because the visible part of the page has changed either
  // way.
  Wimp_SetScroll(g_OutputWindow);
}

}  // namespace

void CreateScoreWindows() {
  if (ScoreWindow() != nullptr) {
    Window_OrderFront(g_OutputWindow);
    FollowVisibility(true);
    return;
  }
  if (Window_Find(g_WaveWindow) == nullptr) return;  // no main window to hold it
  WindowSpec spec;
  spec.nib = "OutputWindow";
  spec.titleBar = 0;
  spec.parent = g_WaveWindow;
  spec.hasScrollView = true;
  spec.documentIsOutputView = true;
  spec.draw = OutputView_Draw;
  spec.controller.windowWillClose = WillClose;
  spec.controller.visibilityChanged = FollowVisibility;
  spec.controller.viewMouseDown = OutputView_MouseDown;
  spec.controller.viewMouseUp = OutputView_MouseUp;
  spec.controller.viewMouseMoved = OutputView_MouseMoved;
  spec.controller.viewScrollWheel = [](double dx, double dy, bool shift) {
    OutputView_ScrollWheel(dx, dy, shift);
  };
  spec.controller.viewKeyDown = OutputView_KeyDown;
  const HWND window = Window_Create(spec);
  // Nothing has been recorded up to here, so a failed creation leaves the globals as they were.
  if (window == 0) return;
  g_Output.window = window;
  // The handle must be in place before `ParentLayOut`: `OutputWindow_Place` finds the window
  // through `g_OutputWindow` and would otherwise return without giving it a frame.
  SetOutputWindow(window);
  SetScoreZoomWindow(static_cast<int32_t>(window));
  g_AppDelegate.outputWindowController = &g_Output;
  ParentLayOut();  // places the new window
  Window_OrderFront(window);
  UpdatePageNumberDisplay();
  SetScoreSavedState();  // its title
  UpdateScorePageMetrics(0, 0);
  Keypad_CreateWindow();
}

// The rectangle is stored even when there is no window yet, so `OutputWindow_Area` can still
// answer. Negative sizes become 0.
void OutputWindow_Place(int x, int y, int width, int height) {
  g_Output.x = x;
  g_Output.y = y;
  g_Output.width = std::max(0, width);
  g_Output.height = std::max(0, height);
  const EngineWindow* main = Window_Find(g_WaveWindow);
  EngineWindow* w = ScoreWindow();
  if (main == nullptr || w == nullptr) return;
  // Compared before `Window_SetFrame` applies the new size. A pure move, say from x 0 to 40 at an
  // unchanged 800 by 600, does not fit the zoom again.
  const bool resized = w->width != g_Output.width || w->height != g_Output.height;
  // The position comes relative to the main window's content and is turned into a frame position:
  // with the main window's top at 100, a title bar of 28 and y 40, the score starts at 168.
  Window_SetFrame(g_OutputWindow, main->left + x, main->top + main->titleBar + y, g_Output.width,
                  g_Output.height);
  SetScoreWindowContentSize(g_Output.width, g_Output.height);
  if (resized) DidResize();
}

void OutputWindow_Area(int* x, int* y, int* width, int* height) {
  *x = g_Output.x;
  *y = g_Output.y;
  *width = g_Output.width;
  *height = g_Output.height;
}

bool OutputWindow_ShouldClose() { return DiscardScore(nullptr, true, true); }

bool OutputWindow_IsShown() { return ScoreWindow() != nullptr && Window_IsVisible(g_OutputWindow); }

// A null text is stored as an empty one; with both empty the picker's label is empty too.
void OutputWindow_SetPageNumber(const TCHAR* page, const TCHAR* count) {
  g_Output.currentPage = page != nullptr ? page : u"";
  g_Output.numberPages = count != nullptr ? count : u"";
  ParentLayOut();  // the page picker shows them
}

void OutputWindow_SetPageNumberOnly(const TCHAR* page) {
  g_Output.currentPage = page != nullptr ? page : u"";
  ParentLayOut();
}

std::string OutputWindow_PagePickerLabel() {
  if (g_Output.currentPage.empty() && g_Output.numberPages.empty()) return "";
  return "Page " + Str_Utf16ToUtf8(g_Output.currentPage) + " of " + Str_Utf16ToUtf8(g_Output.numberPages);
}

void OutputWindow_PageUpV() {
  // `SetScoreScrollV` takes a fraction of the scroll range. With scrollY 700, a content height of
  // 600 and a range of 1000 it gets 0.1. A page that fits has range 0 and must skip the division.
  if (g_OutputScroll.maxScrollY > 0)
    SetScoreScrollV(static_cast<double>(g_OutputScroll.scrollY - ContentHeight()) /
                    g_OutputScroll.maxScrollY);
  Window_Invalidate(g_OutputWindow);
}

void OutputWindow_PageDownV() {
  // The counterpart of paging up: scrollY 200 plus a height of 600 in a range of 1000 gives 0.8.
  if (g_OutputScroll.maxScrollY > 0)
    SetScoreScrollV(static_cast<double>(g_OutputScroll.scrollY + ContentHeight()) /
                    g_OutputScroll.maxScrollY);
  Window_Invalidate(g_OutputWindow);
}

// The page parts and the knob each redraw the window themselves, so this function has no common
// redraw at its end.
void OutputWindow_VScroll(ScrollerPart part, double value) {
  switch (part) {
    case ScrollerPart::None:
      return;
    case ScrollerPart::DecrementPage:
      OutputWindow_PageUpV();
      return;
    case ScrollerPart::IncrementPage:
      OutputWindow_PageDownV();
      return;
    case ScrollerPart::Knob:
      SetScoreScrollV(value);
      Window_Invalidate(g_OutputWindow);
      return;
  }
}

void OutputWindow_HScroll(ScrollerPart part, double value) {
  const int32_t range = g_OutputScroll.maxScrollX;
  switch (part) {
    case ScrollerPart::None:
      return;
    case ScrollerPart::DecrementPage:
    case ScrollerPart::IncrementPage: {
      // Both page parts share one formula with a signed step: scrollX 500, width 400 and range
      // 2000 give 0.05 for the decrement.
      const int step = part == ScrollerPart::DecrementPage ? -ContentWidth() : ContentWidth();
      if (range > 0) SetScoreScrollH(static_cast<double>(g_OutputScroll.scrollX + step) / range);
      break;
    }
    case ScrollerPart::Knob:
      SetScoreScrollH(value);
      break;
  }
  Window_Invalidate(g_OutputWindow);
}

void OutputWindow_StepPage(int delta) {
  const int page = g_ScoreCurrentPage + delta;
  // Pages count from 1. On page 5 of 5 a delta of 1 gives 6 and is ignored, and with no pages
  // every step is.
  if (page < 1 || page > g_ScorePageCount) return;
  GoToScorePage(page, false, true, false);
  // The new page starts at its top; the horizontal offset is not set here.
  SetScoreScrollV(0);
  Window_Invalidate(g_OutputWindow);
}

std::string Shell_DumpScoreWindow() {
  const EngineWindow* w = ScoreWindow();
  if (w == nullptr) return "window score: not open\n";
  std::string text = "window score: " + Str_Utf16ToUtf8(w->title) + "\n";
  text += std::string("shown: ") + (w->visible ? "yes" : "no") + "\n";
  text += "page: " + Str_Utf16ToUtf8(g_Output.currentPage) + " of " + Str_Utf16ToUtf8(g_Output.numberPages) +
          "\n";
  // The cast cuts off decimals, so the tiny addition keeps whole percentages whole: 0.29 * 100
  // comes out just below 29 and would print as 28.
  text += "zoom: " + std::to_string(static_cast<int>(GetZoomFraction() * 100 + 1e-9)) + " %" +
          (g_ScoreZoom.zoomToFit ? " (fit)" : "") + "\n";
  text += "view: " + std::to_string(w->width) + "x" + std::to_string(w->height - w->titleBar) + ", scroll " +
          std::to_string(g_OutputScroll.scrollX) + "," + std::to_string(g_OutputScroll.scrollY) + " of " +
          std::to_string(g_OutputScroll.maxScrollX) + "," + std::to_string(g_OutputScroll.maxScrollY) + "\n";
  // The placing pointer: a created object waits for the click that places it.
  text += std::string("placing: ") + (g_PlacementMode ? "yes" : "no") + "\n";
  text += std::string("performance: ") + (g_ScoreViewFacts.performanceMode ? "on" : "off");
  if (g_ScoreViewFacts.performanceMode) {
    // Screens and staves are stored from 0 and printed from 1: index 0 with staves 0 to 3 reads
    // "screen 1" and "staves 1-4".
    const PerfScreen& screen = g_PerfScreens[g_PerfScreenIndex];
    text += ", screen " + std::to_string(g_PerfScreenIndex + 1) + " of " + std::to_string(g_PerfScreenCount) +
            " (staves " + std::to_string(screen.firstStaff + 1) + "-" + std::to_string(screen.lastStaff + 1) +
            ")";
  }
  text += "\n";
  text += "pointer: item " + std::to_string(g_ScoreHover.item) + ", staff row " +
          std::to_string(GetHoveredStaffRow()) + (g_ScoreEditLocked ? ", editing locked" : "") + "\n";
  // The page's items, each with its object; the caret item and the selected ones marked.
  const ScoreCaretState& s = g_ScoreCaretState;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const uint8_t* object = PageItemObject(i);
    // A skipped item still uses up its number, so the printed numbers remain the page's item
    // indices.
    if (object == nullptr) continue;
    const bool selected =
        std::find(s.selection, s.selection + s.selectionCount, i) != s.selection + s.selectionCount;
    // The item's box: left, top, right, bottom in document units, y downwards.
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    // The caret mark wins: an item that is both caret and selected prints only "caret".
    text += std::string(i == s.caret ? "caret "
                        : selected   ? "selected "
                                     : "") +
            "item " + std::to_string(i) + " [" + std::to_string(b.left) + "," + std::to_string(b.top) + " " +
            std::to_string(b.right) + "," + std::to_string(b.bottom) +
            "]: " + DescribeScoreObject(object, ScoreObjectLength(object), g_ScoreStreamVersion);
    // The object's first byte holds its kind in the low three bits and, for kind 4, the head count
    // above them: 28 is kind 4 with 3 heads, so flags 0 to 2 are read. `kHeadFlagCount` keeps the
    // loop inside the flag array.
    if (i == s.caret && (object[0] & 7) == 4) {
      text += "; selected heads";
      for (int h = 0; h < (object[0] >> 3) && h < kHeadFlagCount; ++h) {
        if (g_HeadFlags[h] != 0) text += " " + std::to_string(h);
      }
    }
    text += "\n";
  }
  return text;
}

// Replaces all three callbacks at once, so passing an empty record detaches the main window.
void OutputWindow_SetParent(const OutputWindowParent& parent) { g_Output.parent = parent; }

// Drops the parent's callbacks along with the texts and the placement; `g_OutputWindow` itself is
// not touched.
void ResetOutputWindowForTests() { g_Output = OutputWindowController{}; }

// A direction of 0 pages up, like a negative one.
void OutputWindow_PageV(int32_t direction) {
  if (direction > 0) {
    OutputWindow_PageDownV();
  } else {
    OutputWindow_PageUpV();
  }
}
