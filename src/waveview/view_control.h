// The view control of the waveform window: the horizontal zoom with its anchor, the scrollable
// extent, the ranges, values and knobs of the three scrollers, redraw requests, and the
// vertical scroll of the performance pane to a pitch, a note or a span.
//
// Global records (view_control.cpp, declared in waveview_globals.h): `g_WaveScrollers` (what
// each scroller shows: value and knob proportion), `g_WaveviewExtentWidth` (the work-area width
// last set) and `LevelFilterShown`. The scroll values themselves are the shared records of
// song/waveview_records.h and the layout of waveview_state.h. Main task only, except
// `SetWaveScroll` and `SetWaveKnob`, which any thread may call.
#pragma once

#include <cstdint>

// `WaveviewScroller`: the three scrollers that the main window lends the waveform window.
enum WaveviewScroller : int32_t {
  kPerformanceScroller = 0,   // the performance pane's vertical scroller
  kScorePreviewScroller = 1,  // the score preview's vertical scroller
  kWaveviewScroller = 2,      // the time axis
};
inline constexpr int32_t kWaveviewScrollerCount = 3;

// What the scrollers show: value 0..1 and knob proportion 0..1, per `WaveviewScroller`.
struct WaveScrollerDisplay {
  double value[kWaveviewScrollerCount] = {0, 0, 0};
  double knob[kWaveviewScrollerCount] = {1, 1, 1};
};

// Sets the scroll of an axis from a fraction of its range (clamped to 0..1; a NaN fraction is
// ignored): performance and preview scrolls rounded to whole pixels, the time scroll kept
// fractional. The scroller's shown value follows on the main queue. Any thread.
void SetWaveScroll(int32_t which, double fraction);
// Sets a scroller's knob proportion on the main queue (NaN ignored). Any thread.
void SetWaveKnob(int32_t which, double proportion);

// Sets `Zoom` (pixels per second / 32) keeping the time under the anchor in place: the middle of
// the window with `anchorAtCentre`, else the pointer's last x in the window. The scroll is
// clamped into [0, extent width - window width]. Then the extent, a redraw and the title.
void SetWaveviewZoom(bool anchorAtCentre, double zoom);

// Scrolls horizontally so that t (seconds, nothing when negative) is in view with 6 px to spare:
// left of the view it lands 6 px right of the time origin; right of it 6 px from the right edge,
// or with `follow` a twelfth of the time area from the left; the end time (-1: the current
// track's analysed length) never moves left of eleven twelfths of the time area.
void ScrollWaveviewToTime(bool follow, float t, float endTime);
// The time scroller follows.

// Sets the window's work-area extent to the extent width (`WaveviewExtentWidth`) and posts a
// scroller update (no redraw, no row test, no extent) to the main queue.
void UpdateWaveviewExtent();
// Recomputes the three scroll ranges, clamps the scrolls and sets the scrollers' values and
// knobs. With `onlyIfRowsChanged` nothing is done (false) while the row units of the tracks are
// those of the last call; `setExtent` sets the extent first; `redraw` asks for a redraw.
bool UpdateWaveviewScrollbars(int32_t redraw, int32_t onlyIfRowsChanged, int32_t setExtent);

// One move of a track-row drag with the pointer `depth` pixels below the score preview's top
// (negative above it): a pointer above the pane scrolls the preview up by that distance, one
// below the pane's bottom scrolls it down by the excess (then the scrollers and a redraw); the
// target row becomes the row at content y = preview scroll + depth + half a row unit + the row
// margin, clamped to 0 .. track count (0 for a y above the first row). True when the scroll or the
// target changed. Reads and writes `g_TrackRowDragRows` and the preview scroll.
bool TrackRowDragTo(int32_t depth);

// Extent and redraw; nothing while the window handle is symbolic.
void RefreshWaveview();
// The extent when `setExtent`, then a redraw; nothing while the window handle is symbolic.
void RefreshWaveviewIf(int32_t setExtent);
// A redraw request for the waveform window.
void RedrawWaveview();

// The row extent of note `note` of the current track (its first part's pitch rounded); both 0
// for a note that does not exist.
void GetNoteRowExtent(int32_t note, int32_t* upper, int32_t* lower);
// Centres the performance pane on the span [upper, lower] (frequency-axis y), clamped into the
// scroll range; with `redraw` the pane is redrawn.
void CentreFrequencyScrollOn(int32_t upper, int32_t lower, bool redraw);
void CentreFrequencyOnPitch(uint8_t note, bool redraw);
void CentreFrequencyOnNote(int32_t note, bool redraw);
// Scrolls the performance pane by the least distance that brings [upper, lower] into view; a
// span taller than the pane shows its lower edge.
void ScrollFrequencyToRange(int32_t upper, int32_t lower, bool redraw);
void KeepNoteInFrequencyView(int32_t note, bool redraw);
// Centres on the note at or nearest to x (window pixels) of the current track, or on the
// middle of its instrument's staff range when the track has no notes.
void ScrollFrequencyToNoteAt(int32_t x, int32_t redraw);

// The performance pane's height that the frequency scrolls use: content height - status bar -
// preview height.
int32_t PerformancePaneHeight();
