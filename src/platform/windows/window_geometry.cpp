// Window geometry, visibility, redraw requests, positions and the interface fonts.
#include <algorithm>

#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/drawing/font_layer.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"

namespace {

// Answers where a window is and carries out requests to move, show, hide, redraw or close it,
// working on the records of the window table. Rectangles are computed as 16-bit values by
// GetWindowRect and GetWindowContentRect, then widened for the IntRect callers. Window 0 stands
// for the visible screen area. Changes go through the table's own calls, while redraws, and hiding
// from another task, are posted to the main loop.
std::int16_t Cut16(long long value) { return static_cast<std::int16_t>(value); }

// True for a nonzero handle that does not name a real window; such handles have no rectangle.
bool IsPseudo(HWND window) { return window != 0 && !Window_IsReal(window); }

void VisibleArea(HWND forWindow, Rect* out) {
  const ScreenInfo screen = Window_Screen(forWindow);
  // Without a screen the caller gets an empty rectangle rather than old contents.
  if (!screen.present) {
    *out = Rect{0, 0, 0, 0};
    return;
  }
  *out = Rect{Cut16(screen.visibleTop), Cut16(screen.visibleLeft), Cut16(screen.visibleBottom),
              Cut16(screen.visibleRight)};
}

IntRect Widen(const Rect& r) { return IntRect{r.top, r.left, r.bottom, r.right}; }

}  // namespace

void GetWindowRect(HWND window, Rect* out, HWND forWindow) {
  if (IsPseudo(window)) return;
  if (window == 0) {
    VisibleArea(forWindow, out);
    return;
  }
  // forWindow only chooses the screen when window is 0. A real one beside a real window is logged,
  // and the output is left unwritten.
  if (Window_IsReal(forWindow)) {
    Window_AssertionFailed("void GetWindowRect(HWND, Rect *, HWND)",
                           "At most one of hwnd & forWindow should be non-NULL");
    return;
  }
  const EngineWindow* w = Window_Find(window);
  // The rectangle leaves out the title bar: top 100, height 322 and a title bar of 22 give 122 to
  // 422.
  if (w == nullptr) return;
  *out = Rect{Cut16(static_cast<long long>(w->top) + w->titleBar), Cut16(w->left),
              Cut16(static_cast<long long>(w->top) + w->height),
              Cut16(static_cast<long long>(w->left) + w->width)};
}

void GetWindowContentRect(HWND window, Rect* out, HWND forWindow) {
  if (window == 0) {
    GetWindowRect(0, out, forWindow);
    return;
  }
  // Content coordinates start at 0, 0 below the title bar, so only the size matters here.
  const EngineWindow* w = Window_Find(window);
  if (w == nullptr) return;
  *out = Rect{0, 0, Cut16(w->height - w->titleBar), Cut16(w->width)};
}

void Window_GetRect(HWND window, IntRect* out) {
  // Tested before the call because GetWindowRect would return without writing, and the zeroed
  // local rectangle would then overwrite the caller's values.
  if (IsPseudo(window) || (window != 0 && Window_Find(window) == nullptr)) return;
  Rect r{};
  GetWindowRect(window, &r, 0);
  *out = Widen(r);
}

void Window_GetContentRect(HWND window, IntRect* out, HWND forWindow) {
  if (IsPseudo(window) || (window != 0 && Window_Find(window) == nullptr)) return;
  Rect r{};
  GetWindowContentRect(window, &r, forWindow);
  *out = Widen(r);
}

bool Window_IsVisible(HWND window) {
  const EngineWindow* w = Window_Find(window);
  return w != nullptr && w->visible;
}

bool Window_IsVisibleRef(HWND window) { return Window_IsVisible(window); }

host::draw::Context* GetWindowCGContext(HWND window) {
  // The keypad palette draws its own buttons; no one else draws into it.
  if (window == g_KeypadWindow) return nullptr;
  const EngineWindow* w = Window_Find(window);
  return w != nullptr ? w->drawContext : nullptr;
}

int Window_Invalidate(HWND window) {
  if (Window_Find(window) == nullptr) return 0;
  // The request carries the handle, not the record: a window closed before the request runs is
  // simply not found then.
  host::MainLoop_Post([window] {
    EngineWindow* w = Window_Find(window);
    if (w == nullptr) return;
    if (w->controller.setViewNeedsDisplay) {
      w->controller.setViewNeedsDisplay();
    } else {
      host::ui::CurrentBackend().InvalidateView(window, host::ui::ViewArea{});
    }
  });
  return 0;
}

void Window_Close(HWND window) {
  EngineWindow* w = Window_Find(window);
  if (w == nullptr) return;
  if (w->controller.windowWillClose) {
    // The handler may close other windows; it runs before this one leaves the table.
    auto willClose = w->controller.windowWillClose;
    // Called through a copy, which stays alive if the handler removes this record. The record is
    // not touched afterwards; Window_Destroy searches by handle and does nothing if the window is
    // already gone.
    willClose();
  }
  Window_Destroy(window);
}

void Window_OrderFront(HWND window) {
  if (Window_Find(window) == nullptr) return;
  Window_SetVisible(window, true);
  Window_OrderToFront(window);
}

// The flags name what to leave alone, so flags of 0 resize, move, reorder and make key, in that
// order.
void Window_SetPosition(HWND window, int orderKind, int x, int y, int width, int height, int flags) {
  EngineWindow* w = Window_Find(window);
  if (w == nullptr) return;
  if ((flags & kWindowKeepSize) == 0) {
    // The frame's bottom edge stays where it is, as the platform keeps a frame's origin.
    const int bottom = w->top + w->height;
    // With top 100 and height 300 the bottom is 400, so a new height of 200 puts the top at 200.
    Window_SetFrame(window, w->left, bottom - height, width, height);
  }
  if ((flags & kWindowKeepPosition) == 0) {
    // Runs after the resize and so keeps the new size; y replaces the top worked out above.
    Window_SetFrame(window, x, y, w->width, w->height);
  }
  if ((flags & kWindowKeepOrder) == 0) {
    // Kinds 1 to 3 bring the window to the front and 4 to 6 send it to the back, showing it either
    // way. Other kinds change nothing.
    if (orderKind >= 1 && orderKind <= 3) {
      Window_SetVisible(window, true);
      Window_OrderToFront(window);
    } else if (orderKind >= 4 && orderKind <= 6) {
      Window_SetVisible(window, true);
      Window_OrderToBack(window);
    }
  }
  if ((flags & kWindowNotKey) == 0) {
    Window_SetVisible(window, true);
    // Window_MakeKey also orders to the front, so a window sent to the back above ends up in front
    // unless kWindowNotKey is set.
    Window_MakeKey(window);
  }
}

void Window_Hide(HWND window) {
  if (Window_Find(window) == nullptr) return;
  auto hide = [window] {
    // Hidden first, so that it has given up the key state before another document window takes
    // over.
    Window_SetVisible(window, false);
    Window_ActivateNext(window);
  };
  if (Task_IsMainTask()) {
    hide();
  } else {
    host::MainLoop_Post(hide);
  }
}

void Font_SelectUIFont(int styleNumber) {
  struct UIFont {
    int number;
    const TCHAR* family;
    int style;
    double size;
  };
  static constexpr UIFont kFonts[] = {
      {0, u"Lucida Grande", 0, 13}, {1, u"Lucida Grande", 1, 13}, {2, u"Lucida Grande", 0, 11},
      {3, u"Lucida Grande", 0, 10}, {4, u"Geneva", 2, 10},        {16, u"Times", 0, 15},
      {17, u"Times", 1, 15},
  };
  // A number not in the table leaves the current font as it is.
  for (const UIFont& font : kFonts) {
    if (font.number == styleNumber) {
      Font_SetFont(font.family, font.style, font.size);
      return;
    }
  }
}

void Icon_SetText(HWND, int, const TCHAR*) {}

void Icon_GetText(HWND, int, TCHAR*) {}

void Icon_SetNumber(HWND window, int icon, int value) {
  const std::u16string text = Str_Utf8ToUtf16(std::to_string(value));
  Icon_SetText(window, icon, text.c_str());
}

int Icon_GetNumber(HWND window, int icon) {
  // Zeroed so that a call that writes no text reads as an empty string and gives 0.
  TCHAR buffer[256] = {};
  Icon_GetText(window, icon, buffer);
  int value = 0;
  // Stops at the first character that is not a digit: "42a" gives 4, then 4 * 10 + 2 = 42, and
  // "-5" gives 0.
  for (const TCHAR* p = buffer; *p >= u'0' && *p <= u'9'; ++p) value = value * 10 + (*p - u'0');
  return value;
}

void Dlg_SelectItemText(const DialogItem& item) {
  // An accepted dialog would have characters 0 to 32767 of the item selected; none has items.
  static_cast<void>(item);
}
