// The waveform window's state and layout records, the end of a drag, the time axis, the mapping of
// times between the bar grids of two tracks, the staves' end time, the ruler's bar subdivisions,
// and the score preview's rows and the bar positions of times (waveview_rows.h). The reset of the view's
// records is in waveview_reset.cpp.
#include "waveview/waveview_state.h"

#include <algorithm>
#include <cmath>

#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/track_types.h"
#include "song/waveview_records.h"
#include "song/waveview_view_state.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"

// Holds the waveform window's shared records and turns times into places: pixels on the time axis,
// bars on a track's grid, and row offsets in the score preview. Times from another track pass
// through MapTimeToCurrentTrack, which calls MapTimeBetweenTracks and blends two of its results
// while a track switch is easing; song end, bar lookup and bar positions all build on it. Row tops
// and hit tests both derive from GetTrackRowHeight, so a change there moves drawing and pointer
// lookup together. The functions read the global track table and layout directly, without locking.
WaveviewLayout g_WaveviewLayout;
WaveviewState g_WaveviewState;
TrackSwitchAnimation g_TrackSwitchAnimation;
VisibleTimeRange g_VisibleTimeRange;
// Fields run top, left, bottom, right, so this start value is 1024 wide and 768 high.
// Waveview_LayoutPanes replaces it when the panes change size.
IntRect g_WaveviewHeadlessArea{0, 0, 768, 1024};

void Waveview_EndDrag() { SetWaveviewDragInProgress(0); }

// ---- Time axis ------------------------------------------------------------------------------------

double WaveviewPixelsPerSecond() { return static_cast<double>(g_WaveviewZoom) * 32.0; }

int32_t WaveviewTimeOrigin() {
  const WaveviewLayout& l = g_WaveviewLayout;
  return l.LeftMargin + l.HeaderWidth + l.InstrumentColumnWidth + l.OriginGap + 2 * l.StaffSpace + 22;
}

// With the start layout the fixed part is 102 + 8 + 16 = 126 pixels; 10 seconds at zoom 4 add
// 1280, giving 1406. GetSongEndTime is eased during a track switch, so this width can change from
// step to step.
int32_t WaveviewExtentWidth() {
  const WaveviewLayout& l = g_WaveviewLayout;
  double end = 0;
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    end = TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(g_TLCurrentTrack)), g_TLCurrentTrack);
  }
  end = std::max(end, static_cast<double>(GetSongEndTime()));
  return WaveviewTimeOrigin() + l.TailMargin + l.RightMargin + l.ExtraRightMargin +
         static_cast<int32_t>(std::trunc(end * g_WaveviewZoom * 32.0 + 0.5));
}

void GetWaveviewVisibleArea(int32_t, IntRect* area) {
  if (area == nullptr) return;
  *area = IntRect{0, 0, g_WaveviewHeadlessArea.bottom - g_WaveviewHeadlessArea.top,
                  g_WaveviewHeadlessArea.right - g_WaveviewHeadlessArea.left};
}

// ---- Time mapping -----------------------------------------------------------------------------------

namespace {

// Start and end of bar i of a track that has at least i + 1 barlines.
void BarSpan(const TLTrack& track, uint32_t i, float* start, float* end) {
  *start = i == 0 ? track.gridOrigin : track.barTimes[i - 1];
  *end = track.barTimes[i];
}

}  // namespace

// Finds the source bar holding t, then scales t's offset in that bar to the length of the target
// bar with the same index. An index outside the track table returns t unchanged.
float MapTimeBetweenTracks(int32_t target, int32_t source, float t) {
  if ((g_WaveviewNoteMode & kNoteModePitchBend) != 0) return t;
  if (!TLIsTrackIndex(source) || !TLIsTrackIndex(target)) return t;
  const TLTrack& from = g_TLTracks[source];
  const uint32_t n = std::min(from.barCount, kTLMaxBars);
  if (n == 0) return t;
  // The 0.001 s tolerance puts a time at or just before a barline into the bar that starts there,
  // so float rounding does not drop it into the bar before.
  uint32_t i = 0;
  while (i < n && !(t + 0.001f < from.barTimes[i])) ++i;
  // A time past the last barline is measured against the last bar, so the formula below
  // extrapolates beyond that bar's end.
  if (i == n) i = n - 1;
  float d, e;
  BarSpan(from, i, &d, &e);
  const TLTrack& to = g_TLTracks[target];
  const uint32_t m = std::min(to.barCount, kTLMaxBars);
  float g, f;
  if (i < m) {
    BarSpan(to, i, &g, &f);
  } else {
    // The target has no bar i, so one is made up at the current track's bar length. With 2
    // barlines, the last at 4 s, and a length of 2 s, bar 3 runs from 6 to 8 s.
    const float length = GetBarDuration(false, nullptr);
    g = m == 0 ? static_cast<float>(i) * length : to.barTimes[m - 1] + static_cast<float>(i - m) * length;
    f = g + length;
  }
  // A bar of no length on the source would divide by zero: the time stays at the bar's start.
  if (e == d) return g;
  // Example: t = 3 in a source bar from 2 to 4 s, with a target bar from 3 to 6 s, gives 1 * 3 / 2
  // + 3 = 4.5 s.
  return (t - d) * (f - g) / (e - d) + g;
}

void SetTrackSwitchTimeScrollStart(float scroll) { g_TrackSwitchAnimation.startTimeScroll = scroll; }

void SetTrackSwitchTimeScrollTarget(float scroll) { g_TrackSwitchAnimation.targetTimeScroll = scroll; }

void SetTrackSwitchPreviewStart(int32_t previousTrack, int32_t scroll) {
  g_TrackSwitchAnimation.previousTrack = previousTrack;
  g_TrackSwitchAnimation.startPreviewScroll = scroll;
}

void SetTrackSwitchPreviewTarget(int32_t scroll) { g_TrackSwitchAnimation.targetPreviewScroll = scroll; }

// A positive step count switches on the blending in MapTimeToCurrentTrack, which reads
// previousTrack, so that track must be set by then.
void StartTrackSwitchSteps(int32_t steps, int32_t now) {
  g_TrackSwitchAnimation.stepsRemaining = steps;
  g_TrackSwitchAnimation.lastStepTime = now;
}

float MapTimeToCurrentTrack(int32_t source, float t) {
  const TrackSwitchAnimation& a = g_TrackSwitchAnimation;
  if (a.stepsRemaining > 0) {
    const float before = MapTimeBetweenTracks(a.previousTrack, source, t);
    const float now = MapTimeBetweenTracks(g_TLCurrentTrack, source, t);
    // s + 1 is the weight of the old track's time. With 8 switch steps it is about 0.83 at 8
    // remaining and 0.015 at 1, so the last step lands close to the unblended result used at 0.
    const double s =
        std::sin(a.stepsRemaining * (M_PI / 2) / (g_WaveviewLayout.TrackSwitchSteps + 1) - M_PI / 2);
    return static_cast<float>(now - (s + 1) * (now - before));
  }
  if (g_TLCurrentTrack < 0 || g_TLCurrentTrack == source || !TLIsTrackIndex(g_TLCurrentTrack)) return t;
  return MapTimeBetweenTracks(g_TLCurrentTrack, source, t);
}

float GetSongEndTime() {
  if (g_TLTrackCount == 0) return 0;
  const int32_t longest = TLGetLongestTrack();
  const TLTrack& t = g_TLTracks[longest];
  const uint32_t bars = std::min(t.barCount, kTLMaxBars);
  if ((t.flags & kTLTrackFlagSequence) == 0 && bars > 0) {
    return MapTimeToCurrentTrack(longest, t.barTimes[bars - 1]);
  }
  // A pitch-contour track, or one without barlines, ends with its analysed frames; this length is
  // not mapped to the current track.
  return static_cast<float>(TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(longest)), longest));
}

// ---- Ruler subdivisions ---------------------------------------------------------------------------

int32_t ChooseRulerSubdivision(BarSubdivisionMark* marks, float) {
  int32_t track = g_TLCurrentTrack < 0 ? 0 : g_TLCurrentTrack;
  const TLTrack* record = static_cast<uint32_t>(track) < TLMaxTracks() ? &g_TLTracks[track] : nullptr;
  const int32_t top = record != nullptr ? record->timeSigNumerator : 0;
  const int32_t bottom = record != nullptr ? record->timeSigDenominator : 0;
  int32_t count = 0;
  if (top > 0) {
    const double z = g_WaveviewZoom * 0.25;
    // Tops such as 6, 9 and 12 group their units in threes: in 6/8 only unit 3 gets a beat mark
    // inside the bar, the others get subdivision marks. A top of 3 stays simple.
    const bool compound = top > 5 && top % 3 == 0;
    // u is the number of parts each unit is cut into. The limits lie 0.001 below whole values so
    // that a zoom of exactly 8 (z = 2) already counts.
    int32_t u = 1;
    if (bottom < 3 && z > 5.999) {
      u = 16;
    } else if (bottom < 5 && z > 3.999) {
      u = 8;
    } else if (z > 2.999) {
      u = 4;
    } else if (z > 1.999) {
      u = 2;
    }
    // Between these limits u is still 1, and kind 255 marks are placed instead: at thirds of each
    // unit, or in compound time at the middle of each group of three, 0.25 and 0.75 in 6/8.
    const bool intermediate = z > 1.499 && z <= 1.999;
    for (int32_t i = 0; i < top; ++i) {
      if (i > 0) {
        const uint8_t kind = !compound || i % 3 == 0 ? 1 : 2;
        marks[count++] = {static_cast<double>(i) / top, kind};
      }
      if (!intermediate) {
        for (int32_t k = 1; k < u; ++k) marks[count++] = {(static_cast<double>(k) / u + i) / top, 2};
      } else if (!compound) {
        marks[count++] = {(i + 1.0 / 3.0) / top, 255};
        marks[count++] = {(i + 2.0 / 3.0) / top, 255};
      } else if (i % 3 == 1) {
        marks[count++] = {(i + 0.5) / top, 255};
      }
    }
  }
  marks[count] = {1.0, 0};
  return count;
}

// Multiplying by 257 widens an 8-bit channel to 16 bits: 255 becomes 65535.
RGBColor GetPlaybackModeColour(int32_t) { return RGBColor{180 * 257, 180 * 257, 255 * 257}; }

void FontSpec_Init(FontSpec* spec, const char* name, int32_t size) {
  spec->name = name;
  spec->size = size;
}

// FontSpec_Init only stores the pointer and size, so there is nothing to free.
void FontSpec_Release(FontSpec*) {}

// ---- Rows and bars of the score preview (waveview_rows.h) ----------------------------------------

namespace {

// Does not check the index; callers must pass a track inside the table. A track with no note list
// still takes one unit.
int32_t TrackRowUnits(int32_t track) {
  const TLTrack& t = g_TLTracks[track];
  if ((t.flags & kTLTrackFlagSequence) != 0) return 1;
  return t.listCount > 1 ? 2 : 1;
}

const TLTrack* CurrentBarTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

}  // namespace

int32_t CountTrackRowUnits() {
  int32_t units = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) units += TrackRowUnits(static_cast<int32_t>(t));
  return units;
}

namespace {

// The sum of the heights of rows 0 .. track - 1, in track order.
int32_t RowTopInOrder(int32_t track) {
  int32_t top = 0;
  for (int32_t t = 0; t < track && static_cast<uint32_t>(t) < g_TLTrackCount; ++t)
    top += GetTrackRowHeight(t);
  return top;
}

}  // namespace

// Example with three rows of 180: dragging row 0 to target 2 puts it at 360 - 180 = 180, row 1 at
// 0, and leaves row 2 at 360. A target equal to the source or one past it changes nothing.
int32_t GetTrackRowTop(int32_t track) {
  const int32_t top = RowTopInOrder(track);
  const int32_t s = g_TrackRowDragRows.source, g = g_TrackRowDragRows.target;
  if (g_WaveviewDragInProgress != kTrackRowDragKind || s < 0 || static_cast<uint32_t>(s) >= g_TLTrackCount)
    return top;
  const int32_t moved = GetTrackRowHeight(s);
  // The dragged row sits where it lands: after the rows before the target, less its own height
  // when it came from above the target.
  if (track == s) return s < g ? RowTopInOrder(g) - moved : RowTopInOrder(g);
  if (g <= track && track < s) return top + moved;
  if (s < track && track < g) return top - moved;
  return top;
}

// With the start layout a one-staff track is 120 + 60 = 180 high, a two-staff track 300 and a
// pitch-contour track 120.
int32_t GetTrackRowHeight(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  const WaveviewLayout& layout = g_WaveviewLayout;
  if ((g_TLTracks[track].flags & kTLTrackFlagSequence) != 0) return layout.RowUnitHeight;
  return layout.RowUnitHeight * TrackRowUnits(track) + 2 * layout.RowMargin;
}

// Adds up heights in track order and ignores the drag overlay of GetTrackRowTop, so the answer
// does not shift while rows are shown displaced. A y exactly on a boundary belongs to the lower
// row.
int32_t TrackRowAtY(int32_t y) {
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  if (y < 0) return count;
  int32_t top = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t height = GetTrackRowHeight(t);
    if (y < top + height) return t;
    top += height;
  }
  return count;
}

int32_t FindFirstNoteModeTrack() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) == 0) return static_cast<int32_t>(t);
  }
  return -1;
}

int32_t FindBarAtTime(float* previous, float* barline, bool useLongest, double timeSeconds) {
  if (previous != nullptr) *previous = -1;
  if (barline != nullptr) *barline = -1;
  const TLTrack* current = CurrentBarTrack();
  if (current == nullptr) return 0;
  const int32_t source = useLongest && g_TLTrackCount > 0 ? TLGetLongestTrack() : g_TLCurrentTrack;
  const TLTrack& track = g_TLTracks[source];
  // The margin moves a time just short of a barline into the next bar. With a frame period of 0.01
  // s and barlines at 2 and 4 s, 1.995 s gives a limit of 2.006 and so bar 1.
  const double limit = timeSeconds + 0.001 + current->framePeriod;
  const uint32_t count = std::min(track.barCount, kTLMaxBars);
  for (uint32_t bar = 0; bar < count; ++bar) {
    const float end = MapTimeToCurrentTrack(source, track.barTimes[bar]);
    if (!(end > limit)) continue;
    if (barline != nullptr) *barline = end;
    if (previous != nullptr) {
      *previous = MapTimeToCurrentTrack(source, bar == 0 ? track.gridOrigin : track.barTimes[bar - 1]);
    }
    return static_cast<int32_t>(bar);
  }
  return static_cast<int32_t>(count);
}

int32_t FindBarAtTime(int32_t, double timeSeconds) {
  return FindBarAtTime(nullptr, nullptr, false, timeSeconds);
}

// Example: with a grid start of 0 and barlines at 2 and 4 s, 3 s gives 1.5. Unlike FindBarAtTime
// there is no tolerance, and a time exactly on a barline opens the next bar.
float ViewTimeToBarPosition(double timeSeconds) {
  if (g_WaveviewNoteMode == kNoteModePitchBend || g_TLTrackCount == 0) return static_cast<float>(timeSeconds);
  const int32_t source = TLGetLongestTrack();
  const TLTrack& track = g_TLTracks[source];
  const uint32_t count = std::min(track.barCount, kTLMaxBars);
  if (count == 0) return 0;
  double start = MapTimeToCurrentTrack(source, track.gridOrigin);
  if (timeSeconds < start) return -1.0f;
  for (uint32_t bar = 0; bar < count; ++bar) {
    const double end = MapTimeToCurrentTrack(source, track.barTimes[bar]);
    if (timeSeconds < end) {
      return static_cast<float>(bar + (end > start ? (timeSeconds - start) / (end - start) : 0));
    }
    start = end;
  }
  // Staying just below the count keeps the whole part a valid bar index: 1.999 for two bars.
  return static_cast<float>(count) - 0.001f;
}

// Stores the value as given, without limiting it to PreviewScrollRange or asking for a redraw.
void SetWaveviewPreviewScroll(int32_t pixel) { g_WaveviewState.PreviewScroll = pixel; }
