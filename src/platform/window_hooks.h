// What the window layer asks of the windows' owners: the shell creates the document windows,
// the score, waveform and page views take clicks, scroll and zoom. The owners install their
// functions at start-up (the application does; the worker has no such windows); an empty hook is
// a window that has no such handling, and the window layer then does nothing for it.
//
// Global record (window_hooks.cpp): `g_WindowHooks`; `WindowHooks_ResetForTests` empties it.
// Main task only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/platform_calls.h"
#include "platform/window_table.h"

// A click as the engine's windows receive it: window coordinates with y upwards.
struct WimpMouseClickBlock {
  std::int32_t reason = 0;  // not used by the dispatcher
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t buttons = 0;  // kClick... below
  HWND window = 0;
  std::int32_t icon = 0;
};

inline constexpr int kClickSelectDouble = 4;
inline constexpr int kClickAdjustDrag = 16;
inline constexpr int kClickSelectDrag = 64;
inline constexpr int kClickAdjustSingle = 256;
inline constexpr int kClickSelectSingle = 1024;

struct WindowHooks {
  // Shell: creates the output window (and keypad) or brings it in front; opens the waveview
  // windows. Each stores the real handle in its slot.
  std::function<void()> createScoreWindows;
  std::function<void()> openWaveviewWindows;
  std::function<void()> btnInvalidateGroup;  // the score window's button group

  // Clicks.
  std::function<bool(const WimpMouseClickBlock&)> scoreMouseDown;
  std::function<bool(const WimpMouseClickBlock&)> waveviewMouseDown;
  std::function<bool(const WimpMouseClickBlock&)> viewPagesMouseDown;
  // The button went up over the view-pages window, after the drag or the click it ended.
  std::function<void()> viewPagesMouseUp;
  std::function<void(const WimpMouseClickBlock&)> scannedWindowClick;
  std::function<void(const WimpMouseClickBlock&)> inkmarksWindowClick;
  std::function<void(const WimpMouseClickBlock&)> clickEmptyToolWindow;
  std::function<void()> updateScoreHover;
  std::function<bool()> scoreItemHovered;
  std::function<void()> pageImageDoubleClick;
  std::function<void(int request)> requestPreferencesDialog;
  std::function<bool()> meterClicksOpenPreferences;  // the waveform editor's flag
  std::function<void()> resizeMeterToStoredSize;     // Palette_Resize of the meter's record
  std::function<void()> resetScoreClickState;
  std::function<void()> endScoreDrag;
  std::function<void()> scoreClickPrepare;  // run before a click reaches the score window
  std::function<bool(HWND)> windowBeingMoved;

  // The score view's scrolling and zoom.
  std::function<int()> scoreViewTopOffset;  // window units
  std::function<int()> scorePage;           // 1-based
  std::function<int()> scorePageCount;
  // Shows page `page`: the page number changes, the view state is reset, the metre at the page
  // start is found again and the view laid out again.
  std::function<void(int page)> showScorePage;
  std::function<double()> screenZoom;
  std::function<void(double zoom)> setScoreZoom;  // with its reset-scroll flag
  std::function<double(double screen)> screenToDocLength;
  std::function<double(double doc)> scaleToScreen;

  // The scanned-page window's title, after its zoom changed.
  std::function<void()> updateImageWindowTitle;

  // The waveform view's zoom.
  std::function<float()> waveviewZoom;
  std::function<void(float zoom)> setWaveviewZoom;

  // The program's own event 101: a finished rip waits to be opened.
  std::function<void()> openPendingRip;

  // Platform services of the windows (record button, extent updates). The waveform window's
  // vertical extent: measures its content rectangle against the heights of its rulers, panels
  // and tracks and stores by how much the content is taller than the visible area, for its
  // vertical scroller (`Wave_UpdateVerticalExtent`); `Sys_QueueWaveviewExtentUpdate` posts it.
  std::function<void()> updateWaveviewVerticalExtent;

  // ---- The view-pages sidebar's wheel.
  // The wheel turned over `window`'s content at (x, y) (y downwards) by `deltaY` (positive:
  // towards the top of what it shows).
  std::function<void(HWND window, int x, int y, double deltaY)> viewWheel;

  // ---- A scroller of `window`'s frame that its owner keeps (the sidebar's two) was worked: the
  // part, and for the knob and the slot the value it went to (0..1).
  std::function<void(HWND window, const std::string& scroller, host::ScrollerPart part, double value)>
      frameScrollerAction;

  // ---- The waveform window's pane views: the button released after a press in the window (after
  // the drag or the click it ended).
  std::function<void()> waveviewMouseUp;
  // The pointer left `window` (the host's leave of its content; `Mouse_SetPointerWindow` of
  // another window or none).
  std::function<void(HWND window)> pointerLeftWindow;

  // ---- The keypad palette's window: a click of the select button at (x, y) of its content
  // (y downwards) on its button views.
  std::function<bool(int x, int y)> keypadMouseDown;
};

// The table itself, `g_WindowHooks`, is declared in platform_globals.h.

void WindowHooks_ResetForTests();
