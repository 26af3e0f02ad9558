// Palette placement from a corner of the visible screen area.
#include "platform/windows/palettes.h"

#include <string_view>

#include "platform/input/input_events.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"

namespace {

// Converts between a palette's dock record and its place on the screen. Palette_Place turns the
// corner and offsets into a position, and Palette_NoteMoved turns the place where the window was
// left into a corner and offsets, both against the area from ReferenceArea. Opening and resizing
// go through Palette_Place, and a resize first sets g_SkipNotices so that the notices of its own
// moves do not re-anchor the record.
constexpr int kMarginFar = 6;    // in from the right and bottom edges
constexpr int kMinimumTop = 72;  // below the top of the area

int g_SkipNotices = 0;

struct Area {
  int top, left, bottom, right;
};

Area ReferenceArea(const PaletteDock& dock) {
  // Without the test for 0, a dock that has no window would match g_MeterWindow while that is 0
  // too, and be measured against the wave window.
  const HWND anchor = dock.window == g_MeterWindow && dock.window != 0 ? g_WaveWindow : g_OutputWindow;
  Rect r{};
  GetWindowRect(0, &r, anchor);
  return Area{r.top, r.left, r.bottom, r.right};
}

}  // namespace

HWND Palette_OpenWithKey(PaletteDock* dock, const TCHAR* name, const char* titleKey) {
  TCHAR title[256] = {};
  Msg_Lookup(g_MsgDefaultFile, titleKey, title, 256);
  return Palette_Open(dock, name, title);
}

HWND Palette_Open(PaletteDock* dock, const TCHAR* name, const TCHAR* title) {
  const std::u16string_view which = name != nullptr ? std::u16string_view(name) : std::u16string_view();
  if (which == u"VelKeypad") {
    Palette_OpenKeypad();
    dock->window = g_KeypadWindow;
  } else if (which == u"TLMeter") {
    dock->window = g_MeterWindow;
  } else {
    return 0;
  }
  Window_SetTitle(dock->window, title);
  Window_SetPosition(dock->window, 0, 0, 0, dock->width, dock->height, 13);
  Palette_Place(dock);
  return dock->window;
}

void Palette_Place(PaletteDock* dock) {
  if (dock->corner > kCornerBottomRight) return;
  const Area a = ReferenceArea(*dock);
  const int w = dock->width;
  const int h = dock->height;
  int left = 0;
  int top = 0;
  const bool rightCorner = dock->corner == kCornerTopRight || dock->corner == kCornerBottomRight;
  const bool bottomCorner = dock->corner == kCornerBottomLeft || dock->corner == kCornerBottomRight;
  if (!rightCorner) {
    if (dock->x < 0) dock->x = 0;
    if (a.left + w + dock->x >= a.right) dock->x = a.right - 1 - w - a.left;
    left = a.left + dock->x;
  } else {
    const int left0 = a.right - w - kMarginFar;
    // Puts the palette's left edge on the area's: for an area from 0 to 1000 and a width of 200,
    // left0 is 794, so an x of -900 becomes -794 and left 0.
    if (left0 + dock->x < a.left) dock->x = a.left + w + kMarginFar - a.right;
    if (dock->x >= 0) dock->x = -1;
    left = left0 + dock->x;
  }
  if (!bottomCorner) {
    if (a.top + h + dock->y >= a.bottom) dock->y = a.bottom - 1 - h - a.top;
    top = a.top + dock->y;
    // Checked after the bottom edge, so the minimum top wins for a palette too tall to keep both.
    if (top < a.top + kMinimumTop) {
      dock->y = kMinimumTop;
      top = a.top + kMinimumTop;
    }
  } else {
    if (dock->y >= 0) dock->y = -1;
    const int top0 = a.bottom - h - kMarginFar;
    top = top0 + dock->y;
    if (top < a.top + kMinimumTop) {
      dock->y = a.top + kMinimumTop + h + kMarginFar - a.bottom;
      top = a.top + kMinimumTop;
    }
  }
  Window_SetPosition(dock->window, 3, left, top, 0, 0, 14);
}

void Palette_Resize(PaletteDock* dock, std::int32_t width, std::int32_t height) {
  dock->width = width;
  dock->height = height;
  // One counter serves all palettes. It is set before the moves because their notices may arrive
  // while the moves still run.
  g_SkipNotices = 2;
  Palette_Place(dock);
  if (dock->corner <= kCornerBottomRight) Window_SetPosition(dock->window, 0, 0, 0, width, height, 13);
  Window_Invalidate(dock->window);
}

void Palette_NoteMoved(PaletteDock* dock) {
  // Tested before the counter, so notices during window creation do not use up skips.
  if (g_WindowsBeingCreated) return;
  if (g_SkipNotices > 0) {
    --g_SkipNotices;
    return;
  }
  IntRect f{};
  Window_GetRect(dock->window, &f);
  const Area a = ReferenceArea(*dock);
  const int paletteX = (f.left + f.right) / 2;
  const int paletteY = (f.top + f.bottom) / 2;
  const int areaX = (a.left + a.right) / 2;
  const int areaY = (a.top + a.bottom) / 2;
  const bool left = paletteX < areaX;
  const bool above = paletteY < areaY;
  // The comparisons are strict, so a palette centred exactly on the area's middle goes to the
  // right or bottom corner.
  dock->corner =
      above ? (left ? kCornerTopLeft : kCornerTopRight) : (left ? kCornerBottomLeft : kCornerBottomRight);
  dock->x = left ? f.left - a.left : f.right + kMarginFar - a.right;
  dock->y = above ? f.top - 16 - a.top : f.bottom + kMarginFar - a.bottom;
}

void Palette_ResetForTests() { g_SkipNotices = 0; }
