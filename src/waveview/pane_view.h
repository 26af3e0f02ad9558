// The pane views of the waveform window (`WaveviewView`): what a pane does with the wheel.
// The pane's sections are `WaveviewSection` 1 (performance) and 2 (score preview).
//
// Global records: none of its own; writes the view state's scrolls and zoom (waveview_state.h).
// Main thread only.
#pragma once

#include <cstdint>

// `scrollWheel:` of a pane: with Command a zoom by 1.5 (a step of 1 or more) or 2/3 (-1 or less),
// else 1, anchored at the pointer when the new zoom lies within 1.7391305 .. 40 (else nothing);
// without Command a scroll of trunc(delta x -40) pixels, x10 with Option (after the cut): dx
// moves the time axis, dy the pane's own vertical scroll (section 1 the performance pane, 2 the
// score preview, any other section ignores it), each followed by the scrollers' update (redraw,
// with extent), which clamps the scroll into its range.
void WaveviewView_ScrollWheel(int32_t section, double dx, double dy, bool command, bool option);
