// The frequency axis of the performance view: spelling, staff positions, the frequency scale,
// the y mappings in both forms with the staff form's y cache, note names and vertical extents.
#include "waveview/frequency_axis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "score/staff/staff_instrument.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"
#include "waveview/waveview_state.h"

namespace {

// Used when a track gives no usable range. ComputeFrequencyScale rounds these to the nearest
// notes, 23 and 109, which lie on staff positions 13 and 63.
constexpr float kFallbackLowestHz = 30.0f;
constexpr float kFallbackHighestHz = 4434.0f;
constexpr int32_t kCacheEntries = 40000;

// The staff form's y cache: one y per 1/16 Hz below 2,500 Hz, valid for one scale and one
// spelling offset. The offset is part of the key: a transposed track spells the same frequency
// on another position.
struct StaffYCache {
  // -1 marks an entry not yet computed.
  int16_t y[kCacheEntries];
  // ComputeFrequencyScale never makes a height under 120, so the first look-up finds a different
  // key and fills `y` with -1. Without that, the zeros of static storage would be read as valid
  // rows.
  int32_t height = -1;
  uint8_t low = 255;
  uint8_t high = 0;
  int32_t offset = 0;
};
StaffYCache g_StaffYCache;

// The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
// again: -1 gives 11.
int32_t TableIndex(int32_t value) { return ((value % 12) + 12) % 12; }

int32_t Origin() { return g_WaveviewLayout.FrequencyOriginY; }

// The position span of a scale; a scale of no span (never made by ComputeFrequencyScale) is
// treated as one position so that nothing divides by zero.
int32_t PositionSpan(int32_t low, int32_t high) { return high != low ? high - low : 1; }

// Continuous staff coordinate of a frequency: the position, half a position up for a sharp and
// down for a flat, moving linearly towards the neighbouring semitone by the deviation.
float StaffCoordinate(int32_t offset, float frequency) {
  // With offset 0, note 60 is at 35, note 61 (C sharp) at 35.5 and note 62 at 36. A frequency 0.4
  // semitones above note 60 therefore lands at 35 + 0.4 x 0.5 = 35.2. From E to F one semitone
  // covers a whole position, so the slope depends on the neighbour.
  uint8_t p;
  int8_t a;
  float d;
  const uint8_t m = FrequencyToStaffPosition(offset, frequency, &p, &a, &d);
  const float c = p + 0.5f * a;
  int8_t a2;
  // The deviation is negative here and c - c2 is the rise from the lower neighbour, so the product
  // moves the coordinate down.
  if (d < 0) {
    const uint8_t p2 = StaffPositionOfNote(static_cast<uint8_t>(m - 1), offset, &a2);
    const float c2 = p2 + 0.5f * a2;
    return c + d * (c - c2);
  }
  const uint8_t p2 = StaffPositionOfNote(static_cast<uint8_t>(m + 1), offset, &a2);
  const float c2 = p2 + 0.5f * a2;
  return c + d * (c2 - c);
}

bool CacheIndex(float frequency, int32_t* index) {
  const float scaled = 16.0f * frequency;
  // Written as a negated test so that NaN is refused together with 0 Hz and frequencies of 2,500
  // Hz and up. What passes gives an index of 0 to 39999; 440 Hz gives 7040.
  if (!(scaled > 0 && scaled < kCacheEntries)) return false;
  *index = static_cast<int32_t>(scaled);
  return true;
}

}  // namespace

// The twelve steps of the table add up to 7, so an octave is 7 positions under any rotation. The
// offset never moves the first note of an octave: with offset 1, note 60 stays at 35 but takes the
// accidental of the C sharp entry.
uint8_t StaffPositionOfNote(uint8_t note, int32_t offset, int8_t* accidental) {
  const int32_t octave = note / 12;
  const int32_t s = note % 12;
  int32_t position = octave * 7;
  // Adds the steps of the semitones below the note within its octave. Note 62 with offset 0 starts
  // at 35, adds 0 for C and 1 for C sharp, and ends at 36.
  for (int32_t j = 0; j < s; ++j) position += SpellingTable[TableIndex(offset + 24 + j)].step;
  if (accidental != nullptr) *accidental = SpellingTable[TableIndex(offset + 24 + s)].accidental;
  return static_cast<uint8_t>(position);
}

uint8_t FrequencyToStaffPosition(int32_t offset, float frequency, uint8_t* position, int8_t* accidental,
                                 float* deviation) {
  uint8_t m = 0;
  float d = 0;
  // The logarithm behind a pitch has no value at 0 Hz, so such a frequency keeps note 0 and
  // deviation 0.
  if (frequency > 0) {
    m = NearestNoteNumber(frequency, 440.0);
    const double exact = FrequencyToPitchDouble(frequency, 440.0);
    // Signed distance from the nearest note: a pitch of 60.3 gives note 60 and 0.3, a pitch of
    // 59.8 gives note 60 and -0.2.
    d = static_cast<float>(exact - m);
  }
  int8_t a;
  const uint8_t p = StaffPositionOfNote(m, offset, &a);
  if (position != nullptr) *position = p;
  if (accidental != nullptr) *accidental = a;
  if (deviation != nullptr) *deviation = d;
  return m;
}

int32_t StaffPositionToY(int32_t position, int32_t height, int32_t low, int32_t high) {
  // The low position falls on the bottom edge and the high one on the origin. With height 500, low
  // 13 and high 63, position 35 is 500 x 22 / 50 = 220 pixels up, at y 280 plus the origin.
  return height + Origin() - height * (position - low) / PositionSpan(low, high);
}

// Works from the position alone, so with offset 0 notes 60 and 61 share a y, while
// StaffFrequencyToY puts the frequency of note 61 half a position higher.
int32_t StaffNoteToY(uint8_t note, int32_t offset, int32_t height, int32_t low, int32_t high,
                     float* offsetFromBottom) {
  const uint8_t p = StaffPositionOfNote(note, offset, nullptr);
  const float fromBottom = static_cast<float>(p - low) * height / static_cast<float>(PositionSpan(low, high));
  if (offsetFromBottom != nullptr) *offsetFromBottom = fromBottom;
  return height + Origin() - static_cast<int32_t>(fromBottom);
}

int32_t StaffFrequencyToY(int32_t offset, int32_t height, int32_t low, int32_t high, bool skipLookup,
                          float frequency) {
  StaffYCache& cache = g_StaffYCache;
  int32_t index = -1;
  const bool cacheable = CacheIndex(frequency, &index);
  if (!skipLookup) {
    // A change of any part of the key empties the whole cache, as every stored y was computed for
    // the old scale. Callers that alternate between two scales or offsets refill it on each
    // switch. `skipLookup` leaves the key alone.
    if (cache.height != height || cache.low != low || cache.high != high || cache.offset != offset) {
      cache.height = height;
      cache.low = static_cast<uint8_t>(low);
      cache.high = static_cast<uint8_t>(high);
      cache.offset = offset;
      std::fill(std::begin(cache.y), std::end(cache.y), static_cast<int16_t>(-1));
    }
    // A y that really is -1 looks like an empty entry and is just computed again. Frequencies
    // within the same 1/16 Hz share the y of the first one stored.
    if (cacheable && cache.y[index] != -1) return cache.y[index];
  }
  const float s = StaffCoordinate(offset, frequency);
  const int32_t y = height + Origin() -
                    static_cast<int32_t>((s - low) * height / static_cast<float>(PositionSpan(low, high)));
  // Only a cache that is keyed to this scale and offset may take the value.
  const bool keyed =
      cache.height == height && cache.low == low && cache.high == high && cache.offset == offset;
  // A scale can be up to 65536 pixels high, more than 16 bits hold. Rows that don't fit are not
  // stored and are computed at each call.
  if (cacheable && keyed && y >= -32768 && y <= 32767) cache.y[index] = static_cast<int16_t>(y);
  return y;
}

// Relies on y falling as the frequency rises: `yLo` belongs to the lower frequency and is the
// larger number. A y below the bottom row gives `lowest`, one above the top row gives `highest`.
float StaffYToFrequency(int32_t y, int32_t offset, int32_t height, int32_t low, int32_t high, float lowest,
                        float highest) {
  // Skips the look-up so that a search at another scale or offset does not empty the rows cached
  // for the current one.
  auto Y = [&](float f) { return StaffFrequencyToY(offset, height, low, high, true, f); };
  float lo = lowest, hi = highest;
  int32_t yLo = Y(lo), yMid = Y((lo + hi) / 2), yHi = Y(hi);
  if (yLo < y) return lo;
  // The loop normally ends when the ends come within one pixel row; the count bounds it if they
  // never do.
  for (int32_t guard = 0; guard < 200; ++guard) {
    if (yHi > y) return hi;
    const float mid = (lo + hi) / 2;
    // The midpoint is drawn below the target, so the frequency sought is higher and the upper half
    // is kept. With ends 100 and 500 Hz the interval becomes 300 to 500 Hz, and 400 Hz is the next
    // midpoint.
    if (yMid > y) {
      const float q = (mid + hi) / 2;
      yLo = Y(mid);
      yMid = Y(q);
      // The new midpoint shares a pixel row with the new end, so halving further gains nothing
      // visible.
      if (yMid == yLo) return q;
      lo = mid;
    } else {
      const float q = (lo + mid) / 2;
      yMid = Y(q);
      yHi = Y(mid);
      if (yMid == yHi) return q;
      hi = mid;
    }
    if (yLo - yHi < 2) return (lo + hi) / 2;
    if (yLo < y) return lo;
  }
  return (lo + hi) / 2;
}

int32_t LogFrequencyToY(int32_t height, float frequency, float pixelsPerLogUnit, float logOfLowest) {
  // Also catches NaN, for which every comparison is false.
  if (!(frequency > 0)) return -1;
  // Equal frequency ratios take equal heights. At 100 pixels per log unit, twice the lowest
  // frequency is 100 x 0.693, cut to 69 pixels, above the bottom.
  return height + Origin() - static_cast<int32_t>((std::log(frequency) - logOfLowest) * pixelsPerLogUnit);
}

int32_t LogNoteToY(int32_t note, int32_t height, float pixelsPerLogUnit, float logOfLowest) {
  return LogFrequencyToY(height, static_cast<float>(NoteNumberToFrequency(note, 440.0)), pixelsPerLogUnit,
                         logOfLowest);
}

float LogYToFrequency(int32_t y, int32_t height, float pixelsPerLogUnit, float logOfLowest) {
  // A scale without height per log unit cannot be inverted; the lowest frequency is returned
  // instead of dividing by zero.
  if (pixelsPerLogUnit == 0) return std::exp(logOfLowest);
  // Undoes LogFrequencyToY up to its rounding to whole pixels. The result is not limited to the
  // scale, so a y outside the pane gives a frequency outside its range.
  return std::exp(static_cast<float>(height + Origin() - y) / pixelsPerLogUnit + logOfLowest);
}

int32_t FrequencyToY(int32_t offset, int32_t height, int32_t low, int32_t high, float frequency,
                     float pixelsPerLogUnit, float logOfLowest) {
  const bool staff = (g_WaveviewScaleMode & kScaleModeStaff) != 0;
  const bool logForm = (g_WaveviewScaleMode & kScaleModeLog) != 0;
  // Goes through the cache, so a loop over many frequencies is quick only while height, positions
  // and offset stay the same.
  int32_t staffY = staff ? StaffFrequencyToY(offset, height, low, high, false, frequency) : 0;
  int32_t logY = logForm ? LogFrequencyToY(height, frequency, pixelsPerLogUnit, logOfLowest) : 0;
  // While both bits are set each form is computed in full and the two rows are averaged: 200 and
  // 231 give 215.
  if (staff && logForm) return (staffY + logY) / 2;
  return staff ? staffY : logY;
}

int32_t NoteToY(int32_t note, int32_t offset, int32_t height, int32_t low, int32_t high,
                float pixelsPerLogUnit, float logOfLowest) {
  const bool staff = (g_WaveviewScaleMode & kScaleModeStaff) != 0;
  const bool logForm = (g_WaveviewScaleMode & kScaleModeLog) != 0;
  int32_t staffY = staff ? StaffNoteToY(static_cast<uint8_t>(note), offset, height, low, high) : 0;
  int32_t logY = logForm ? LogNoteToY(note, height, pixelsPerLogUnit, logOfLowest) : 0;
  if (staff && logForm) return (staffY + logY) / 2;
  return staff ? staffY : logY;
}

float FrequencyAtY(int32_t y, int32_t offset, int32_t height, int32_t low, int32_t high, float lowest,
                   float highest, float pixelsPerLogUnit, float logOfLowest) {
  // The staff bit is tested first because the mean of the two forms has no direct inverse.
  // `lowest` and `highest` bound only this search; the log form ignores them.
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) {
    return StaffYToFrequency(y, offset, height, low, high, lowest, highest);
  }
  if ((g_WaveviewScaleMode & kScaleModeLog) != 0)
    return LogYToFrequency(y, height, pixelsPerLogUnit, logOfLowest);
  return 0;
}

int32_t ScorePreviewHeight() {
  if (g_TLTrackCount == 1 && (g_TLTracks[0].flags & kTLTrackFlagSequence) != 0) return 0;
  return g_WaveviewLayout.PreviewPaneHeight;
}

// The difference may be small or negative in a low window. ComputeFrequencyScale raises such a
// height to its minimum of 120.
int32_t PerformanceViewHeight() {
  IntRect area;
  GetWaveviewVisibleArea(0, &area);
  return area.bottom - area.top - g_WaveviewLayout.StatusBarHeight - ScorePreviewHeight();
}

// Picks the range, moves both ends onto notes, derives the height from the staff positions between
// them, and last the log factors from that height. The order matters, as each step uses the one
// before.
void ComputeFrequencyScale(FrequencyScale* scale) {
  const WaveviewLayout& l = g_WaveviewLayout;
  const bool haveTrack = g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
  float lowest = static_cast<float>(l.LowestShownFrequency);
  float highest = static_cast<float>(l.HighestShownFrequency);
  // -1 in the layout means that this end follows the current track; the two ends are chosen
  // separately, so one may be fixed and the other not.
  if (l.LowestShownFrequency == -1) lowest = haveTrack ? g_TLTracks[g_TLCurrentTrack].lowestFrequency : 0;
  if (l.HighestShownFrequency == -1) highest = haveTrack ? g_TLTracks[g_TLCurrentTrack].highestFrequency : 0;
  // A track without frames has no frequency range (0 Hz); a range that does not rise would
  // divide by a log span of 0. Both use the default range.
  uint8_t lowNote = lowest > 0 ? NearestNoteNumber(lowest, 440.0) : 0;
  uint8_t highNote = highest > 0 ? NearestNoteNumber(highest, 440.0) : 0;
  // Note 0 stands for no range here. Comparing the rounded notes also catches a track whose lowest
  // and highest frequencies round to the same note.
  if (!(lowest > 0) || !(highest > 0) || lowNote == 0 || highNote <= lowNote) {
    lowNote = NearestNoteNumber(kFallbackLowestHz, 440.0);
    highNote = NearestNoteNumber(kFallbackHighestHz, 440.0);
  }
  // Taken back from the note numbers, so that the ends of the axis lie exactly on notes and the
  // deviation plays no part in their positions.
  scale->lowestFrequency = static_cast<float>(NoteNumberToFrequency(lowNote, 440.0));
  scale->highestFrequency = static_cast<float>(NoteNumberToFrequency(highNote, 440.0));
  FrequencyToStaffPosition(0, scale->lowestFrequency, &scale->lowPosition, &scale->accidental,
                           &scale->deviation);
  FrequencyToStaffPosition(0, scale->highestFrequency, &scale->highPosition, &scale->accidental,
                           &scale->deviation);
  // Three pixels per staff position at zoom 1. Positions 13 to 63 at zoom 4 give 50 x 4 x 3 = 600
  // pixels.
  const double staffHeight =
      (scale->highPosition - scale->lowPosition) * static_cast<double>(l.VerticalZoom) * 3.0;
  int64_t height;
  if (l.FillPaneHeight != 0) {
    height = PerformanceViewHeight();
    // The pane height is a minimum, not a limit: in a pane of 700 pixels a staff of 600 is
    // stretched to 700, while one of 750 keeps its height and has to be scrolled.
    if (staffHeight > height) height = static_cast<int64_t>(staffHeight);
  } else {
    height = static_cast<int64_t>(staffHeight);
  }
  // Limited while still 64 bits wide, so that a large zoom cannot overflow the 32-bit field.
  scale->height = static_cast<int32_t>(std::clamp<int64_t>(height, 120, 65536));
  scale->logOfLowest = std::log(scale->lowestFrequency);
  // The high note is above the low one by now, so the difference of the logarithms is greater than
  // zero.
  scale->pixelsPerLogUnit = static_cast<float>(
      scale->height / (std::log(scale->highestFrequency) - std::log(scale->lowestFrequency)));
}

void ResetStaffYCache() {
  g_StaffYCache.height = -1;
  g_StaffYCache.low = 255;
  g_StaffYCache.high = 0;
  g_StaffYCache.offset = 0;
  std::fill(std::begin(g_StaffYCache.y), std::end(g_StaffYCache.y), static_cast<int16_t>(-1));
}

void FormatNoteName(int32_t note, int32_t offset, TCHAR* out, bool withOctave, const SpellingEntry* table) {
  static const char* const kNames[12] = {"C",     "C#/Db", "D",     "D#/Eb", "E",     "F",
                                         "F#/Gb", "G",     "G#/Ab", "A",     "A#/Bb", "B"};
  // Emptied first, so that the early return for a negative note leaves a valid string.
  out[0] = 0;
  const int32_t n = note + offset;
  if (n < 0) return;
  char text[32];
  if (table != nullptr) {
    // The offset is already in n, so the table is expected in its plain order from C, not rotated.
    const SpellingEntry& e = table[n % 12];
    const char* mark = e.accidental == 1 ? "#" : e.accidental == -1 ? "b" : "";
    std::snprintf(text, sizeof text, "%c%s", e.letter, mark);
  } else {
    std::snprintf(text, sizeof text, "%s", kNames[n % 12]);
  }
  if (withOctave) {
    const size_t length = std::strlen(text);
    std::snprintf(text + length, sizeof text - length, "%d", n / 12 - 1);
  }
  int32_t i = 0;
  // Seven characters hold the longest name with a two-character octave, such as "C#/Db-1"; the
  // eighth unit is the terminator.
  for (; i < 7 && text[i] != 0; ++i) out[i] = static_cast<TCHAR>(text[i]);
  out[i] = 0;
}

void GetNoteVerticalExtent(const TLNote* note, int32_t part, int32_t* lower, int32_t* upper, int32_t offset,
                           float t0, float t1, float pixelsPerLogUnit, float logOfLowest, int32_t height,
                           int32_t low, int32_t high) {
  // std::clamp needs a lower bound that is not above the upper one, hence the maximum for a note
  // whose end lies before its start.
  t0 = std::clamp(t0, note->start, std::max(note->start, note->end));
  t1 = std::clamp(t1, note->start, std::max(note->start, note->end));
  const bool staff = (g_WaveviewScaleMode & kScaleModeStaff) != 0;
  // Notes mode draws a part at one pitch, so the times do not matter. The staff form takes half a
  // staff space on each side, the other form the rows one semitone below and above. A part number
  // out of range counts as pitch 0.
  if ((g_WaveviewNoteMode & kNoteModeNotes) != 0) {
    const float pitch = part >= 0 && part < kTLMaxNoteParts ? note->parts[part].pitch : 0;
    if (staff) {
      const int32_t y =
          StaffNoteToY(static_cast<uint8_t>(static_cast<int32_t>(pitch + 0.5f)), offset, height, low, high);
      *lower = y + g_WaveviewLayout.StaffSpace / 2 + 1;
      *upper = y - g_WaveviewLayout.StaffSpace / 2;
    } else {
      *lower = NoteToY(static_cast<int32_t>(pitch + 0.5f - 1), offset, height, low, high, pixelsPerLogUnit,
                       logOfLowest) +
               4;
      *upper = NoteToY(static_cast<int32_t>(pitch + 0.5f + 1), offset, height, low, high, pixelsPerLogUnit,
                       logOfLowest) -
               3;
    }
    // The upper y is the smaller number, so q is negative and both edges move inwards, leaving
    // half the span: 120 and 100 give q = -5 and become 115 and 105.
    const int32_t q = (*upper - *lower) / 4;
    *lower += q;
    *upper -= q;
    return;
  }
  // Pitch-bend mode: the lowest and highest frequency the part's analysis shows between the
  // times; without an analysis the extremes stay at 96,000 Hz and 0 Hz. A note whose pitch was
  // edited (a slide, vibrato, correction or scale snap) is measured as it is drawn: on a copy with
  // those edits applied.
  float lowHz = 96000.0f, highHz = 0.0f;
  const TLNoteAnalysis* analysis = part >= 0 && part < kTLMaxNoteParts ? note->parts[part].analysis : nullptr;
  if (analysis != nullptr) {
    const NoteFrames frames = NoteFramePeriod(note, g_TLCurrentTrack);
    // The clone belongs to this function. If none is made, the stored analysis is measured.
    TLNoteAnalysis* rendered =
        TLHasPitchEffect(analysis) ? TLCloneWithPitchEffects(analysis, frames.period) : nullptr;
    if (rendered != nullptr) analysis = rendered;
    if (frames.period > 0 && frames.count > 0) {
      // The two times may come in either order.
      const float tMin = std::min(t0, t1), tMax = std::max(t0, t1);
      int32_t i0 = static_cast<int32_t>((tMin - note->start) / frames.period);
      int32_t i1 = static_cast<int32_t>((tMax - note->start) / frames.period);
      i0 = std::clamp(i0, 0, frames.count - 1);
      i1 = std::clamp(i1, 0, frames.count - 1);
      // n is one past the last frame and leaves at least one frame to measure. With frames of 0.5
      // s and a note starting at 2 s, times 3 and 4 read frames 2 and 3; times 3 and 3 read frame
      // 2.
      int32_t n = i1 > i0 ? i1 : i0 + 1;
      if (n > frames.count) {
        n = i1;
        if (i1 - 1 >= 0) i0 = i1 - 1;
      }
      for (int32_t i = i0; i < n; ++i) {
        const float f = NoteFrequencyAt(analysis, i);
        // Frames without a frequency are passed over; a single one would otherwise pull the low
        // end down to 0 Hz.
        if (f <= 0) continue;
        lowHz = std::min(lowHz, f);
        highHz = std::max(highHz, f);
      }
    }
    // Frees the copy only, its contents before the object. A return added between the clone and
    // this point would leak it.
    if (rendered != nullptr) {
      TLReleaseNoteAnalysis(rendered);
      delete rendered;
    }
  }
  // The margins leave room around the curve. Outside the staff form a row of 200 gives 205 for the
  // lower edge and 192 for the upper, as the fractions are cut off.
  if (staff) {
    *lower = StaffFrequencyToY(offset, height, low, high, false, lowHz) + 4;
    *upper = StaffFrequencyToY(offset, height, low, high, false, highHz) - 7;
  } else {
    *lower = static_cast<int32_t>(
        FrequencyToY(offset, height, low, high, lowHz, pixelsPerLogUnit, logOfLowest) - 1 + 6.5);
    *upper = static_cast<int32_t>(
        FrequencyToY(offset, height, low, high, highHz, pixelsPerLogUnit, logOfLowest) - 1 - 6.5);
  }
}

void GetPitchRowExtent(uint8_t note, int32_t* upper, int32_t* lower) {
  *upper = 0;
  *lower = 0;
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  // Counts the forms added into the sums, for the mean at the end.
  int32_t forms = 0;
  if ((g_WaveviewScaleMode & kScaleModeStaff) != 0) {
    ++forms;
    int8_t transposition = 0;
    if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
      InstrumentClefInfo clefs{};
      LookupScoreStaffInstrument(g_TLTracks[g_TLCurrentTrack].instrumentName, &transposition,
                                 g_TLCurrentTrack, nullptr, &clefs, nullptr);
    }
    // The paint pass spells with the negated instrument transposition; the row extent must
    // place a note on the same staff position.
    const int32_t k = -transposition;
    const uint8_t position = StaffPositionOfNote(note, k, nullptr);
    // The row reaches to the nearest natural notes on other staff positions. For note 61 with k =
    // 0, note 60 is skipped because it shares position 35, so the row runs from note 59 at 34 to
    // note 62 at 36. Note 60 gets the same row.
    auto natural = [&](int32_t n) {
      int8_t a;
      const uint8_t p = StaffPositionOfNote(static_cast<uint8_t>(n), k, &a);
      return p != position && a == 0;
    };
    for (int32_t n = note - 1; n >= 1; --n) {
      if (natural(n)) {
        *lower +=
            StaffNoteToY(static_cast<uint8_t>(n), k, scale.height, scale.lowPosition, scale.highPosition);
        break;
      }
    }
    for (int32_t n = note + 1; n <= 126; ++n) {
      if (natural(n)) {
        *upper +=
            StaffNoteToY(static_cast<uint8_t>(n), k, scale.height, scale.lowPosition, scale.highPosition);
        break;
      }
    }
  }
  if ((g_WaveviewScaleMode & kScaleModeLog) != 0) {
    ++forms;
    *lower += LogNoteToY(note - 1, scale.height, scale.pixelsPerLogUnit, scale.logOfLowest) + 4;
    *upper += LogNoteToY(note + 1, scale.height, scale.pixelsPerLogUnit, scale.logOfLowest) - 3;
  }
  // Halves the sums when both forms were added; with neither bit set both edges stay 0 and nothing
  // is divided.
  if (forms > 0) {
    *upper /= forms;
    *lower /= forms;
  }
}
