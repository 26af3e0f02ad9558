// Pitch-contour rows of the score preview, the performance view's note traces and the display
// block times.
#include "waveview/pitch_traces.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "platform/drawing/graphics_objects.h"
#include "song/audio_records.h"
#include "song/instrument_assignment.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/preview_headers.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"

// Draws analysed note pitch as one-pixel columns along two separate paths, which share the colour
// and column helpers below. The contour row fits a note range to its track, makes a logarithmic
// scale from it and asks for the frequency at each column's frame. The performance trace goes from
// window column to track frame to analysis frame, and takes its scale and scroll from the paint
// record. The block grid is independent of both: BlockIndexToTime multiplies by whatever step
// SetTraceBlockGridFromCurrentTrack last stored, so the setter has to run again when the current
// track changes.
TraceBlockGrid g_TraceBlockGrid;

namespace {

constexpr RGBColor kUnpitchedGrey = Gdi_RGBConst(192, 192, 192);
constexpr RGBColor kContourBackground = Gdi_RGBConst(0, 0, 32);
constexpr RGBColor kMarkGrey = Gdi_RGBConst(128, 128, 128);

// Halves round away from zero, so 60.5 becomes 61 and 60.4 becomes 60.
int32_t RoundedPitch(float pitch) { return static_cast<int32_t>(std::lround(pitch)); }

// The colour at `alpha` as the drawing layer makes it (translucent, or blended toward white with
// transparencies off).
MacGdiplus::Color ColourAt(RGBColor colour, int alpha) {
  MacGdiplus::Color c;
  // The opacity is state of the drawing layer that the colour conversion picks up, so it is set
  // first and put back to 255 afterwards; otherwise colours made later would come out translucent
  // too.
  Gdi_SetOpacity(static_cast<uint8_t>(std::clamp(alpha, 0, 255)));
  Gdi_ColourFromRGBColor(&c, colour, 255);
  Gdi_SetOpacity(255);
  return c;
}

// A filled 1-px column from y1 to y2 (inclusive, either order), view coordinates.
void FillColumn(MacGdiplus::Graphics& g, const MacGdiplus::Color& colour, int32_t x, int32_t y1, int32_t y2) {
  const MacGdiplus::SolidBrush brush(colour);
  // The added 1 makes both ends inclusive: y1 = y2 = 50 still paints one pixel, and 50 to 53
  // paints four.
  g.FillRectangle(&brush, x, std::min(y1, y2), 1, std::abs(y2 - y1) + 1);
}

// Moves each channel k/255 of the way to white, rounding down. With k = 31 a channel of 100
// becomes 100 + 155 * 31 / 255 = 118, and 255 stays 255.
RGBColor Lightened(RGBColor c, int k) {
  auto f = [k](int v) { return v + (255 - v) * k / 255; };
  return Gdi_RGB(f(Gdi_GetRValue(c)), f(Gdi_GetGValue(c)), f(Gdi_GetBValue(c)));
}

// The lowest and highest rounded first-part pitch of the track's notes that pass the filter.
bool TrackPitchSpan(int32_t track, int32_t* lowest, int32_t* highest) {
  const TLNoteList& notes = g_TLTracks[track].lists[0];
  // The outputs are written only once a note qualifies. ContourRowNoteRange relies on this to keep
  // its default of 60, while ContourCommonSpan must not read its unset variables after a false
  // result.
  bool found = false;
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    // The part count is tested first because parts[0] is read just below.
    if (n.partCount == 0 || !NotePassesLevelFilter(&n, track, -1.0f)) continue;
    const int32_t p = RoundedPitch(n.parts[0].pitch);
    *lowest = found ? std::min(*lowest, p) : p;
    *highest = found ? std::max(*highest, p) : p;
    found = true;
  }
  return found;
}

// Equal temperament with note 69 at 440 Hz, so note 57 gives 220 Hz.
double NoteHz(int32_t n) { return 440.0 * std::pow(2.0, (n - 69) / 12.0); }

}  // namespace

// ---- Contour rows ---------------------------------------------------------------------------------

void ContourRowNoteRange(int32_t track, int32_t commonSpan, int32_t* low, int32_t* high) {
  int32_t lowest = 60, highest = 60;
  if (TLIsTrackIndex(track)) TrackPitchSpan(track, &lowest, &highest);
  int32_t l = std::clamp(lowest - 8, 0, 255);
  const int32_t h = std::clamp(highest + 8, 0, 255);
  // The span is at least 8, so high stays above low and the logarithmic scale in DrawContourRow
  // never divides by zero.
  const int32_t span = std::max(kContourMinimumSpan, commonSpan);
  // Shifts the low end by half of the surplus so that the range stays centred. Notes 55 to 67
  // widen to 47 to 75; with a common span of 20 the low end moves up by (28 - 20) / 2 = 4, giving
  // 51 to 71. A surplus below zero moves it down instead.
  l += (h - l - span) / 2;
  *low = l;
  *high = l + span;
}

int32_t ContourCommonSpan() {
  int32_t widest = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) == 0) continue;
    int32_t lowest, highest;
    if (TrackPitchSpan(static_cast<int32_t>(t), &lowest, &highest))
      widest = std::max(widest, highest - lowest);
  }
  return widest;
}

void DrawContourRow(int32_t track, int32_t headerX, int32_t rowY, RGBColor colour, double viewStart,
                    double viewEnd, const ContourRowFrame& frame) {
  // Everything below works in pane coordinates and subtracts dx and dy at the moment of drawing.
  // timeX uses floor, so times before zero round to the left like all others instead of bunching
  // up at the origin.
  if (!TLIsTrackIndex(track) || Gdi_GetCurrentContext() == nullptr) return;
  const TLTrack& t = g_TLTracks[track];
  const PreviewCanvas& canvas = frame.canvas;
  MacGdiplus::Graphics g(Gdi_GetCurrentContext());
  const int32_t dx = canvas.xOffset, dy = canvas.yOffset;
  auto timeX = [&](double seconds) {
    return frame.originX + static_cast<int32_t>(std::floor(seconds * frame.pixelsPerSecond));
  };

  // Band, barline marks (the track's own times) and frame.
  const MacGdiplus::SolidBrush band(ColourAt(kContourBackground, 255));
  g.FillRectangle(&band, headerX + 2 - dx, rowY + kContourBandTop - dy, frame.width, kContourBandHeight);
  MacGdiplus::Pen dashed(ColourAt(kMarkGrey, 64), 1);
  dashed.SetDashStyle(MacGdiplus::kDashDash);
  // Mark 0 is the grid origin and mark b is barTimes[b - 1], so there is one mark more than there
  // are bars. The limit keeps b - 1 below kTLMaxBars.
  const uint32_t bars = std::min(t.barCount, kTLMaxBars);
  for (uint32_t b = 0; b <= bars; ++b) {
    const double at = b == 0 ? t.gridOrigin : t.barTimes[b - 1];
    const int32_t x = timeX(at) - dx;
    g.DrawLine(dashed, x, rowY + kContourFrameTop - dy, x, rowY + kContourFrameBottom - dy);
  }
  const MacGdiplus::Pen edge(ColourAt(colour, 255), 1);
  for (int32_t y : {kContourFrameTop, kContourFrameBottom}) {
    g.DrawLine(edge, headerX + 2 - dx, rowY + y - dy, headerX + 2 + frame.width - dx, rowY + y - dy);
  }
  // The indicators take a view whose times are in seconds; passing false for bars makes them
  // measure distances in seconds as well.
  PreviewView secondsView;
  secondsView.viewStart = viewStart;
  secondsView.viewEnd = viewEnd;
  secondsView.origin = frame.originX;
  secondsView.pixelsPerSecond = frame.pixelsPerSecond;
  DrawOffscreenNoteIndicators(track, rowY, colour, false, secondsView, canvas);

  // The scale shared by every contour row, centred on this track's notes.
  int32_t lowNote, highNote;
  ContourRowNoteRange(track, frame.commonSpan, &lowNote, &highNote);
  const double logLow = std::log(NoteHz(lowNote));
  // Pixels per unit of natural logarithm, which makes every semitone equally tall. A range of 8
  // notes gives 104 / 8 = 13 pixels a semitone, with the lowest note at rowY + 112 and the highest
  // at rowY + 8.
  const double pixelsPerLog = kContourScaleHeight / (std::log(NoteHz(highNote)) - logLow);
  // A pitch that leaves the row's scale is drawn along its frame rather than over the next row.
  auto frequencyY = [&](double hz) {
    const int32_t y =
        rowY + kContourScaleBottom - static_cast<int32_t>((std::log(hz) - logLow) * pixelsPerLog);
    return std::clamp(y, rowY + kContourFrameTop, rowY + kContourFrameBottom);
  };

  const bool inputBusy = TLIsInputBusy();
  // Two pixels expressed in seconds, 2 / 128 = 0.0156 at the default zoom, so that a note ending
  // right at the view's left edge is still considered.
  const double spare = 2.0 / frame.pixelsPerSecond;
  const TLNoteList& notes = t.lists[0];
  for (uint32_t i = 0; i < notes.count; ++i) {
    const TLNote& n = notes.notes[i];
    if (!NotePassesLevelFilter(&n, track, -1.0f)) continue;
    if (n.end + spare < viewStart) continue;
    // Stopping here counts on the list being in order of start time. End times follow no such
    // order, so the test above can only skip a note.
    if (n.start > viewEnd) break;
    const int32_t noteFirst = std::max(0, TimeToFrame(track, n.start));
    const int32_t noteLast = TimeToFrame(track, n.end);
    for (int32_t part = 0; part < n.partCount && part < kTLMaxNoteParts; ++part) {
      const TLNoteAnalysis* analysis = n.parts[part].analysis;
      if (analysis == nullptr) continue;
      int32_t first, end;
      TLGetNotePartFrames(&n, part, &first, &end, 0, track);
      // Trims the part to the note's own frames. The end is exclusive, hence noteLast + 1, and a
      // part left with no frames is skipped.
      first = std::max(first, noteFirst);
      end = std::min(end, noteLast + 1);
      if (end <= first) continue;
      // Percussive parts are grey whatever else applies. While input is busy the timbre at the
      // part's first visible frame, counted from the note's start, colours the whole part;
      // otherwise its instrument does.
      RGBColor base = IsPercussive(analysis) ? kUnpitchedGrey
                      : inputBusy            ? TLGetTimbreColour(analysis, first - noteFirst)
                                             : TLGetNoteInstrumentColour(analysis);
      if (TLIsNoteSelected(track, static_cast<int32_t>(i), part, nullptr)) base = Lightened(base, 31);
      const MacGdiplus::Color opaque = ColourAt(base, 191);
      const MacGdiplus::Color faint = ColourAt(base, 47);
      // The columns run from the later of the view start and the part start, but not left of time
      // zero, up to an exclusive end; the added 1 below keeps the last column.
      const int32_t xFirst =
          std::max(timeX(std::max(viewStart, TLFramesToSeconds(first, track))), frame.originX);
      const int32_t xEnd = timeX(std::min(viewEnd, TLFramesToSeconds(end, track))) + 1;
      int32_t previousY = 0;
      bool havePrevious = false;
      for (int32_t x = xFirst; x < xEnd; ++x) {
        const double seconds = (x - frame.originX) / frame.pixelsPerSecond;
        // Rounding can put an edge column just outside the view or the part, so the column's own
        // time and frame are tested again here and below.
        if (seconds < viewStart || seconds > viewEnd) continue;
        const int32_t f = TimeToFrame(track, std::max(0.0, seconds));
        if (f < first || f >= end) continue;
        const float hz = TLGetNotePartFrequencyAt(&n, part, f);
        // Written as a negation so that a NaN is rejected along with zero. Clearing havePrevious
        // breaks the line at an unpitched gap instead of joining the notes on either side.
        if (!(hz > 0)) {
          havePrevious = false;
          continue;
        }
        const int32_t y = frequencyY(hz) - dy;
        // Filling from the previous column's y to this one keeps a steep pitch change connected.
        FillColumn(g, seconds < 0 ? faint : opaque, x - dx, havePrevious ? previousY : y, y);
        previousY = y;
        havePrevious = true;
      }
    }
  }
}

// ---- Performance traces ---------------------------------------------------------------------------

bool DrawPerformanceNoteTrace(const NoteTraceRequest& r, const PerformancePaint& p) {
  const TLNote* note = r.note;
  if (note == nullptr || r.part < 0 || r.part >= note->partCount || Gdi_GetCurrentContext() == nullptr)
    return true;
  const int32_t track = g_TLCurrentTrack;
  const TLNoteAnalysis* source = r.substitute != nullptr ? r.substitute : note->parts[r.part].analysis;
  if (source == nullptr) return true;
  // The analysis as it sounds: a copy with its pending effects applied (the analysis itself when
  // it has none).
  TLNoteAnalysis* copy = nullptr;
  // The effects are applied to the analysis they are given, so a note with pending effects is
  // drawn from a copy and its stored analysis stays as it was.
  if (source->effectCount > 0) {
    if (!TLCloneNoteAnalysis(source, &copy, false, false)) {
      if (copy != nullptr) delete copy;
      return true;
    }
    const double period = TLIsTrackIndex(track) ? g_TLTracks[track].framePeriod : 0.01;
    TLApplyNoteEffectList(copy, 0, 1, nullptr, period, 0);
  }
  // Everything below reads `a`, so pitch, level and colour all include the applied effects.
  const TLNoteAnalysis* a = copy != nullptr ? copy : source;

  const bool unpitched = IsPercussive(a);
  // The instrument hovered in the track controls shows its parts as selected; instrument 0
  // ("Unset") also stands for the parts without an instrument.
  const int32_t hovered = g_InstrumentLabelHover.id;
  const uint16_t carried = a->instruments[0].instrumentId;
  const bool selected =
      r.selected || (hovered >= 0 && (hovered == carried || (hovered == 0 && carried == kTLNoInstrument)));
  // Halves the opacity of a dim part unless it is selected: 2 when dim and unselected, otherwise
  // 1.
  const int32_t divisor = r.dim ? 2 - (selected ? 1 : 0) : 1;
  const float brightness = selected ? 1.5f : 1.0f;
  // Half the trace's thickness; a column covers 2 * half + 1 pixels. An unselected pitched part is
  // 9 pixels thick, drops to 5 without an instrument, and gains 2 in either case on the staff
  // scale.
  int32_t half = unpitched || (p.pitchBendTrack && (note->flags & kTLNoteFlagHighlight) != 0) ? 8
                 : selected                                                                   ? 5
                                                                                              : 4;
  if (a->instruments[0].instrumentId == kTLNoInstrument) half /= 2;
  half = std::max(1, half);
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) half += 1;

  const float reference = p.harmonicMax[unpitched ? 1 : 0];
  const float stretch = GetNoteTimeStretch(note, track);
  const int32_t f0 = a->firstFrame;
  // The track frame at which the note starts. A substitute is placed from frame 0, so its own
  // frame numbers serve as track frames where the stretch is 1.
  const int32_t s = r.substitute != nullptr ? 0 : std::max(0, TimeToFrame(track, note->start));
  const FrequencyScale& sc = p.scale;
  const RGBColor instrument = unpitched ? kUnpitchedGrey : TLGetNoteInstrumentColour(a);
  MacGdiplus::Graphics g(Gdi_GetCurrentContext());
  // FrequencyToY gives a position before scrolling, so dy takes off the vertical scroll together
  // with the dirty corner.
  const int32_t dx = p.dirty.left, dy = p.dirty.top + p.scrollY;

  // Only the columns over the part's frames can draw: start at the first frame's column.
  const double firstSeconds = TLFramesToSeconds(std::max(r.firstFrame, s + f0), track);
  // The loop samples 1.5 pixels to the right of a column's left edge. Starting two columns early
  // therefore puts the first sample before the first frame, and the frame tests below discard the
  // surplus.
  const int32_t firstColumn =
      p.origin + static_cast<int32_t>(firstSeconds * p.pixelsPerSecond) - p.scrollX - 2;
  int32_t previousY = 0, firstDrawn = -1, lastDrawn = -1, firstY = 0, lastY = 0;
  for (int32_t column = std::max(r.columnLeft, firstColumn); column < r.columnRight; ++column) {
    if (column + p.scrollX < p.origin) continue;
    const double t = (column + p.scrollX + 0.5 - p.origin + 1) / p.pixelsPerSecond;
    const int32_t frame = TimeToFrame(track, t);
    // Frames rise with the column, so one that is too early is skipped while one past the end
    // finishes the loop. The analysis frame below is handled the same way.
    if (frame < r.firstFrame) continue;
    if (frame >= r.endFrame) break;
    // Undoes the note's time stretch, measured from the analysis's first frame. With s = 100, f0 =
    // 2 and a stretch of 2, track frame 122 becomes (122 - 100 - 2) / 2 + 2 = 12.
    const int32_t analysisFrame =
        static_cast<int32_t>(std::lround((frame - s - f0) / static_cast<double>(stretch) + f0));
    if (analysisFrame < f0) continue;
    if (analysisFrame >= a->endFrame) break;
    const float level = TLSumHarmonicLevels(a, analysisFrame, -1, 0, 0, nullptr);
    const float hz = NoteFrequencyAt(a, analysisFrame);
    if (!(hz > 0)) continue;
    const int32_t y = FrequencyToY(p.transposition, sc.height, sc.lowPosition, sc.highPosition, hz,
                                   sc.pixelsPerLogUnit, sc.logOfLowest) -
                      dy;

    // A quarter of the reference level gives 0.75, or opacity 191; a selected part counts double
    // and reaches 255. Without a reference the trace is opaque.
    float alpha = reference > 0 ? level / reference * 3.0f * (selected ? 2.0f : 1.0f) : 1.0f;
    alpha = std::clamp(alpha, 0.15f, 1.0f);
    int32_t opacity = std::clamp(static_cast<int32_t>(alpha * 255 + 0.5f), 128, 255);
    if (selected) opacity = std::max(opacity, 192);
    // The divisors come after the lower limits, so they can go below them: 200 on a dim unselected
    // part becomes 100, and 25 before the fade time.
    opacity /= t < r.fadeTime ? 4 * divisor : divisor;
    if (r.substitute != nullptr) opacity /= 2;
    const RGBColor base = !unpitched && p.inputBusy ? TLGetTimbreColour(a, analysisFrame) : instrument;
    auto bright = [brightness](int v) { return std::min(255, static_cast<int>(v * brightness)); };
    const RGBColor colour =
        Gdi_RGB(bright(Gdi_GetRValue(base)), bright(Gdi_GetGValue(base)), bright(Gdi_GetBValue(base)));
    const int32_t x = column - dx;
    // Past the first column the strip is extended to the previous centre, so jumps leave no hole.
    // From y 100 to y 120 with half = 4 it covers 100 to 124.
    const int32_t top = firstDrawn < 0 ? y - half : std::min(previousY, y - half);
    const int32_t bottom = firstDrawn < 0 ? y + half : std::max(previousY, y + half);
    FillColumn(g, ColourAt(colour, opacity), x, top, bottom);
    if (firstDrawn < 0) {
      firstDrawn = x;
      firstY = y;
    }
    lastDrawn = x;
    lastY = y;
    previousY = y;
  }
  if (r.substitute == nullptr && selected && firstDrawn >= 0) {
    const MacGdiplus::Color black = ColourAt(Gdi_RGBConst(0, 0, 0), 255);
    FillColumn(g, black, firstDrawn - 1, firstY - half, firstY + half);
    FillColumn(g, black, lastDrawn + 1, lastY - half, lastY + half);
  }
  // Only the copy is released; the source was merely read.
  if (copy != nullptr) {
    TLReleaseNoteAnalysis(copy);
    delete copy;
  }
  return true;
}

// ---- Display blocks -------------------------------------------------------------------------------

void SetTraceBlockGridFromCurrentTrack() {
  // Resets first, so without a current track, or with a hop shorter than one sample, the default
  // step of 441 remains. A step of 0 would give every block the same time.
  g_TraceBlockGrid = TraceBlockGrid{};
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return;
  const TLTrack& t = g_TLTracks[g_TLCurrentTrack];
  // Seconds per frame times samples per second: 0.01 at 44100 Hz gives 441, at 48000 Hz 480.
  const double step = t.framePeriod * t.waveFormat.sampleRate;
  if (step >= 1) g_TraceBlockGrid.blockStep = static_cast<int32_t>(std::lround(step));
}

float BlockIndexToTime(int32_t index) {
  if (!TLIsTrackIndex(g_TLCurrentTrack)) return 0;
  const double rate = g_TLTracks[g_TLCurrentTrack].waveFormat.sampleRate;
  if (!(rate > 0)) return 0;
  // The index is made a double before multiplying, because 10,000,000 blocks of 441 samples exceed
  // 32 bits. Index 100 with step 441 at 44100 Hz gives 1 second.
  const double samples =
      static_cast<double>(index) * g_TraceBlockGrid.blockStep + g_TraceBlockGrid.firstBlock;
  return static_cast<float>(samples / rate);
}
