// The performance view (section 1 of the waveform window): the per-paint values that its
// painters share, the background, beat lines, barlines, pitch grid or staff lines, the gutter,
// the after-song area, the playback cursor, the frame and the track label, with the notes
// (performance_notes.h) drawn between the grid and the gutter.
//
// Global records: `g_StaffLineExtent` (performance_view.cpp, declared in waveview_globals.h),
// rewritten every paint and read by the pointer hit testing. Main task only.
#pragma once

#include <cstdint>

#include "waveview/performance_paint.h"

// The vertical extent of barlines and beat lines, frequency-axis y (-1 unset).
struct StaffLineExtent {
  int32_t top = -1;
  int32_t bottom = -1;
};

// Fills `paint` for the current track and the view state (the paint pass's set-up of the
// performance view; the song's lock held).
void PreparePerformancePaint(const IntRect& dirty, PerformancePaint* paint);
// Draws the whole performance view into the current drawing context.
void DrawPerformanceView(PerformancePaint* paint);
