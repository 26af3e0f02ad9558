// The score window's scrolling: its scroll offsets and ranges (`g_OutputScroll`, platform) and its
// two scrollers' values and knobs.
#include <algorithm>
#include <cmath>

#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "shell/score_window.h"

namespace {

// Keeps the score window's scroll offsets in step with the values of its two scrollers. A caller
// can set a fraction, move by pixels or give offsets outright; each way updates both the offset
// and the scroller. The offsets live in g_OutputScroll and change even when there is no real
// window, in which case the scroller part is skipped.
EngineWindow* ScoreWindow() { return Window_IsReal(g_OutputWindow) ? Window_Find(g_OutputWindow) : nullptr; }

void SetScroll(bool vertical, double fraction) {
  // NaN would pass through the clamp, and converting it to an integer is undefined.
  if (std::isnan(fraction)) return;
  fraction = std::clamp(fraction, 0.0, 1.0);
  if (EngineWindow* w = ScoreWindow()) (vertical ? w->vertical : w->horizontal).value = fraction;
  int32_t& offset = vertical ? g_OutputScroll.scrollY : g_OutputScroll.scrollX;
  const int32_t range = vertical ? g_OutputScroll.maxScrollY : g_OutputScroll.maxScrollX;
  // Rounds to the nearest pixel: 0.5 of a range of 301 gives 151.
  offset = static_cast<int32_t>(fraction * range + 0.5);
  Wimp_SetScroll(g_OutputWindow);  // the scrollers show it
}

void SetKnob(bool vertical, double proportion) {
  if (std::isnan(proportion)) return;
  if (EngineWindow* w = ScoreWindow()) (vertical ? w->vertical : w->horizontal).knob = proportion;
}

void ScrollBy(bool vertical, int32_t delta) {
  const int32_t range = vertical ? g_OutputScroll.maxScrollY : g_OutputScroll.maxScrollX;
  // Also protects the division by `range` below.
  if (range == 0) return;
  int32_t& offset = vertical ? g_OutputScroll.scrollY : g_OutputScroll.scrollX;
  // The sum is taken in 64 bits so that a large delta cannot overflow. With range 100, offset 90
  // plus 30 stops at 100, and 90 minus 120 stops at 0.
  offset = std::max<int32_t>(0, static_cast<int32_t>(std::min<int64_t>(int64_t{offset} + delta, range)));
  if (EngineWindow* w = ScoreWindow())
    (vertical ? w->vertical : w->horizontal).value = static_cast<double>(offset) / range;
  Wimp_SetScroll(g_OutputWindow);
}

}  // namespace

void SetScoreScrollV(double fraction) { SetScroll(true, fraction); }
void SetScoreScrollH(double fraction) { SetScroll(false, fraction); }
void SetScoreKnobV(double proportion) { SetKnob(true, proportion); }
void SetScoreKnobH(double proportion) { SetKnob(false, proportion); }
void ScrollScoreByV(int32_t delta) { ScrollBy(true, delta); }
void ScrollScoreByH(int32_t delta) { ScrollBy(false, delta); }

void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical) {
  *horizontal = g_OutputScroll.scrollX;
  *vertical = g_OutputScroll.scrollY;
}

void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical) {
  EngineWindow* w = ScoreWindow();
  // A shown window keeps its offsets within its ranges.
  Wimp_SetOutputScrollOffsets(horizontal, vertical, w != nullptr);
  if (w != nullptr) {
    // Uses the stored offset, which may have been limited to the range, and leaves the scroller
    // alone when the range is 0.
    if (g_OutputScroll.maxScrollX > 0)
      w->horizontal.value = double(g_OutputScroll.scrollX) / g_OutputScroll.maxScrollX;
    if (g_OutputScroll.maxScrollY > 0)
      w->vertical.value = double(g_OutputScroll.scrollY) / g_OutputScroll.maxScrollY;
  }
  Window_Invalidate(g_OutputWindow);
}

void ScrollScoreBy(int32_t horizontal, int32_t vertical) {
  if (horizontal != 0) ScrollScoreByH(horizontal);
  if (vertical != 0) ScrollScoreByV(vertical);
}
