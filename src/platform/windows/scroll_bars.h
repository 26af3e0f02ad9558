// Scroll-bar actions and window zoom: the engine's windows ask for an action on one of their
// bars by part code (arrow, page, thumb); positions stay between 0 and each bar's limit; at the
// ends of a score page the page turns; arrow and page clicks register a repeat that the next
// null event ends. Zoom multiplies a window's zoom by a factor within the window's limits, the
// score keeping its visible centre in place.
//
// Global records (scroll_bars.cpp): the bars' values, the repeat state and the scanned-page
// window's zoom percentage; `ScrollBars_ResetForTests` puts them back. Main task only.
#pragma once

#include <cstdint>

#include "platform/windows/window_table.h"

// Part codes.
inline constexpr int kPartLineUp = 20;
inline constexpr int kPartLineDown = 21;
inline constexpr int kPartPageUp = 22;
inline constexpr int kPartPageDown = 23;
inline constexpr int kPartThumb = 129;

// Bars (controls) of a window: the score, scanned-page and view-pages windows have a vertical
// and a horizontal bar; the wave window its horizontal time bar and two vertical bars.
inline constexpr int kBarVertical = 1;
inline constexpr int kBarHorizontal = 2;
inline constexpr int kWaveBarTime = 1;
inline constexpr int kWaveBarVertical1 = 2;
inline constexpr int kWaveBarVertical2 = 3;

// Zoom limits.
inline constexpr double kScoreZoomMin = 0.1;
inline constexpr double kScoreZoomMax = 8;
inline constexpr int kScannedZoomMin = 10;
inline constexpr int kScannedZoomMax = 897;
inline constexpr float kWaveZoomMin = 1.7391305f;
inline constexpr float kWaveZoomMax = 40.0f;

bool Window_HandleScrollBarAction(HWND window, int control, int part);

// The wave window's horizontal scroll (`g_WaveScrollX`, pixels) that its time bar shows.
void SetWaveScrollX(float pixel);
bool Window_HandleWaveScrollBarAction(HWND window, int control, int part);

// The value a thumb part moves a bar to (`Ctl_SetValueNoOp`, `Ctl_GetValue`).
void Ctl_SetValueNoOp(HWND window, int control, std::int32_t value);
std::int32_t Ctl_GetValue(HWND window, int control);
// The button is never still held on a control here: a repeat ends at the first null event.
bool Ctl_StillTracking();
// The platform scroller of a window was moved by the user to `fraction` (0 to 1) of its range:
// the bar's value becomes that part of its limit and the thumb part is applied.
void Window_ScrollToFraction(HWND window, bool vertical, double fraction);
// Whether an arrow or page repeat is registered.
bool Scroll_RepeatActive();

struct DocumentPoint {
  double x = 0;
  double y = 0;
};
void Window_ZoomBy(HWND window, double factor);
DocumentPoint Score_VisibleCentre();
void Score_ScrollToCentre(DocumentPoint point);

void ScrollBars_ResetForTests();
