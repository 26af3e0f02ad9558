// The waveform window's view control: zoom around an anchor, extent and scrollers, redraw
// requests and the vertical scrolls of the performance pane to a pitch, a note or a span.
#include "waveview/view_control.h"

#include <algorithm>
#include <cmath>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/instrument_lookup.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/staff_line_tables.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

// Zoom, window extent, scroll positions, scroll ranges and the displayed scrollers are kept
// consistent here. The extent follows from the zoom, the ranges from the extent and the pane
// sizes, and each scroll is held within its range before its scroller is told the fraction. Scroll
// values change at once, but the scroller displays are updated by functions posted to the main
// queue. The scrolls to a time, pitch, note or span rely on the ranges last stored by
// `UpdateWaveviewScrollbars`, so it has to run after a change of content or layout.
WaveScrollerDisplay g_WaveScrollers;
// The width last handed to the window. `UpdateWaveviewScrollbars` derives the time range from this
// copy, so it stays stale until `UpdateWaveviewExtent` runs.
int32_t g_WaveviewExtentWidth = 0;

namespace {

bool WindowExists() { return Window_IsReal(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

bool ValidScroller(int32_t which) { return which >= 0 && which < kWaveviewScrollerCount; }

int32_t ContentWidth() {
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  return area.right - area.left;
}

int32_t ContentHeight() {
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  return area.bottom - area.top;
}

// The fraction scroll / range that a scroller shows; NaN (ignored by `SetWaveScroll`) when the
// range is 0 or negative, so a pane taller than its content leaves its scroller where it is.
double Fraction(double scroll, double range) { return range > 0 ? scroll / range : std::nan(""); }

// Redraws the performance pane after a vertical scroll.
void RedrawPerformancePane() { RedrawWaveview(); }

void StorePerformanceScroll(int32_t scroll, bool redraw) {
  const int32_t range = g_WaveviewFreqScrollRange;
  // The outer max is applied last, so a negative range, from a pane taller than its content,
  // yields scroll 0.
  SetWaveviewFreqScroll(std::max(0, std::min(scroll, range)));
  // This computes the scroll again from the fraction; the rounding there returns the same integer,
  // for example 37 / 120 * 120 + 0.5 cut to 37.
  SetWaveScroll(kPerformanceScroller, Fraction(g_WaveviewFreqScroll, range));
  if (redraw) RedrawPerformancePane();
}

// The time scroll, mirrored into the window layer's horizontal offset of the wave window, which
// its scroller actions move.
void StoreTimeScroll(float scroll) {
  // Both copies must change together: `UpdateWaveviewScrollbars` takes the window layer's offset
  // as the current scroll, so a value stored only here would be overwritten.
  SetWaveviewTimeScroll(scroll);
  SetWaveScrollX(scroll);
}

// The performance pane's scroller is the window's vertical one: it shows the value and the knob.
// The time axis's horizontal scroller follows the window layer's own offset and extent.
void ShowOnWindowScroller(int32_t which, double value, double knob) {
  // Callers pass -1 for whichever of value and knob they are not setting.
  if (which == kPerformanceScroller && WindowExists())
    Window_ShowScroller(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle), true, value, knob);
}

const TLNoteList* CurrentNotes() {
  // The sign is tested before the cast, which would turn a negative track into a large index.
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack].lists[0];
}

}  // namespace

// ---- Scrollers --------------------------------------------------------------------------------

void SetWaveScroll(int32_t which, double fraction) {
  // NaN has to be caught before the clamp, which would pass it on into the conversion to an
  // integer.
  if (std::isnan(fraction) || !ValidScroller(which)) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  switch (which) {
    case kPerformanceScroller:
      SetWaveviewFreqScroll(static_cast<int32_t>(std::trunc(g_WaveviewFreqScrollRange * f + 0.5)));
      break;
    case kScorePreviewScroller:
      g_WaveviewState.PreviewScroll =
          static_cast<int32_t>(std::trunc(g_WaveviewLayout.PreviewScrollRange * f + 0.5));
      break;
    default:
      // The time scroll keeps its fraction of a pixel, unlike the other two, which are rounded to
      // whole pixels.
      StoreTimeScroll(static_cast<float>(g_WaveviewLayout.TimeScrollRange * f));
      break;
  }
  // The scroll itself is already stored; only the display waits for the queue. Index and fraction
  // are captured by value because the call has returned by then.
  MainQueue_Post([which, f] {
    g_WaveScrollers.value[which] = f;
    ShowOnWindowScroller(which, f, -1);
  });
}

void SetWaveKnob(int32_t which, double proportion) {
  // A knob size changes no scroll position and, unlike the fraction, is not clamped here; the
  // callers below limit it to 1.
  if (std::isnan(proportion) || !ValidScroller(which)) return;
  MainQueue_Post([which, proportion] {
    g_WaveScrollers.knob[which] = proportion;
    ShowOnWindowScroller(which, -1, proportion);
  });
}

// ---- Zoom and extent ----------------------------------------------------------------------------

void SetWaveviewZoom(bool anchorAtCentre, double zoom) {
  const int32_t width = ContentWidth();
  // The anchor is measured in the window's own coordinates: the pointer x that the panes record
  // is a view coordinate, so the window's left edge is 0 for both anchors.
  int32_t anchorX = width / 2;
  if (!anchorAtCentre) {
    PointerBlock pointer;
    Wimp_ReadPointer(&pointer);
    anchorX = pointer.x;
  }
  // The anchor's distance from the start of the time axis, which must stay the same across the
  // zoom.
  const int32_t a = anchorX - WaveviewTimeOrigin();
  // The scale is 32 pixels per second at zoom 1. With zoom 1, scroll 320 and a = 160 the anchor is
  // at 480 / 32 = 15 s; at zoom 2 that time lies at 960, so the wanted scroll is 960 - 160 = 800.
  const double anchorTime = (a + g_WaveviewTimeScroll) / (g_WaveviewZoom * 32.0);
  // The anchor time needs the old zoom, so it must be worked out before this store.
  StoreWaveviewZoom(static_cast<float>(zoom));
  // The width is computed afresh because the stored extent still belongs to the old zoom at this
  // point.
  const int32_t largest = std::max(0, WaveviewExtentWidth() - width);
  const int32_t wanted = static_cast<int32_t>(std::trunc(zoom * 32.0 * anchorTime)) - a;
  StoreTimeScroll(static_cast<float>(std::min(largest, std::max(0, wanted))));
  UpdateWaveviewExtent();
  RedrawWaveview();
  g_Hooks.updateWaveviewTitle();
}

void UpdateWaveviewExtent() {
  g_WaveviewExtentWidth = WaveviewExtentWidth();
  Wimp_SetExtent(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle), 0, 0, g_WaveviewExtentWidth, 0);
  // The posted call passes 0 for `setExtent`; with anything else the two functions would keep
  // triggering each other through the queue.
  MainQueue_Post([] { UpdateWaveviewScrollbars(0, 0, 0); });
}

bool UpdateWaveviewScrollbars(int32_t redraw, int32_t onlyIfRowsChanged, int32_t setExtent) {
  const int32_t units = CountTrackRowUnits();
  // With unchanged rows nothing further happens, not even a requested redraw, and false tells the
  // caller so.
  if (onlyIfRowsChanged != 0 && units == g_WaveviewState.LastRowUnits) return false;
  g_WaveviewState.LastRowUnits = units;
  if (setExtent != 0) UpdateWaveviewExtent();
  WaveviewLayout& l = g_WaveviewLayout;

  // Behind a real window its scroller actions move the window layer's offset: take it up first.
  if (WindowExists()) SetWaveviewTimeScroll(g_WaveScrollX);
  const int32_t w = ContentWidth();
  l.TimeScrollRange = std::max(0, g_WaveviewExtentWidth - w);
  // The offset taken from the window may exceed a range that has just shrunk; the clamped value is
  // written back to both copies.
  StoreTimeScroll(std::max(0.0f, std::min(g_WaveviewTimeScroll, static_cast<float>(l.TimeScrollRange))));
  const bool noTimeRange = l.TimeScrollRange == 0;
  SetWaveScroll(kWaveviewScroller, noTimeRange ? 1.0 : g_WaveviewTimeScroll / l.TimeScrollRange);
  // The knob is the visible share of the content: width 800 of an extent of 3200 gives range 2400
  // and 800 / 3200 = 0.25. A zero range shows a full knob and avoids the division by zero in the
  // line above.
  SetWaveKnob(kWaveviewScroller, noTimeRange ? 1.0 : std::min(1.0, double(w) / (l.TimeScrollRange + w)));

  const int32_t h = PerformanceViewHeight();
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  // The range may be negative: a scale 400 high in a pane of 500 gives -100. The scroll then
  // clamps to 0, the fraction is NaN and is ignored, and the knob's 500 / 400 is cut to 1.
  SetWaveviewFreqScrollRange(scale.height - h);
  SetWaveviewFreqScroll(std::max(0, std::min(g_WaveviewFreqScroll, g_WaveviewFreqScrollRange)));
  SetWaveScroll(kPerformanceScroller, Fraction(g_WaveviewFreqScroll, g_WaveviewFreqScrollRange));
  SetWaveKnob(kPerformanceScroller, std::min(1.0, double(h) / (h + g_WaveviewFreqScrollRange)));

  const int32_t p = ScorePreviewHeight();
  // Content height less pane height, with a margin above and below each track: 5 units of 40 and 3
  // tracks with margin 4 make 224, so a pane of 100 leaves a range of 124.
  l.PreviewScrollRange = units * l.RowUnitHeight + static_cast<int32_t>(g_TLTrackCount) * l.RowMargin * 2 - p;
  g_WaveviewState.PreviewScroll = std::max(0, std::min(g_WaveviewState.PreviewScroll, l.PreviewScrollRange));
  SetWaveScroll(kScorePreviewScroller, Fraction(g_WaveviewState.PreviewScroll, l.PreviewScrollRange));
  SetWaveKnob(kScorePreviewScroller, std::min(1.0, double(p) / (p + l.PreviewScrollRange)));

  if (redraw != 0) RedrawWaveview();
  return true;
}

bool TrackRowDragTo(int32_t depth) {
  const int32_t before = g_WaveviewState.PreviewScroll;
  const int32_t pane = ScorePreviewHeight();
  // Outside the pane the preview scrolls by the overshoot: depth 215 in a pane of 200 moves it 15
  // down, depth -10 moves it 10 up.
  if (depth < 0) {
    g_WaveviewState.PreviewScroll = before + depth;
  } else if (depth > pane) {
    g_WaveviewState.PreviewScroll = before + depth - pane;
  }
  if (g_WaveviewState.PreviewScroll != before) UpdateWaveviewScrollbars(1, 0, 0);  // clamps the scroll
  const WaveviewLayout& l = g_WaveviewLayout;
  // Uses the scroll after clamping. The added half row and margin shift the switch from one target
  // to the next away from the row's edge.
  const int32_t y = g_WaveviewState.PreviewScroll + depth + l.RowUnitHeight / 2 + l.RowMargin;
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  // Above the first row the target is the top (the row walk answers the count there).
  const int32_t target = y < 0 ? 0 : std::clamp(TrackRowAtY(y), 0, count);
  const int32_t oldTarget = g_TrackRowDragRows.target;
  SetTrackRowDragRows(g_TrackRowDragRows.source, target);
  // At either end of the range the clamp restores the old scroll, so dragging on past the end
  // reports no change unless the target moved.
  return g_WaveviewState.PreviewScroll != before || g_TrackRowDragRows.target != oldTarget;
}

void RefreshWaveview() {
  if (!WindowExists()) return;
  UpdateWaveviewExtent();
  RedrawWaveview();
}

void RefreshWaveviewIf(int32_t setExtent) {
  if (!WindowExists()) return;
  if (setExtent != 0) UpdateWaveviewExtent();
  RedrawWaveview();
}

void RedrawWaveview() { Window_Invalidate(static_cast<HWND>(g_WaveviewState.WaveviewWindowHandle)); }

void TLRequestWaveviewRedraw() { RedrawWaveview(); }

// ---- Scrolling to a time ----------------------------------------------------------------------------

void ScrollWaveviewToTime(bool follow, float t, float endTime) {
  if (t < 0) return;
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  const double pps = WaveviewPixelsPerSecond();
  const int32_t origin = WaveviewTimeOrigin();
  double end = endTime;
  // An end time of exactly -1 asks for the current track's length; without a valid track the end
  // is 0.
  if (endTime == -1.0f) {
    end = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount
              ? TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(g_TLCurrentTrack)), g_TLCurrentTrack)
              : 0;
  }
  const int32_t width = area.right - area.left;
  // x is the position at scroll 0, so the visible edges below have the scroll added to them.
  const int32_t x = static_cast<int32_t>(t * pps + origin);
  const int32_t xEnd = static_cast<int32_t>(end * pps + origin);
  const int32_t w = width - origin;
  const int32_t range = g_WaveviewLayout.TimeScrollRange;
  // Following puts the time a twelfth of the pane plus 6 pixels from the left; otherwise it lands
  // 6 pixels inside the right edge. With origin 0, width 1200 and x = 3000 the scrolls are 2894
  // and 1806.
  int32_t candidate =
      follow ? std::min(range, std::max(0, x - w / 12 - 6)) : std::min(range, std::max(0, x + 6 - width));
  // Keeps the end from moving further left than eleven twelfths of the pane: with xEnd = 3500 in
  // the same example the limit is 3500 - 1100 = 2400, which replaces 2894.
  candidate = std::min(candidate, std::max(0, (xEnd - origin) - 11 * w / 12));
  int32_t right = static_cast<int32_t>(std::trunc(g_WaveviewTimeScroll + 0.5)) + width - 6;
  // When following, the view turns a twelfth of the pane before the right edge, so what comes next
  // is already in sight.
  if (follow) right -= w / 12;
  const float left = static_cast<float>(origin) + g_WaveviewTimeScroll + 6;
  // A time already between the two edges leaves the scroll untouched, which keeps repeated calls
  // from moving the view.
  if (x <= right && x >= left) return;
  // A time left of the view is brought just 6 pixels inside the left edge, whether following or
  // not.
  const int32_t scroll = x < left ? std::min(range, std::max(0, x - origin - 6)) : candidate;
  StoreTimeScroll(static_cast<float>(scroll));
  SetWaveScroll(kWaveviewScroller, range > 0 ? static_cast<double>(scroll) / range : std::nan(""));
}

// ---- Vertical scrolls of the performance pane -----------------------------------------------------

int32_t PerformancePaneHeight() {
  return ContentHeight() - g_WaveviewLayout.StatusBarHeight - ScorePreviewHeight();
}

// A missing track or an index out of range gives 0 and 0, with which `CentreFrequencyOnNote`
// scrolls to the top.
void GetNoteRowExtent(int32_t note, int32_t* upper, int32_t* lower) {
  *upper = 0;
  *lower = 0;
  const TLNoteList* notes = CurrentNotes();
  if (notes == nullptr || note < 0 || static_cast<uint32_t>(note) >= notes->count) return;
  const float pitch = notes->notes[note].parts[0].pitch;
  // The pitch is a fraction and is rounded to the nearest note; the clamp must precede the cast,
  // which would wrap values outside a byte.
  GetPitchRowExtent(static_cast<uint8_t>(std::clamp(std::lround(pitch), 0L, 127L)), upper, lower);
}

void CentreFrequencyScrollOn(int32_t upper, int32_t lower, bool redraw) {
  const int32_t pane = PerformancePaneHeight() - g_WaveviewLayout.FrequencyOriginY;
  // Rows 400 to 420 in a pane of 300 give 410 - 150 = 260. Near the top the result would be
  // negative and is held at 0.
  StorePerformanceScroll(std::max(0, (upper + lower) / 2 - pane / 2), redraw);
}

void CentreFrequencyOnPitch(uint8_t note, bool redraw) {
  int32_t upper, lower;
  GetPitchRowExtent(note, &upper, &lower);
  CentreFrequencyScrollOn(upper, lower, redraw);
}

void CentreFrequencyOnNote(int32_t note, bool redraw) {
  int32_t upper, lower;
  GetNoteRowExtent(note, &upper, &lower);
  CentreFrequencyScrollOn(upper, lower, redraw);
}

void ScrollFrequencyToRange(int32_t upper, int32_t lower, bool redraw) {
  const int32_t origin = g_WaveviewLayout.FrequencyOriginY;
  const int32_t pane = PerformancePaneHeight();
  int32_t s = g_WaveviewFreqScroll;
  bool moved = false;
  if (upper < origin + s) {
    s = upper - origin;
    moved = true;
  }
  // Tested against the scroll already moved for the upper edge, so for a span taller than the pane
  // the lower edge wins. When neither edge is outside, the function returns without storing or
  // redrawing.
  if (pane + s < lower) {
    s = lower - pane;
  } else if (!moved) {
    return;
  }
  StorePerformanceScroll(s, redraw);
}

void KeepNoteInFrequencyView(int32_t note, bool redraw) {
  int32_t upper, lower;
  GetNoteRowExtent(note, &upper, &lower);
  ScrollFrequencyToRange(upper, lower, redraw);
}

void ScrollFrequencyToNoteAt(int32_t x, int32_t redraw) {
  const TLNoteList* notes = CurrentNotes();
  if (notes != nullptr && notes->count > 0) {
    // x counts from the start of the content, not from the window's edge, as no time scroll is
    // added.
    const double t = (x - WaveviewTimeOrigin() + 1) / WaveviewPixelsPerSecond();
    int32_t chosen = 0;
    double best = 99999.0;
    for (uint32_t i = 0; i < notes->count; ++i) {
      const TLNote& n = notes->notes[i];
      // Notes below the level filter are passed over. If none passes, the choice stays at note 0
      // and that one is centred.
      if (!NotePassesLevelFilter(&n, g_TLCurrentTrack, -1.0f)) continue;
      // The millisecond at both ends bridges tiny gaps; the first note that contains the time ends
      // the search.
      if (n.start - 0.001 <= t && t < n.end + 0.001) {
        chosen = static_cast<int32_t>(i);
        break;
      }
      const double distance = t < n.start ? n.start - t : t - n.end;
      // The strict comparison keeps the earlier note on a tie. At 5.0 s a note ending at 4.8 loses
      // to one starting at 5.1.
      if (distance < best) {
        best = distance;
        chosen = static_cast<int32_t>(i);
      }
    }
    CentreFrequencyOnNote(chosen, redraw != 0);
    return;
  }
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return;
  InstrumentClefInfo clefs{};
  int8_t transposition = 0;
  LookupGeneralMidiInstrument(g_TLTracks[g_TLCurrentTrack].instrumentName, &transposition, -1, nullptr,
                              &clefs, nullptr);
  // `GetStaffPitchRange` subtracts its t, so the negated value adds the transposition: with -12
  // the treble range 64..77 becomes 52..65.
  const int32_t k = -transposition;
  // An instrument without clefs is treated as treble.
  if (clefs.count == 0) clefs.clefs[0] = 2;
  int32_t low = 0, high = 0;
  if (clefs.clefs[0] == kClefTrebleAndBass) {
    InstrumentClefInfo treble{{2}, {0}, 1}, bass{{8}, {0}, 1};
    int32_t trebleLow, trebleHigh, bassLow, bassHigh;
    GetStaffPitchRange(&treble, k, &trebleLow, &trebleHigh);
    GetStaffPitchRange(&bass, k, &bassLow, &bassHigh);
    low = bassLow;
    high = trebleHigh;
  } else {
    GetStaffPitchRange(&clefs, k, &low, &high);
  }
  // Centres on the middle of the staff, rounded up: without transposition the treble range gives
  // (64 + 77 + 1) / 2 = 71, and bass and treble together give (43 + 77 + 1) / 2 = 60.
  CentreFrequencyOnPitch(static_cast<uint8_t>(std::clamp((low + high + 1) / 2, 0, 127)), redraw != 0);
}
