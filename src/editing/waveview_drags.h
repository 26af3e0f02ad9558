// The edit drags of the waveform window: the drag state and the callback pair that the drag
// machinery (platform/input_events.h) runs while the button is held and at its release. The
// drags built so far are the two sliders of the window's button group: the level-filter slider
// (kind 10) and the second slider (kind 11).
//
// Global records: `g_WaveviewDragState` (waveview_drags.cpp, declared in editing_globals.h); the
// running kind is `g_WaveviewDragInProgress` (song_globals.h). Main thread only.
#pragma once

#include <cstdint>

// `WaveviewDragKind` values of the slider drags.
inline constexpr int32_t kDragLevelSlider = 10;
inline constexpr int32_t kDragSecondSlider = 11;

// `WaveviewDragState`: what a slider drag remembers from its start.
struct WaveviewDragState {
  int32_t hoveredSlider = -1;     // the slider under the pointer at the start
  int32_t sliderStartValue = -1;  // its position at the start (the level slider: percent)
  bool cancelled = false;         // Escape ended the drag
};

// Starts a drag of slider 0 (the level filter, kind 10) or 1 (kind 11): remembers the hovered
// slider and its position (the filter's percentage, or the second slider's step), installs
// `WaveviewDragUpdate` and `WaveviewDragEnd` and redraws. Other values do nothing.
void BeginLevelSliderDrag(int32_t slider);
// Every move with the button held: kind 10 takes the step under the pointer (`g_SliderHover`) as
// the filter percentage and redraws when the threshold changed; kind 11 redraws when the step is
// a valid index of the second slider.
void WaveviewDragUpdate();
// The release: when the level slider ended elsewhere than it started, the change becomes one
// undo step, notes that the filter now hides leave the selection and the rhythm of every track
// is recalculated (re-detected unless the current track's bar grid was edited by hand); kind 11
// stores an undo step and recalculates the same way. Then a redraw and idle.
void WaveviewDragEnd();
