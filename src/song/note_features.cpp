// The measurable features of a note that fingerprinting weighs against the instrument models:
// its level bounds, attack ratio, vibrato depth and pitch spread, over the frame period of the
// current track.
#include <algorithm>
#include <cmath>
#include <vector>

#include "song/fingerprinting.h"
#include "song/frame_rounding.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/unit_conversion.h"

namespace {

// Reduces the frame levels and fundamentals of an analysis, which must not be null, to single
// numbers and changes nothing. No measurement uses another's result; they share the three-frame
// means, the 0.3 s span and the frame period of the current track. Without a valid current track
// the period is 0: the span shrinks to one frame, the pitch spread comes out as 0 and the vibrato
// search loses its time limit between turns.
double CurrentFramePeriod() {
  const int32_t t = g_TLCurrentTrack;
  if (t < 0 || static_cast<uint32_t>(t) >= g_TLTrackCount) return 0.0;
  return g_TLTracks[t].framePeriod;
}

// Frames of 0.3 s, at least 1.
int32_t FeatureSpan() {
  const double period = CurrentFramePeriod();
  if (period <= 0.0) return 1;
  return FramesNearestAtLeastOne(0.3, period);
}

float MeanLevel3(const TLNoteAnalysis* a, int32_t k) {
  return (NoteLevelAt(a, k - 1) + NoteLevelAt(a, k) + NoteLevelAt(a, k + 1)) / 3.0f;
}

float MeanFundamental3(const TLNoteAnalysis* a, int32_t k) {
  return (NoteFrequencyAt(a, k - 1) + NoteFrequencyAt(a, k) + NoteFrequencyAt(a, k + 1)) / 3.0f;
}

double Semitones(double frequency) { return FrequencyToPitchDouble(frequency, 440.0); }

}  // namespace

TLLevelBounds TLNoteLevelBounds(const TLNoteAnalysis* a) {
  const int32_t n = a->endFrame - a->firstFrame;
  if (n <= 0) return {0.0f, 0.0f};
  double sum = 0.0;
  double squares = 0.0;
  for (int32_t k = a->firstFrame; k < a->endFrame; ++k) {
    const double level = NoteLevelAt(a, k);
    sum += level;
    squares += level * level;
  }
  const double mean = sum / n;
  // The variance of a constant level can round to just below 0, and the clamp keeps sqrt from
  // returning NaN. Levels 100 and 300 give mean 200 and sigma 100, so the bounds are 150 and 340.
  const double sigma = std::sqrt(std::max(0.0, squares / n - mean * mean));
  return {static_cast<float>(mean - 0.5 * sigma), static_cast<float>(mean + 1.4 * sigma)};
}

float TLNoteAttackRatio(const TLNoteAnalysis* a) {
  const int32_t k = FeatureSpan();
  const int32_t n = a->endFrame - a->firstFrame;
  // Fewer than 3 frames give 0 attack frames and so a ratio of 0. With 40 frames and a span of 30
  // the attack is the first 13 frames.
  const int32_t attackFrames = std::min({n / 3, k, n - 1});
  if (attackFrames <= 0) return 0.0f;
  int32_t peakFrame = a->firstFrame;
  float peak = 0.0f;
  for (int32_t f = a->firstFrame; f < a->firstFrame + attackFrames; ++f) {
    const float level = MeanLevel3(a, f);
    if (level > peak) {
      peak = level;
      peakFrame = f;
    }
  }
  if (peak == 0.0f) return 0.0f;
  float later = 0.0f;
  // Starts one span after the peak, or halfway from the peak to the end if that comes sooner: peak
  // 4, end 40 and span 30 start at 22.
  for (int32_t f = std::min(peakFrame + k, (peakFrame + a->endFrame) / 2); f <= a->endFrame - 2; ++f) {
    later = std::max(later, MeanLevel3(a, f));
  }
  return std::min(4.0f, peak / std::max(later, 1.0f));
}

// Splits the fundamental curve into runs of alternating peaks and troughs and returns the deepest
// half swing in semitones, 0 when no run reaches three turns.
float TLNoteVibratoDepth(const TLNoteAnalysis* a) {
  const double period = CurrentFramePeriod();
  constexpr size_t kMaxTurns = 1024;
  struct Turn {
    double frequency;  // at the turn
    double after;      // of the frame after it
  };
  std::vector<Turn> turns;
  double deepest = 0.0;
  double meanSum = 0.0;
  double meanWeight = 0.0;
  int direction = 0;
  double previous = 0.0;
  int32_t previousFrame = -1;
  int32_t lastTurnFrame = -1;
  auto endRun = [&](bool filled) {
    if (turns.size() > 2) {
      for (size_t i = 1; i < turns.size(); ++i) {
        deepest =
            std::max(deepest, std::fabs(Semitones(turns[i].frequency) - Semitones(turns[i - 1].after)) / 2);
      }
    }
    if (filled) {
      // A full list keeps its last three turns, so the run goes on and is still long enough to be
      // measured.
      turns.erase(turns.begin(), turns.end() - 3);
      return;
    }
    turns.clear();
    meanSum = meanWeight = 0.0;
    direction = 0;
    previous = 0.0;
    previousFrame = -1;
    lastTurnFrame = -1;
  };
  for (int32_t k = a->firstFrame; k < a->endFrame; ++k) {
    const double f = NoteFrequencyAt(a, k);
    if (f <= 0.0) continue;
    if (meanWeight > 0.0) {
      const double mean = meanSum / meanWeight;
      // A jump of more than about 17 percent from the mean since the last turn, 76 Hz at 440 Hz,
      // ends the run, and the frame itself is dropped.
      if (std::fabs(f - mean) > mean / 5.7723846) {
        endRun(false);
        continue;
      }
    }
    if (previous > 0.0) {
      // Equal frequencies keep the old direction, so a plateau is not a turn.
      const int now = f > previous ? 1 : (f < previous ? -1 : direction);
      if (direction != 0 && now != direction) {
        // The frame before is a peak or a trough.
        bool counted = true;
        if (lastTurnFrame >= 0) {
          const double gap = (previousFrame - lastTurnFrame) * period;
          const double reference = turns.back().after;
          // A turn must swing by at least about 0.6 percent, 2.5 Hz at 440 Hz.
          counted = gap <= 0.2 && std::fabs(previous - reference) >= reference / 173.17154;
        }
        if (!counted) {
          endRun(false);
          continue;
        }
        turns.push_back({previous, f});
        lastTurnFrame = previousFrame;
        meanSum = meanWeight = 0.0;
        if (turns.size() >= kMaxTurns) endRun(true);
      }
      direction = now;
    }
    const double weight = std::max(1.0f, NoteLevelAt(a, k));
    meanSum += weight * f;
    meanWeight += weight;
    previous = f;
    previousFrame = k;
  }
  endRun(false);
  return static_cast<float>(deepest);
}

// Takes the smallest pitch range found in any window of one span, so a slide elsewhere in the note
// does not raise the result.
float TLNotePitchSpread(const TLNoteAnalysis* a) {
  const int32_t n = a->endFrame - a->firstFrame;
  const int32_t k = std::min(FeatureSpan(), n);
  if (k < 3) return 0.0f;
  double spread = -1.0;
  for (int32_t start = a->firstFrame; start <= a->endFrame - k; start += 2) {
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    for (int32_t f = start + 1; f < start + k - 1; f += 2) {
      const double mean = MeanFundamental3(a, f);
      if (mean <= 0.0) continue;
      low = any ? std::min(low, mean) : mean;
      high = any ? std::max(high, mean) : mean;
      any = true;
    }
    if (!any) continue;
    const double range = Semitones(high) - Semitones(low);
    if (spread < 0.0 || range < spread) spread = range;
  }
  return static_cast<float>(std::max(0.0, spread));
}
