// One paint of the waveform window: set-up under the song's lock, the score preview section and
// the end of the create-score command's preview pass. The performance view's drawing is not part
// of this unit.
#include "waveview/waveview_paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/drawing/drawing.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/wide_format.h"
#include "platform/windows/scroll_bars.h"
#include "rhythm/key_estimation.h"
#include "score/staff/staff_instrument.h"
#include "scorebuild/clef_choice.h"
#include "song/audio_records.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/waveview_view_state.h"
#include "waveview/frequency_axis.h"
#include "waveview/performance_view.h"
#include "waveview/pitch_traces.h"
#include "waveview/preview_headers.h"
#include "waveview/preview_painter.h"
#include "waveview/preview_staves.h"
#include "waveview/view_control.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_palette.h"
#include "waveview/waveview_rows.h"
#include "waveview/waveview_state.h"

TrackDisplayCache g_TrackDisplayCache;
PreviewArrowTargets g_PreviewArrowTargets;
PreviewSelectionBars g_PreviewSelectionBars;

namespace {

double TrackSeconds(int32_t track) {
  return TLFramesToSeconds(static_cast<int32_t>(TLGetFrameCount(track)), track);
}

// Looks up the instrument of every track whose name changed since the last paint.
void RefreshTrackDisplayCache() {
  TrackDisplayCache& cache = g_TrackDisplayCache;
  if (!cache.namesInitialised) {
    for (TrackDisplayCacheEntry& entry : cache.tracks) entry.name[0] = 0;
    cache.namesInitialised = true;
  }
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    TrackDisplayCacheEntry& entry = cache.tracks[t];
    const TLTrack& track = g_TLTracks[t];
    if (entry.name[0] != 0 && Str_ICompare(entry.name, track.instrumentName) == 0) continue;
    std::memcpy(entry.name, track.instrumentName, sizeof entry.name);
    entry.name[kTLNameUnits - 1] = 0;
    entry.clefs = InstrumentClefInfo{};
    int8_t transposition = 0;
    LookupScoreStaffInstrument(track.instrumentName, &transposition, static_cast<int32_t>(t), nullptr,
                               &entry.clefs, nullptr);
    if (entry.clefs.count == 0) entry.clefs.clefs[0] = 2;
    entry.transposition = static_cast<int8_t>(-transposition);
    if (static_cast<int32_t>(t) == g_TLCurrentTrack)
      g_WaveviewState.CurrentTransposition = entry.transposition;
  }
}

// Writes each track's estimated key into its key byte, unless the user set the key.
void EstimateKeys() {
  if (g_TLKeySetForAllTracks != 0 || g_TLTrackCount == 0) return;
  int8_t intervals[kTLTrackCapacity] = {};
  int8_t keys[kTLTrackCapacity] = {};
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    intervals[t] = g_TrackDisplayCache.tracks[t].transposition;
    keys[t] = g_TLTracks[t].keySignature;
  }
  EstimateTrackKeys(intervals, keys, -1, -1.0, -1.0);
  TLSetTrackKeySignatures(keys);
}

RGBColor RowColour(int32_t track) {
  const bool marked = track < static_cast<int32_t>(TLMaxTracks()) && g_TLTrackMarks[track] != 0;
  return track == g_TLCurrentTrack || marked ? WaveviewPalette::kPreviewRowCurrent
                                             : WaveviewPalette::kPreviewRowOther;
}

// The current track's row: filled with h = (225,230,252), with three 1-px lines above and below
// it fading from h into the background g = (200,205,245).
void HighlightCurrentRow(const PreviewCanvas& canvas, int32_t x, int32_t width) {
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return;
  const int32_t top = GetTrackRowTop(g_TLCurrentTrack);
  const int32_t height = GetTrackRowHeight(g_TLCurrentTrack);
  for (int k = 0; k < 3; ++k) {
    auto mix = [k](int h, int g) { return (h * (3 - k) + g * k) / 3; };
    const RGBColor c = Gdi_RGB(mix(225, 200), mix(230, 205), mix(252, 245));
    PreviewFillRect(canvas, c, x, top - 1 - k, width, 1);
    PreviewFillRect(canvas, c, x, top + height + k, width, 1);
  }
  PreviewFillRect(canvas, WaveviewPalette::kPreviewCurrentRow, x, top, width, height);
}

// The time selection in bar time: its ends' bar positions are kept for the pointer handling; a
// bar selection shows as a band with an edge at each end, a selection whose ends meet as a
// cursor with a triangle at the top and at the bottom.
void DrawPreviewTimeSelection(const PreviewCanvas& canvas, const PreviewView& view, int32_t paneHeight,
                              const IntRect& area) {
  float start = -1, end = -1;
  if (!g_Hooks.timeSelectionSpan(&start, &end) || start < 0 || end < 0) return;
  g_PreviewSelectionBars.start = ViewTimeToBarPosition(start);
  g_PreviewSelectionBars.end = ViewTimeToBarPosition(end);
  auto x = [&](float bars) {
    return view.origin + static_cast<int32_t>(BarPositionToViewTime(bars) * view.pixelsPerSecond);
  };
  const int32_t x0 = x(g_PreviewSelectionBars.start), x1 = x(g_PreviewSelectionBars.end);
  const int32_t top = g_WaveviewState.PreviewScroll, bottom = top + paneHeight;
  if (start != end) {
    if (!g_Hooks.rangeSelectionShown()) return;
    PreviewFillRect(canvas, Gdi_RGBConst(195, 195, 224), x0, top, x1 - x0, paneHeight);
    PreviewFillRect(canvas, WaveviewPalette::kPreviewSelection, x0, top, 1, paneHeight);
    PreviewFillRect(canvas, WaveviewPalette::kPreviewSelection, x1 - 1, top, 1, paneHeight);
    return;
  }
  PreviewFillRect(canvas, WaveviewPalette::kPreviewSelection, x0, top, 1, paneHeight);
  // The top triangle is the larger while the preview fills the window's height.
  const bool fills = area.bottom - g_WaveviewLayout.StatusBarHeight <= paneHeight;
  const double half = fills ? 5 : 3, height = fills ? 6 : 4, cx = x0 + 0.5;
  const RGBColor dark = Gdi_RGBConst(68, 68, 97);
  PreviewFillTriangle(canvas, dark, cx - half, top, cx + half, top, cx, top + height);
  PreviewFillTriangle(canvas, dark, cx - 5, bottom, cx + 5, bottom, cx, bottom - 6);
}

// Arrows at the pane's top and bottom that point to the marked track of highest index whose
// row's middle lies above, and below, the pane; their tracks go to the pointer handling.
void DrawMarkedTrackArrows(const PreviewCanvas& fixed, int32_t paneHeight) {
  g_PreviewArrowTargets = PreviewArrowTargets{};
  const WaveviewLayout& l = g_WaveviewLayout;
  for (uint32_t t = 0; t < g_TLTrackCount && t < TLMaxTracks(); ++t) {
    if (g_TLTrackMarks[t] == 0) continue;
    const int32_t middle =
        GetTrackRowTop(static_cast<int32_t>(t)) + l.RowUnitHeight / 2 - g_WaveviewState.PreviewScroll;
    if (middle < 0) g_PreviewArrowTargets.up = static_cast<int32_t>(t);
    if (middle > paneHeight) g_PreviewArrowTargets.down = static_cast<int32_t>(t);
  }
  const double x = l.LeftMargin + 2 * l.StaffLineSpacing;
  const RGBColor outline = Gdi_RGBConst(64, 64, 64);
  auto arrow = [&](double apexY, double baseY) {
    PreviewFillTriangle(fixed, WaveviewPalette::kArrowFill, x, apexY, x - 8, baseY, x + 8, baseY);
    PreviewLine(fixed, outline, x, apexY, x - 8, baseY);
    PreviewLine(fixed, outline, x - 8, baseY, x + 8, baseY);
    PreviewLine(fixed, outline, x + 8, baseY, x, apexY);
  };
  if (g_PreviewArrowTargets.up >= 0) arrow(32, 40);
  if (g_PreviewArrowTargets.down >= 0) arrow(paneHeight - 8, paneHeight - 16);
}

// The score preview's own playback cursor, while the preview's playback runs before its end and
// input is idle: a line at x(t) - 1 over the pane in (133,136,163), faded in over 64 pixels from
// the time selection's start (or the time axis's origin), shown over the pane's background. On the
// notation clock the position is bar time, placed on the current track's bars.
void DrawPreviewPlaybackCursor(const PreviewCanvas& canvas, const PreviewView& view, int32_t paneHeight) {
  const int32_t position = g_Hooks.wavePlaybackPosition();
  if (!g_Hooks.wavePreviewPlaying() || position < 0 || position >= g_Hooks.wavePlaybackEnd() ||
      TLIsInputBusy())
    return;
  double t = (position + 1) / 100.0;
  if (g_Hooks.wavePlayingBars()) {
    t = BarPositionToViewTime(static_cast<float>(t / GetBarDuration(false, nullptr)));
  }
  const auto x = [&](double seconds) {
    return view.origin + static_cast<int32_t>(seconds * view.pixelsPerSecond);
  };
  int32_t from = view.origin;
  float start = -1, end = -1;
  if (g_Hooks.timeSelectionSpan(&start, &end) && start >= 0) {
    from = std::max(from, x(BarPositionToViewTime(ViewTimeToBarPosition(start))));
  }
  const int32_t a = std::clamp(3 * (x(t) - from), 0, 192);
  const RGBColor line = Gdi_RGBConst(133, 136, 163), under = WaveviewPalette::kPreviewBackground;
  const auto mix = [a](int over, int below) { return below + (over - below) * a / 255; };
  const RGBColor shown =
      Gdi_RGB(mix(Gdi_GetRValue(line), Gdi_GetRValue(under)), mix(Gdi_GetGValue(line), Gdi_GetGValue(under)),
              mix(Gdi_GetBValue(line), Gdi_GetBValue(under)));
  PreviewFillRect(canvas, shown, x(t) - 1, g_WaveviewState.PreviewScroll, 1, paneHeight);
}

// The score preview section: background, rows and their headers, frame.
void DrawScorePreviewSection(const IntRect& dirty, const PreviewView& baseView, bool pass) {
  const int32_t paneHeight = ScorePreviewHeight();
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  PreviewCanvas canvas;
  canvas.xOffset = dirty.left + static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
  canvas.yOffset = dirty.top + g_WaveviewState.PreviewScroll;
  PreviewView view = baseView;
  if (view.songEnd <= 0 && g_TLTrackCount > 0) {
    const TLTrack& longest = g_TLTracks[TLGetLongestTrack()];
    view.songEnd = longest.barCount > 0 ? longest.barTimes[std::min(longest.barCount, kTLMaxBars) - 1]
                                        : GetBarDuration(false, nullptr);
  }
  const WaveviewLayout& l = g_WaveviewLayout;
  const int32_t scrollX = static_cast<int32_t>(std::lround(g_WaveviewTimeScroll));
  // Background and the current row's highlight (y in pane terms, before the preview scroll).
  PreviewFillRect(canvas, WaveviewPalette::kPreviewBackground, l.LeftMargin + scrollX,
                  g_WaveviewState.PreviewScroll, area.right - l.LeftMargin, paneHeight);
  HighlightCurrentRow(canvas, l.LeftMargin + scrollX, area.right - l.LeftMargin);
  DrawPreviewTimeSelection(canvas, view, paneHeight, area);

  const int32_t longest = g_TLTrackCount > 0 ? TLGetLongestTrack() : 0;
  double staffEndTime = view.songEnd;
  if (g_TLTrackCount > 0 && g_TLTracks[longest].barCount > 0) {
    const TLTrack& t = g_TLTracks[longest];
    staffEndTime = MapTimeToCurrentTrack(longest, t.barTimes[std::min(t.barCount, kTLMaxBars) - 1]);
  }
  const int32_t staffX = std::max(dirty.left + scrollX, view.origin);
  const int32_t staffEndX = std::min(
      dirty.right + scrollX, view.origin + static_cast<int32_t>(staffEndTime * view.pixelsPerSecond) + 9);

  PreviewPartList parts = AllocPreviewPartList();
  static StaffClefRecord clefRecords[kTLTrackCapacity][2];
  auto rowShown = [&](int32_t track, int32_t y) {
    if (pass) return true;
    const int32_t nextTop = y + GetTrackRowHeight(track);
    return !(nextTop < g_WaveviewState.PreviewScroll ||
             y + 4 * l.StaffLineSpacing - g_WaveviewState.PreviewScroll > paneHeight);
  };
  // Every contour row spans the widest pitch span of the pitch-bend tracks.
  ContourRowFrame contour;
  contour.width = staffEndX - view.origin - 2;
  contour.commonSpan = ContourCommonSpan();
  contour.originX = view.origin;
  contour.pixelsPerSecond = view.pixelsPerSecond;
  contour.canvas = canvas;
  // Each row at its top (a track-row drag shows the dragged row where it would land).
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const int32_t track = static_cast<int32_t>(t);
    const int32_t y = GetTrackRowTop(track);
    const TrackDisplayCacheEntry& cache = g_TrackDisplayCache.tracks[t];
    if (rowShown(track, y)) {
      if ((g_TLTracks[t].flags & kTLTrackFlagSequence) != 0) {
        DrawContourRow(track, view.origin, y, RowColour(track), view.viewStart, view.viewEnd, contour);
      } else {
        DrawOffscreenNoteIndicators(track, y + l.RowMargin, RowColour(track), true, view, canvas);
        DrawTrackStaves(track, staffX, staffEndX, y + l.RowMargin, RowColour(track), clefRecords[t], view,
                        cache.clefs, cache.transposition, 6 * l.StaffLineSpacing, g_TLCurrentTrack, &parts,
                        canvas);
      }
    }
  }
  FreePreviewPartList(&parts);

  // The header strip and the row headers. Without a drawing context (the create-score
  // command's pass) they would only be measured: there is nothing to draw and no pointer.
  if (Gdi_GetCurrentContext() == nullptr) return;
  DrawPreviewPlaybackCursor(canvas, view, paneHeight);
  PreviewFillRect(canvas, WaveviewPalette::kPreviewBackground, l.LeftMargin + scrollX,
                  g_WaveviewState.PreviewScroll, view.origin - l.LeftMargin, paneHeight);
  HighlightCurrentRow(canvas, l.LeftMargin + scrollX, view.origin - l.LeftMargin);
  // The headers stay at the pane's left while the staves scroll: they get the dirty rectangle's
  // offset only, as the gutter under them does.
  PreviewCanvas headerCanvas = canvas;
  headerCanvas.xOffset = dirty.left;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    const int32_t track = static_cast<int32_t>(t);
    const int32_t y = GetTrackRowTop(track);
    const TrackDisplayCacheEntry& cache = g_TrackDisplayCache.tracks[t];
    if (rowShown(track, y)) {
      if ((g_TLTracks[t].flags & kTLTrackFlagSequence) == 0) {
        DrawStaffRowHeader(track, y + l.RowMargin, RowColour(track), clefRecords[t], cache.clefs,
                           cache.transposition, view, headerCanvas);
      } else {
        DrawContourRowHeader(track, y, RowColour(track), view, headerCanvas);
      }
    }
  }
  // After the song: the frame colour from the song's end to the right edge.
  const int32_t endX = view.origin + static_cast<int32_t>(GetSongEndTime() * view.pixelsPerSecond) + 23;
  PreviewFillRect(canvas, WaveviewPalette::kFrameBand, endX, g_WaveviewState.PreviewScroll,
                  std::max(1, area.right + scrollX - endX), paneHeight);
  PreviewCanvas fixed = canvas;
  fixed.xOffset = dirty.left;
  fixed.yOffset = dirty.top;
  DrawMarkedTrackArrows(fixed, paneHeight);
  PreviewFillRect(fixed, WaveviewPalette::kFrameBand, 0, 0, l.LeftMargin, paneHeight);
  PreviewFillRect(fixed, WaveviewPalette::kFrameBand, area.right - l.ExtraRightMargin, 0, l.ExtraRightMargin,
                  paneHeight);
  if (paneHeight > 0) {
    const int32_t right = area.right - l.ExtraRightMargin;
    PreviewLine(fixed, WaveviewPalette::kPreviewBorder, l.LeftMargin - 1, 0, l.LeftMargin - 1, paneHeight);
    PreviewLine(fixed, WaveviewPalette::kPreviewBorder, l.LeftMargin, paneHeight, right, paneHeight);
    PreviewLine(fixed, WaveviewPalette::kPreviewBorder, right - 1, 0, right - 1, paneHeight);
    PreviewLine(fixed, WaveviewPalette::kPreviewBorder, l.LeftMargin, 0, right, 0);
  }
}

// One step of the easing after a track switch, at the end of a window paint: a step interval
// (15 / `TrackSwitchSteps` centiseconds) apart, dropping a step when the paints fall behind;
// the scrolls move along a quarter sine toward their targets and reach them with the last step.
// A redraw paints the next step.
void AdvanceTrackSwitchAnimation() {
  TrackSwitchAnimation& a = g_TrackSwitchAnimation;
  if (a.stepsRemaining <= 0) return;
  const int32_t steps = std::max(1, g_WaveviewLayout.TrackSwitchSteps);
  const int32_t interval = 15 / steps;
  if (Time_Centiseconds() - a.lastStepTime > interval && a.stepsRemaining > 1) --a.stepsRemaining;
  // The wait is short (about a centisecond); bounded, so that a stopped clock cannot hold it.
  for (int tries = 0; tries < 4 && Time_Centiseconds() - a.lastStepTime < interval; ++tries) Task_Sleep(5);
  --a.stepsRemaining;
  a.lastStepTime = Time_Centiseconds();
  WaveviewLayout& l = g_WaveviewLayout;
  if (a.stepsRemaining <= 0) {
    a.stepsRemaining = 0;
    SetWaveviewTimeScroll(a.targetTimeScroll);
    SetWaveScrollX(a.targetTimeScroll);
    g_WaveviewState.PreviewScroll = a.targetPreviewScroll;
    if (l.TimeScrollRange > 0) SetWaveScroll(kWaveviewScroller, g_WaveviewTimeScroll / l.TimeScrollRange);
    if (l.PreviewScrollRange > 0)
      SetWaveScroll(kScorePreviewScroller,
                    static_cast<double>(g_WaveviewState.PreviewScroll) / l.PreviewScrollRange);
  } else {
    const double s = std::sin(a.stepsRemaining * (M_PI / 2) / (steps + 1) - M_PI / 2);
    SetWaveviewTimeScroll(
        static_cast<float>(a.targetTimeScroll - (a.targetTimeScroll - a.startTimeScroll) * (1 + s)));
    SetWaveScrollX(g_WaveviewTimeScroll);
    g_WaveviewState.PreviewScroll = static_cast<int32_t>(
        a.targetPreviewScroll - (a.targetPreviewScroll - a.startPreviewScroll) * (1 + s));
  }
  RedrawWaveview();
}

}  // namespace

void ResetTrackDisplayCache() { g_TrackDisplayCache = TrackDisplayCache{}; }

// The staff spacing moves the time origin (the keyboard strip is two spacings wide), so it is
// taken over only when the window or the preview pane changes: a paint never shifts the notes
// under a pointer that has not moved the window.
namespace {

void TakeStaffSpacing(int32_t spacing) {
  WaveviewLayout& l = g_WaveviewLayout;
  const IntRect frame = g_WaveviewHeadlessArea;
  const int32_t pane = ScorePreviewHeight();
  const IntRect& last = l.PaintedFrame;
  const bool changed = frame.left != last.left || frame.top != last.top || frame.right != last.right ||
                       frame.bottom != last.bottom || pane != l.PaintedPaneHeight;
  if (spacing > 0 && spacing != l.StaffSpace && changed) {
    l.StaffSpace = spacing;
    UpdateWaveviewExtent();
  }
  l.PaintedFrame = frame;
  l.PaintedPaneHeight = pane;
}

}  // namespace

void DrawWaveview(int32_t, const IntRect* dirty, uint8_t section) {
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  const bool pass = ScorePreviewPass != 0;
  bool preview = section == 2;
  bool performance = section == 1;
  if (section == 0) {
    preview = pass || (dirty->bottom > 0 && dirty->top < area.bottom - g_WaveviewLayout.StatusBarHeight);
    performance = !pass && dirty->top < 0;
  }
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  const int32_t spacing = StaffNoteToY(64, 0, scale.height, scale.lowPosition, scale.highPosition) -
                          StaffNoteToY(67, 0, scale.height, scale.lowPosition, scale.highPosition);
  TakeStaffSpacing(spacing);

  PreviewView view;
  view.origin = WaveviewTimeOrigin();
  view.pixelsPerSecond = WaveviewPixelsPerSecond();
  if (pass) {
    view.viewStart = 0;
    view.viewEnd = g_TLTrackCount > 0 ? TrackSeconds(TLGetLongestTrack()) : 0;
    // Every note is processed in the pass, also notes after the longest track's audio.
    for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
      const TLNoteList& notes = g_TLTracks[t].lists[0];
      for (uint32_t i = 0; i < notes.count; ++i)
        view.viewEnd = std::max<double>(view.viewEnd, notes.notes[i].end);
    }
  } else {
    const double scroll = std::trunc(g_WaveviewTimeScroll);
    view.viewStart = (std::max(area.left, view.origin) + scroll - view.origin) / view.pixelsPerSecond;
    view.viewEnd = (area.right + g_WaveviewTimeScroll + 0.5 - view.origin) / view.pixelsPerSecond;
  }
  g_VisibleTimeRange.start = static_cast<float>(view.viewStart);
  g_VisibleTimeRange.end = static_cast<float>(view.viewEnd);
  view.songEnd = TLIsTrackIndex(g_TLCurrentTrack) ? TrackSeconds(g_TLCurrentTrack) : 0;

  RefreshTrackDisplayCache();
  EstimateKeys();
  SetTraceBlockGridFromCurrentTrack();

  // The notes cannot change while the lock is held: the clef windows and bar voices of the
  // preview are counted once for the paint instead of from each staff's start at every window.
  BarVoiceCache_Begin();
  if (preview) BuildClefBarIndex();
  if (performance) {
    PerformancePaint paint;
    PreparePerformancePaint(*dirty, &paint);
    DrawPerformanceView(&paint);
  }
  if (preview && TLIsTrackIndex(g_TLCurrentTrack)) DrawScorePreviewSection(*dirty, view, pass);
  if (preview) ClearClefBarIndex();
  BarVoiceCache_End();
  Mutex_Unlock(&g_TLTrackLock);
  if (pass) {
    ScorePreviewPass = 0;
    return;
  }
  AdvanceTrackSwitchAnimation();
}

void RunScorePreviewPass() {
  ScorePreviewPass = 1;
  const IntRect dirty{0, 0, 16, 16};
  DrawWaveview(g_WaveviewState.WaveviewWindowHandle, &dirty, 2);
}
