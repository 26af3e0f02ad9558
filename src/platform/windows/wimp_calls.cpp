// The Wimp-style calls over the document windows: extents, scroll offsets applied to the scroll
// views and scrollers, forced redraws, the state and information blocks and the pointer.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"

// Extents and scroll offsets are kept in the globals below, and Wimp_SetScroll turns them into
// limits, document sizes and scroller values. Wimp_SetExtent stores an extent and posts that call,
// so the limits lag behind the extent until the main loop has run it. The calls that fill state,
// information and redraw blocks read the same globals without clamping them. Work-area y grows
// upward while the stored values grow downward, so vertical numbers change sign on the way in or
// out.
IntRect g_OutputExtent{};
IntRect g_ScannedExtent{};
IntRect g_InkmarksExtent{};
WaveExtent g_WaveExtent;
WindowScroll g_OutputScroll;
WindowScroll g_ScannedScroll;
float g_WaveScrollX = 0;
std::int32_t g_WaveScrollY = 0;
std::int32_t g_WaveScrollMaxX = 2480;

namespace {

// The space the other scroller takes from the content.
constexpr int kScrollerWidth = 15;

struct PointerState {
  std::int32_t x = 0;
  std::int32_t y = 0;
  HWND window = 0;
};
PointerState g_Pointer;

struct AssertionLog {
  int count = 0;
  std::string last;
};
AssertionLog g_Assertions;

// Keeps the low 16 bits as a signed number: values outside -32768 to 32767 wrap instead of being
// clamped, so 40000 becomes -25536.
std::int32_t Cut16(std::int64_t value) { return static_cast<std::int16_t>(value); }

int TopOffset() { return g_Hooks.scoreViewTopOffset ? g_Hooks.scoreViewTopOffset() : 0; }

// Applies a minimum size to the document view and lets it size itself again: at least its
// minimum, otherwise as large as the content.
void ResizeDocument(EngineWindow* w, const IntRect& content) {
  // The document never gets smaller than the content area: a minimum of 600 in content 800 wide
  // gives 800, a minimum of 1200 gives 1200.
  w->documentWidth = std::max(w->documentMinWidth, content.right);
  w->documentHeight = std::max(w->documentMinHeight, content.bottom);
}

// The scroll view of a window, checked: its document view must be an output view.
bool CheckedScrollView(EngineWindow* w) {
  // A window without a scroll view is an ordinary case and is not logged. On either false result
  // the caller skips only the document sizing; limits and scrollers are still set.
  if (!w->hasScrollView) return false;
  if (!w->documentIsOutputView) {
    Window_AssertionFailed("void Wimp_SetScroll(window_handle)", "Wrong type");
    return false;
  }
  return true;
}

void SetScroller(Scroller* scroller, std::int64_t offset, std::int64_t largest, std::int64_t visible) {
  // With nothing to scroll the old value stays, which avoids dividing by zero. Offset 300 of a
  // largest 600 with 200 visible gives value 0.5 and knob 200/800 = 0.25.
  if (largest != 0) scroller->value = static_cast<double>(offset) / static_cast<double>(largest);
  scroller->knob = static_cast<double>(visible) / static_cast<double>(visible + largest);
}

// Fills the visible area and scroll offsets common to the state, information and redraw blocks.
template <typename Block>
void FillVisibleArea(HWND window, Block* block, bool withWaveOffsets) {
  // Zeroed first because Window_GetRect may return without writing. The origin is the top left
  // corner with y upward, so a window from top 100 to bottom 400 gets y0 = -300 and y1 = 0.
  IntRect r{};
  Window_GetRect(window, &r);
  block->x0 = 0;
  block->y0 = r.top - r.bottom;
  block->x1 = r.right - r.left;
  block->y1 = 0;
  block->scrollX = 0;
  block->scrollY = 0;
  if (window == g_OutputWindow) {
    block->scrollX = g_OutputScroll.scrollX;
    block->scrollY = -g_OutputScroll.scrollY;
  } else if (window == g_PageImageWindow) {
    // This window follows the output window's horizontal offset only; its vertical offset stays 0.
    block->scrollX = g_OutputScroll.scrollX;
  } else if (window == g_ScannedWindow) {
    block->scrollX = g_ScannedScroll.scrollX;
    block->scrollY = -g_ScannedScroll.scrollY;
  } else if (window == g_WaveWindow && withWaveOffsets) {
    // Only reached for the state and information blocks; a redraw block reports the wave window at
    // offset 0.
    block->scrollX = static_cast<std::int32_t>(g_WaveScrollX);
    block->scrollY = -g_WaveScrollY;
  }
  if (window == g_OutputWindow || window == g_PageImageWindow || window == g_ViewPagesWindow ||
      window == g_WaveWindow) {
    // Both edges move by one pixel, so the reported width stays the same.
    block->x0 += 1;
    block->x1 += 1;
  }
}

}  // namespace

void Wimp_SetExtent(HWND window, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  // The order is top, left, bottom, right. A work area from y0 = -3000 to y1 = 0 is stored with
  // top 0 and bottom 3000.
  const IntRect extent{Cut16(y1), Cut16(x0), Cut16(-y0), Cut16(x1)};
  if (window == g_OutputWindow) {
    g_OutputExtent = extent;
  } else if (window == g_ScannedWindow) {
    g_ScannedExtent = extent;
  } else if (window == g_InkmarksWindow) {
    g_InkmarksExtent = extent;
  } else if (window == g_WaveWindow) {
    // The wave extent skips the 16-bit cut, as its width can be far larger.
    g_WaveExtent = WaveExtent{x0, y1, x1, -y0};
  }
  // Only the handle is captured. Wimp_SetScroll looks the window up again and uses whatever extent
  // is stored by then, so several quick calls all settle on the last one.
  host::MainLoop_Post([window] { Wimp_SetScroll(window); });
}

void Wimp_SetScroll(HWND window) {
  // Handles that are not real windows, and windows without scroll handling here, leave everything
  // unchanged.
  if (!Window_IsReal(window) || window == g_InkmarksWindow) return;
  const bool output = window == g_OutputWindow;
  const bool scanned = window == g_ScannedWindow;
  const bool wave = window == g_WaveWindow;
  if (!output && !scanned && !wave) return;
  EngineWindow* w = Window_Find(window);
  if (w == nullptr) return;
  IntRect content{};
  Window_GetContentRect(window, &content);

  if (output || scanned) {
    WindowScroll& scroll = output ? g_OutputScroll : g_ScannedScroll;
    const IntRect& extent = output ? g_OutputExtent : g_ScannedExtent;
    const std::int64_t v = content.bottom - kScrollerWidth;
    // Example: extent bottom 3000 and content height 815 give v = 800 and a limit of 2200, so an
    // offset of 2500 is pulled back to 2200. An extent smaller than the view gives limit 0.
    scroll.maxScrollY = static_cast<std::int32_t>(std::max<std::int64_t>(0, extent.bottom - v));
    scroll.scrollY = std::min(scroll.scrollY, scroll.maxScrollY);
    const bool view = CheckedScrollView(w);
    if (view) {
      // The output document also needs room for the offset above the score view, plus one pixel.
      // Each minimum is set just before its own resize, so the document is sized twice.
      w->documentMinHeight = extent.bottom + (output ? TopOffset() + 1 : 0);
      ResizeDocument(w, content);
    }
    SetScroller(&w->vertical, scroll.scrollY, scroll.maxScrollY, v);
    const std::int64_t u = content.right - kScrollerWidth;
    scroll.maxScrollX = static_cast<std::int32_t>(std::max<std::int64_t>(0, extent.right - u));
    scroll.scrollX = std::min(scroll.scrollX, scroll.maxScrollX);
    if (view) {
      w->documentMinWidth = extent.right;
      ResizeDocument(w, content);
    }
    SetScroller(&w->horizontal, scroll.scrollX, scroll.maxScrollX, u);
    // A child window's scrollers are its parent's, while it shows it.
    if (EngineWindow* parent = Window_Find(w->parent); parent != nullptr && w->visible) {
      parent->vertical = w->vertical;
      parent->horizontal = w->horizontal;
      // The parent needs its own notice, because the one at the end names only the child.
      host::ui::CurrentBackend().WindowChanged(parent->handle);
    }
  } else {
    // The wave's work area may be wider than 32 bits of pixels: the clamp is made in 64 bits.
    const std::int64_t u = content.right - kScrollerWidth;
    const std::int64_t largest = std::max<std::int64_t>(0, g_WaveExtent.x1 - u);
    // Adding a half before the cut rounds a non-negative offset to the nearest pixel: 10.6 becomes
    // 11. The whole number is then stored back, so the fraction is lost.
    const auto rounded = static_cast<std::int64_t>(g_WaveScrollX + 0.5f);
    const std::int64_t scrollX = std::min(rounded, largest);
    // Only the published limit is narrowed to 32 bits; the scroller below still gets the full
    // 64-bit one.
    g_WaveScrollMaxX = static_cast<std::int32_t>(std::clamp<std::int64_t>(largest, 0, INT32_MAX));
    g_WaveScrollX = static_cast<float>(scrollX);
    SetScroller(&w->horizontal, scrollX, largest, u);
  }
  host::ui::CurrentBackend().WindowChanged(window);
}

void Wimp_SetOutputScrollOffsets(std::int32_t horizontal, std::int32_t vertical, bool keepInRange) {
  // The limits are those of the last Wimp_SetScroll, so a posted extent change is not yet counted.
  // Only the globals change here; the scrollers follow at the next Wimp_SetScroll.
  if (keepInRange) {
    g_OutputScroll.scrollX = std::clamp(horizontal, 0, std::max(0, g_OutputScroll.maxScrollX));
    g_OutputScroll.scrollY = std::clamp(vertical, 0, std::max(0, g_OutputScroll.maxScrollY));
  } else {
    g_OutputScroll.scrollX = horizontal;
    g_OutputScroll.scrollY = vertical;
  }
}

void Wimp_ForceRedraw(HWND window, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  // A request from another task is dropped, not passed on to the main task.
  if (!Window_IsReal(window) || !Task_IsMainTask() || !Window_IsVisible(window)) return;
  if (window == g_WaveWindow) {
    Window_Invalidate(window);
    return;
  }
  ViewRect rect;
  if (window == g_OutputWindow) {
    // The output rectangle stays in document coordinates with y turned downward: (10, -50) to
    // (110, -20) becomes x 10, y 20, width 100, height 30.
    rect = ViewRect{static_cast<double>(x0), -static_cast<double>(y1), static_cast<double>(x1) - x0,
                    static_cast<double>(y1) - y0};
  } else if (window == g_ScannedWindow) {
    // Here the scroll offset is taken off as well, as it stands at the call and not when the
    // posted redraw runs. With scrollY 15, a y1 of -20 gives y = 5.
    rect = ViewRect{static_cast<double>(x0) - g_ScannedScroll.scrollX,
                    -(static_cast<double>(g_ScannedScroll.scrollY) + y1), static_cast<double>(x1) - x0,
                    static_cast<double>(y1) - y0};
  } else {
    // Other windows have no rectangle invalidation of their own on this platform.
    return;
  }
  host::MainLoop_Post([window, rect] {
    EngineWindow* w = Window_Find(window);
    if (w == nullptr) return;
    if (w->controller.setViewNeedsDisplayInRect) {
      w->controller.setViewNeedsDisplayInRect(rect);
    } else {
      host::ui::CurrentBackend().InvalidateView(
          window, host::ui::ViewArea{false, rect.x, rect.y, rect.width, rect.height});
    }
  });
}

int Wimp_ReadWindowState(HWND window, WindowStateBlock* block) {
  if (Window_Find(window) == nullptr) {
    // The return value is 0 in both cases, so a caller learns of a missing window only from the
    // cleared flag; the other fields keep their old contents.
    block->flags &= ~kWindowOpenFlag;
    return 0;
  }
  FillVisibleArea(window, block, true);
  block->flags = (block->flags & ~kWindowOpenFlag) | (Window_IsVisible(window) ? kWindowOpenFlag : 0);
  return 0;
}

int Wimp_ReadWindowInfo(WindowInfoBlock* block) {
  const HWND window = static_cast<HWND>(block->window);
  // Unlike Wimp_ReadWindowState, a missing window leaves the whole block as it was, the open flag
  // included.
  if (Window_Find(window) == nullptr) return 0;
  FillVisibleArea(window, block, true);
  block->flags = (block->flags & ~kWindowOpenFlag) | (Window_IsVisible(window) ? kWindowOpenFlag : 0);
  block->extentX0 = 0;
  block->extentY1 = 0;
  block->extentY0 = 0;
  block->extentX1 = 0;
  if (window == g_WaveWindow) {
    // minusY0 holds the negated y0, so this gives back the y0 that was passed to Wimp_SetExtent.
    block->extentY0 = static_cast<std::int32_t>(-g_WaveExtent.minusY0);
    block->extentX1 = static_cast<std::int32_t>(g_WaveExtent.x1 & 0xFFFFFFFF);
  } else if (window == g_OutputWindow || window == g_ScannedWindow || window == g_InkmarksWindow) {
    const IntRect& extent = window == g_OutputWindow
                                ? g_OutputExtent
                                : (window == g_ScannedWindow ? g_ScannedExtent : g_InkmarksExtent);
    block->extentY0 = -extent.bottom;
    block->extentX1 = extent.right;
  }
  return 0;
}

int Window_GetInfo(HWND window, WindowInfoBlock* block) {
  block->window = window;
  return Wimp_ReadWindowInfo(block);
}

int Wimp_RedrawWindow(WindowStateBlock* block, std::uint8_t* more) {
  const HWND window = static_cast<HWND>(block->window);
  if (Window_Find(window) == nullptr) {
    *more = 0;
    return 0;
  }
  FillVisibleArea(window, block, false);
  *more = 1;
  return 0;
}

int Wimp_GetRectangle(WindowStateBlock*, std::uint8_t* more) {
  *more = 0;
  return 0;
}

int Wimp_ReadPointer(PointerBlock* block) {
  block->x = g_Pointer.x;
  // The stored y grows downward; the block wants it upward.
  block->y = -g_Pointer.y;
  block->window = g_Pointer.window;
  return 0;
}

int Wimp_GetCaretPosition(CaretBlock* block) {
  *block = CaretBlock{0, -1, 0, 0, 0, 0};
  return 0;
}

// The vertical coordinate comes first here, but second in Mouse_GetPosition.
void Mouse_StorePosition(std::int16_t v, std::int16_t h) {
  g_Pointer.x = h;
  g_Pointer.y = v;
}

void Mouse_GetPosition(std::int32_t* x, std::int32_t* y) {
  *x = g_Pointer.x;
  *y = g_Pointer.y;
}

void Mouse_SetPointerWindow(HWND window) {
  const HWND left = g_Pointer.window;
  g_Pointer.window = window;
  Event_SetPointerWindow(window);
  // The new window is already stored when the hook runs, so a hook that reads the pointer sees
  // where it went. Setting the same window again, or coming from no window, calls nothing.
  if (left != 0 && left != window && g_Hooks.pointerLeftWindow) {
    const auto leave = g_Hooks.pointerLeftWindow;  // a copy: the hook may change the table
    leave(left);
  }
}

// Logs and returns without stopping the program, so the caller must leave by itself after
// reporting.
void Window_AssertionFailed(const char* function, const char* description) {
  ++g_Assertions.count;
  g_Assertions.last = std::string(function) + ": " + description;
  std::fprintf(stderr, "Assertion failure in %s\n", g_Assertions.last.c_str());
}

int Window_AssertionCount() { return g_Assertions.count; }

std::string Window_LastAssertion() { return g_Assertions.last; }

void Wimp_ResetForTests() {
  g_OutputExtent = g_ScannedExtent = g_InkmarksExtent = IntRect{};
  g_WaveExtent = WaveExtent{};
  g_OutputScroll = g_ScannedScroll = WindowScroll{};
  g_WaveScrollX = 0;
  g_WaveScrollY = 0;
  g_WaveScrollMaxX = 2480;
  g_Pointer = PointerState{};
  g_Assertions = AssertionLog{};
}
