// The waveform window's pointer tracking and status line: `TrackWaveviewPointer` (declared in
// editing/time_selection.h, which the engine reaches through `refreshWaveviewPointer`) measures
// the window's geometry for the track editor's hit test (editing/waveview_hit_test.h), which
// writes the hover state (editing/pointer_hit_test.h); it then sets the pointer shape and the
// status line's five texts (`g_WaveviewStatusFields`, through the status bar's setters);
// `TLGetWaveviewPointerTime` (waveview/waveview_state.h) reads the pointer time it found.
//
// Global records changed through their owners' operations: `g_WaveviewHoverState`,
// `g_WaveviewPointerShapeShown`, `g_WaveviewPointerResetRequested` (editing_globals.h),
// `g_WaveviewPointerNote`, `g_WaveviewStatusFields`. Main thread only.
#pragma once

#include "editing/pointer_hit_test.h"

// The pointer shape for the hover state (the first rule that applies: a reset request, a band, a
// button, a pending paste, a scroll target, a barline, note edges, notes, the label, the track
// selector, the note area); made current unless it is `Unchanged`, and returned.
WaveviewPointerShape ChooseWaveviewPointerShape();
// `UpdateWaveviewPointerShape`: `ChooseWaveviewPointerShape` for its effect.
void UpdateWaveviewPointerShape();

// `TrackWaveviewPointer` (editing/time_selection.h) runs the hit-test for the pointer at (x, y)
// of pane `pane` (1 performance, 2 score preview; x from the pane's left edge, y from its top).
// The frequency (Hz) at pane y of the performance pane (y from its top), after the frequency
// scroll, on the current track's transposed axis.
float WaveviewFrequencyAt(int32_t y);
