// Scroll-bar actions, the page turn and zoom.
#include "platform/windows/scroll_bars.h"

#include <algorithm>
#include <cstdint>

#include "host/ui.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"

// Turns scroll-bar actions, scroller fractions and zoom steps into new scroll positions and zoom
// values. An action is matched to a Bar, which points at the stored position, and Apply moves that
// position within the bar's limit, updates the platform scroller and asks for a redraw. Jumps to a
// given place take two steps in a fixed order: Ctl_SetValueNoOp stores the wanted value, then an
// action with kPartThumb moves the bar to it. The page turn, Window_ScrollToFraction and
// Score_ScrollToCentre all work this way.
std::int32_t g_ScannedZoomPercent = 100;

void SetWaveScrollX(float pixel) { g_WaveScrollX = pixel; }

namespace {

constexpr int kArrowStep = 16;
constexpr std::int32_t kFirstRepeatCs = 32;
constexpr std::int32_t kNextRepeatCs = 4;

// A bar's position and limit, both read from and written back to the window's owner.
struct Bar {
  // Points into storage that outlives the Bar, so writing through it scrolls the view itself.
  std::int32_t* position = nullptr;
  // A limit of 0 or less pins the bar at 0.
  std::int64_t limit = 0;
  bool vertical = false;
};

// The value last set for each bar, kept apart from the position the view is really at. The arrays
// are indexed by control number, and since ValueSlot refuses numbers below 1, element 0 stays
// unused.
struct BarValues {
  std::int32_t output[3] = {};
  std::int32_t scanned[3] = {};
  std::int32_t viewPages[3] = {};
  std::int32_t wave[4] = {};
};
BarValues g_Values;

struct RepeatState {
  bool repeating = false;
  HWND window = 0;
  int control = 0;
  int part = 0;
  std::int32_t lastCs = 0;
  bool first = true;
};
RepeatState g_Repeat;

// The view-pages window keeps its own pair of offsets and limits.
struct OwnOffsets {
  std::int32_t scrollY = 0, scrollX = 0, wavePos3 = 0, waveY = 0, waveX = 0;
};
OwnOffsets g_Own;

int TopOffset() { return g_Hooks.scoreViewTopOffset ? g_Hooks.scoreViewTopOffset() : 0; }

std::int32_t* ValueSlot(HWND window, int control) {
  if (control < 1 || control > 3) return nullptr;
  if (window == g_OutputWindow) return control <= 2 ? &g_Values.output[control] : nullptr;
  if (window == g_ScannedWindow) return control <= 2 ? &g_Values.scanned[control] : nullptr;
  if (window == g_ViewPagesWindow) return control <= 2 ? &g_Values.viewPages[control] : nullptr;
  if (window == g_WaveWindow) return &g_Values.wave[control];
  return nullptr;
}

// The bar `control` of a window other than the wave window.
bool FindBar(HWND window, int control, Bar* bar) {
  if (control != kBarVertical && control != kBarHorizontal) return false;
  bar->vertical = control == kBarVertical;
  if (window == g_OutputWindow || window == g_ScannedWindow) {
    WindowScroll& scroll = window == g_OutputWindow ? g_OutputScroll : g_ScannedScroll;
    if (bar->vertical) {
      bar->position = &scroll.scrollY;
      // The offset and the extra 1 added here are the same amount that Amount takes off the
      // visible height of the output window: with maxScrollY at 500 and an offset of 40, the limit
      // is 541.
      bar->limit = scroll.maxScrollY + (window == g_OutputWindow ? TopOffset() + 1 : 0);
    } else {
      bar->position = &scroll.scrollX;
      bar->limit = scroll.maxScrollX;
    }
    return true;
  }
  if (window == g_ViewPagesWindow) {
    bar->position = bar->vertical ? &g_Own.scrollY : &g_Own.scrollX;
    // With this limit the position stays at 0 and Apply reports no move.
    bar->limit = 0;
    return true;
  }
  return false;
}

bool FindWaveBar(int control, Bar* bar) {
  switch (control) {
    case kWaveBarTime:
      // The stored position is a float, while a Bar needs an integer to point at, so the bar works
      // on a truncated copy. The caller must write the copy back after a move.
      g_Own.waveX = static_cast<std::int32_t>(g_WaveScrollX);
      bar->position = &g_Own.waveX;
      bar->limit = g_WaveScrollMaxX;
      return true;
    case kWaveBarVertical1: {
      IntRect content{};
      Window_GetContentRect(g_WaveWindow, &content);
      bar->position = &g_WaveScrollY;
      // How far minusY0 reaches below the visible content, for example 900 against a bottom of 600
      // gives 300; content that fits gives 0.
      bar->limit = std::max<std::int64_t>(0, g_WaveExtent.minusY0 - content.bottom);
      bar->vertical = true;
      return true;
    }
    case kWaveBarVertical2:
      bar->position = &g_Own.wavePos3;
      bar->limit = 0;
      bar->vertical = true;
      return true;
    default:
      return false;
  }
}

bool Scroll_RepeatHandler(NullEventBlock*, std::int64_t);

void StartRepeat(HWND window, int control, int part) {
  // A repeat that is already running keeps its window, control and part, and the handler is not
  // registered a second time.
  if (g_Repeat.repeating) return;
  g_Repeat = RepeatState{true, window, control, part, Time_Centiseconds(), true};
  Event_RegisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                        Scroll_RepeatHandler);
}

// The amount a part moves a bar by; 0 for a part that does nothing.
std::int64_t Amount(HWND window, const Bar& bar, int control, int part) {
  IntRect content{};
  Window_GetContentRect(window, &content);
  std::int64_t page = 1;
  if (bar.vertical) {
    page = content.bottom - (window == g_OutputWindow ? TopOffset() + 1 : 0);
  } else {
    page = content.right - 16;
  }
  // Keeps a page at one unit or more, so that in a very small window page up and page down still
  // move, and in the right direction.
  page = std::max<std::int64_t>(1, page);
  switch (part) {
    case kPartLineUp:
      return -kArrowStep;
    case kPartLineDown:
      return kArrowStep;
    case kPartPageUp:
      return -page;
    case kPartPageDown:
      return page;
    case kPartThumb:
      // Gives the distance from the present position to the value stored beforehand: a stored 300
      // with the bar at 120 gives 180, and adding that in Apply lands on 300 before clamping.
      return static_cast<std::int64_t>(Ctl_GetValue(window, control)) - *bar.position;
    default:
      return 0;
  }
}

// Moves the bar by the part's amount within 0 to its limit; true when it moved.
bool Apply(HWND window, int control, int part, const Bar& bar) {
  const std::int64_t amount = Amount(window, bar, control, part);
  if (part != kPartThumb) StartRepeat(window, control, part);
  // The upper bound is raised to 0 because std::clamp requires that it is not below the lower one.
  // The sum is formed in 64 bits, so it cannot overflow before it is clamped.
  const std::int64_t target =
      std::clamp<std::int64_t>(*bar.position + amount, 0, std::max<std::int64_t>(0, bar.limit));
  // False also means that the bar already stands at its end, which Window_HandleScrollBarAction
  // relies on to turn the page.
  if (target == *bar.position) return false;
  *bar.position = static_cast<std::int32_t>(target);
  if (part != kPartThumb) Ctl_SetValueNoOp(window, control, *bar.position);
  // The test of the limit also guards the division below: position 300 of 1200 sets the scroller
  // to 0.25.
  if (EngineWindow* w = Window_Find(window); w != nullptr && bar.limit > 0) {
    // The platform scroller follows the bar.
    (bar.vertical ? w->vertical : w->horizontal).value =
        static_cast<double>(target) / static_cast<double>(bar.limit);
    host::ui::CurrentBackend().WindowChanged(window);
  }
  Window_Invalidate(window);
  return true;
}

bool IsPart(int part) {
  return part == kPartLineUp || part == kPartLineDown || part == kPartPageUp || part == kPartPageDown ||
         part == kPartThumb;
}

// As Ctl_StillTracking returns false, the first null event after StartRepeat deregisters the
// handler and clears the record, after which StartRepeat can register it again.
bool Scroll_RepeatHandler(NullEventBlock*, std::int64_t) {
  if (!g_Repeat.repeating) return true;
  if (!Ctl_StillTracking()) {
    Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                            Scroll_RepeatHandler);
    g_Repeat = RepeatState{};
    return true;
  }
  const std::int32_t wait = g_Repeat.first ? kFirstRepeatCs : kNextRepeatCs;
  if (Time_Centiseconds() - g_Repeat.lastCs >= wait) {
    g_Repeat.lastCs = Time_Centiseconds();
    g_Repeat.first = false;
    Window_HandleScrollBarAction(g_Repeat.window, g_Repeat.control, g_Repeat.part);
  }
  return true;
}

}  // namespace

bool Window_HandleScrollBarAction(HWND window, int control, int part) {
  if (window != 0 && Window_IsReal(g_WaveWindow) && window == g_WaveWindow) {
    return Window_HandleWaveScrollBarAction(window, control, part);
  }
  if (window == 0 || control == 0 || part == 0 || !Window_IsReal(window)) return false;
  if (window != g_OutputWindow && window != g_ScannedWindow && window != g_ViewPagesWindow) return false;
  Bar bar;
  if (!FindBar(window, control, &bar)) return false;
  // An unknown part on a known bar counts as handled, though nothing moves.
  if (!IsPart(part)) return true;
  const bool moved = Apply(window, control, part, bar);
  if (moved && window == g_OutputWindow && !bar.vertical) Window_Invalidate(g_PageImageWindow);
  const Hooks& hooks = g_Hooks;
  // The page turns only when the bar could not move at all. With a limit of 541 and a page of 559,
  // page down from 300 first goes to 541, and the next page down shows the following page from its
  // start.
  if (!moved && window == g_OutputWindow && bar.vertical && (part == kPartPageUp || part == kPartPageDown) &&
      hooks.scorePage && hooks.scorePageCount && hooks.showScorePage) {
    const int page = hooks.scorePage();
    const bool up = part == kPartPageUp;
    if (up ? page > 1 : page < hooks.scorePageCount()) {
      hooks.showScorePage(up ? page - 1 : page + 1);
      Bar turned;
      // Looked up again because the new page is laid out afresh and may have another limit than
      // the one in bar.
      FindBar(window, control, &turned);
      // Page up shows the new page's end, page down its start.
      Ctl_SetValueNoOp(window, control, up ? static_cast<std::int32_t>(turned.limit) : 0);
      // This inner call cannot turn a further page, because kPartThumb is not one of the page
      // parts.
      Window_HandleScrollBarAction(window, control, kPartThumb);
    }
  }
  if (window == g_OutputWindow && hooks.btnInvalidateGroup) hooks.btnInvalidateGroup();
  return true;
}

bool Window_HandleWaveScrollBarAction(HWND window, int control, int part) {
  if (window == 0 || control == 0 || part == 0 || window != g_WaveWindow) return false;
  Bar bar;
  if (!FindWaveBar(control, &bar)) return false;
  if (!IsPart(part)) return true;
  // Written back only after a move, so a press at the end of the bar keeps the fraction of
  // g_WaveScrollX. A move drops it: 120.75 is taken as 120, and one line down stores 136.
  if (Apply(window, control, part, bar) && control == kWaveBarTime)
    g_WaveScrollX = static_cast<float>(g_Own.waveX);
  return true;
}

// Stores the value without scrolling; an action with kPartThumb has to follow for the view to
// move. Unknown windows and controls are ignored.
void Ctl_SetValueNoOp(HWND window, int control, std::int32_t value) {
  if (std::int32_t* slot = ValueSlot(window, control)) *slot = value;
}

std::int32_t Ctl_GetValue(HWND window, int control) {
  const std::int32_t* slot = ValueSlot(window, control);
  // An unknown bar reads as 0, which callers cannot tell from a stored 0.
  return slot != nullptr ? *slot : 0;
}

bool Ctl_StillTracking() { return false; }

void Window_ScrollToFraction(HWND window, bool vertical, double fraction) {
  if (!Window_IsReal(window)) return;
  // The main window's scrollers scroll the score window while it shows it as its child.
  if (const EngineWindow* score = Window_Find(g_OutputWindow);
      window == g_WaveWindow && score != nullptr && score->parent == window && score->visible)
    window = g_OutputWindow;
  // The waveform window's performance scroller is its controller's.
  if (window == g_WaveWindow && vertical && g_Hooks.waveviewScrollerAction(0, 2, fraction)) return;
  Bar bar;
  int control = 0;
  if (window == g_WaveWindow) {
    control = vertical ? kWaveBarVertical1 : kWaveBarTime;
    if (!FindWaveBar(control, &bar)) return;
  } else {
    control = vertical ? kBarVertical : kBarHorizontal;
    if (!FindBar(window, control, &bar)) return;
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  // The added 0.5 rounds to the nearest unit: half of a limit of 541 is 270.5 and becomes 271.
  Ctl_SetValueNoOp(window, control,
                   static_cast<std::int32_t>(fraction * static_cast<double>(bar.limit) + 0.5));
  Window_HandleScrollBarAction(window, control, kPartThumb);
  // Comes after the action because Apply has stored the fraction of the rounded position, 271/541
  // in that example, and this puts the exact 0.5 back. It also covers bars with a limit of 0, for
  // which Apply stores nothing.
  if (EngineWindow* w = Window_Find(window)) (vertical ? w->vertical : w->horizontal).value = fraction;
}

bool Scroll_RepeatActive() { return g_Repeat.repeating; }

// Adds half the content size to the scroll position and converts the sum to document lengths:
// scrollX 200 in a content 800 wide converts 600. Without the conversion hook the result is a
// default point.
DocumentPoint Score_VisibleCentre() {
  const Hooks& hooks = g_Hooks;
  IntRect content{};
  Window_GetContentRect(g_OutputWindow, &content);
  const double halfWidth = content.right / 2.0;
  const double halfHeight = content.bottom / 2.0;
  if (!hooks.screenToDocLength) return {};
  return DocumentPoint{hooks.screenToDocLength(g_OutputScroll.scrollX + halfWidth),
                       hooks.screenToDocLength(g_OutputScroll.scrollY + halfHeight)};
}

// Reverses Score_VisibleCentre at the present zoom. A point near the edge can give a value outside
// the bar's range, such as 300 - 400 = -100, which Apply clamps to 0.
void Score_ScrollToCentre(DocumentPoint point) {
  const Hooks& hooks = g_Hooks;
  if (!hooks.scaleToScreen) return;
  IntRect content{};
  Window_GetContentRect(g_OutputWindow, &content);
  Ctl_SetValueNoOp(g_OutputWindow, kBarHorizontal,
                   static_cast<std::int32_t>(hooks.scaleToScreen(point.x) - content.right / 2.0));
  Window_HandleScrollBarAction(g_OutputWindow, kBarHorizontal, kPartThumb);
  Ctl_SetValueNoOp(g_OutputWindow, kBarVertical,
                   static_cast<std::int32_t>(hooks.scaleToScreen(point.y) - content.bottom / 2.0));
  Window_HandleScrollBarAction(g_OutputWindow, kBarVertical, kPartThumb);
}

void Window_ZoomBy(HWND window, double factor) {
  const Hooks& hooks = g_Hooks;
  if (window == 0) return;
  if (window == g_OutputWindow) {
    // Taken before the zoom changes, since the conversion from screen to document depends on it.
    const DocumentPoint centre = Score_VisibleCentre();
    if (hooks.screenZoom && hooks.setScoreZoom) {
      const double zoom = hooks.screenZoom() * factor;
      // A zoom outside the range is refused, not cut to the nearest bound.
      if (zoom >= kScoreZoomMin && zoom <= kScoreZoomMax) hooks.setScoreZoom(zoom);
    }
    // Re-centred even when the zoom was refused.
    Score_ScrollToCentre(centre);
  } else if (window == g_ScannedWindow) {
    // The cast drops the fraction, so steps in and out need not cancel: 125 by 1.25 gives 156, and
    // 156 by 0.8 gives 124.
    const auto percent = static_cast<std::int32_t>(g_ScannedZoomPercent * factor);
    if (percent >= kScannedZoomMin && percent <= kScannedZoomMax) {
      g_ScannedZoomPercent = percent;
      if (hooks.updateImageWindowTitle) hooks.updateImageWindowTitle();
    }
  } else if (window == g_WaveWindow) {
    if (!hooks.waveviewZoom || !hooks.setWaveviewZoom) return;
    const float zoom = static_cast<float>(hooks.waveviewZoom() * factor);
    if (zoom >= kWaveZoomMin && zoom <= kWaveZoomMax) hooks.setWaveviewZoom(zoom);
  }
}

void ScrollBars_ResetForTests() {
  g_Values = BarValues{};
  // Must come before the record is cleared, since afterwards nothing would tell that the handler
  // is still registered and the next StartRepeat would register it again.
  if (g_Repeat.repeating) {
    Event_DeregisterHandler(kNullEventKind, g_NullEventWildcardWindow, g_NullEventWildcardIcon,
                            Scroll_RepeatHandler);
  }
  g_Repeat = RepeatState{};
  g_Own = OwnOffsets{};
  g_ScannedZoomPercent = 100;
}
