// Scrolling the waveform window to a time or a score-preview row (`ScrollWaveviewTo`), and the
// scroll that the pointer's hover state offers at the edges of the panes (`ScrollToHoverTarget`).
//
// Global records written: the time and preview scrolls (waveview_state.h, song_globals.h) and the
// track-switch animation's start values (`g_TrackSwitchAnimation`). Main thread only.
#pragma once

#include <cstdint>

// Margin between a time scrolled to and the time origin or the right edge, pixels.
inline constexpr int32_t kScrollToMarginPixels = 64;

// `ScrollWaveviewTo`: with a time (seconds, negative: none) the time axis scrolls so that the time
// lies 64 pixels right of the time origin, or with `alignRight` 64 pixels left of the right edge
// (within the scroll range); with a row (-1 none) the score preview scrolls the least that shows
// the row whole, or centres a row taller than the pane. The animation of the two scrolls starts
// when a time was given or the preview scroll changed.
void ScrollWaveviewTo(int32_t row, bool alignRight, float time);
// Performs the scroll the hover state offers: 1 the row above the hovered one, 2 the row below,
// 3 the end of the hovered note to the right edge, 4 its start to the time origin. False when the
// offered row or note is negative; true otherwise, also without a target.
bool ScrollToHoverTarget();
