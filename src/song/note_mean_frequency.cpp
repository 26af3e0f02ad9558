// The representative frequency of a note: vibrato cycles are replaced by their centre, glides
// into a stable pitch are flattened onto it, and the rest is averaged on a logarithmic scale,
// weighted by level.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_note_measures.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

namespace {

// Measures one frequency for a note from its analysis frames. TLMeasureMeanFrequency clones the
// analysis, lets TLSmoothVibrato and then TLFlattenGlides rewrite the clone's fundamental, and
// averages what remains. The passes share one mark byte per frame, counted from the analysis's
// first frame: 4 for smoothed vibrato, 1 for a flattened glide, 3 for a long one; the averaging
// skips frames with bit 1. All of them must run with the same step, since vibrato smoothing writes
// only frames on that grid.
constexpr double kVibratoBand = 5.7723846;      // a vibrato stays within M / this of its mean
constexpr double kVibratoMinSwing = 34.634308;  // a half cycle swings by at least value / this
constexpr double kGlideStep = 17.317154;        // about a third of a semitone, as a divisor
constexpr int32_t kMaxHalfCycles = 1024;

// Gives 0 when no valid track is current; the callers here then return 0 frames, skip the glide
// pass or use no margin.
double CurrentFramePeriod() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return 0.0;
  }
  return g_TLTracks[g_TLCurrentTrack].framePeriod;
}

// The frame's level, at least 1 so that it can weigh and divide.
double FrameLevel(const TLNoteAnalysis* a, int32_t frame) {
  return std::max(1.0, static_cast<double>(NoteLevelAt(a, frame)));
}

double PitchOf(double hz) { return FrequencyToPitchLog2(hz, 440.0); }

// Both ends are turning points and inclusive. Neighbours share a turning frame, which ends up with
// the later one's target.
struct HalfCycle {
  int32_t start;
  int32_t end;
  float target;
};

}  // namespace

int32_t TLFramesForSeconds(double seconds) {
  const double p = CurrentFramePeriod();
  if (p <= 0.0) {
    return 0;
  }
  return FramesNearest(std::max(seconds, 0.0), p);
}

// Compares each voiced frame with the level-weighted mean gathered since the last stored half
// cycle. A change of direction closes a half cycle; leaving the band, taking over 0.2 s or
// swinging too little ends the run. `marks` needs a byte for every frame of the analysis.
void TLSmoothVibrato(TLNoteAnalysis* a, uint8_t* marks, int32_t step) {
  if (a == nullptr || a->fundamental == nullptr || IsPercussive(a) || step < 1) {
    return;
  }
  std::vector<HalfCycle> cycles;
  bool fresh = true;
  double sum = 0.0;
  int64_t weight = 0;
  int32_t direction = 0;
  int32_t turning = -1;
  float remembered = 0.0f;
  float previous = 0.0f;
  int32_t previousFrame = -1;

  // Ends the run: three or more half cycles are set to their targets.
  auto endRun = [&](bool full) {
    if (cycles.size() >= 3) {
      for (const HalfCycle& cycle : cycles) {
        for (int32_t frame = cycle.start; frame <= cycle.end; frame += step) {
          TLSetNoteFrequency(a, frame, cycle.target, 1);
          marks[frame - a->firstFrame] |= 4;
        }
      }
    }
    if (full) {
      // The run goes on after a full list is written, so its last three half cycles stay and it
      // still meets the minimum of three when it ends.
      cycles.erase(cycles.begin(), cycles.end() - 3);
    } else {
      cycles.clear();
      fresh = true;
    }
  };

  for (int32_t frame = a->firstFrame; frame < a->endFrame; frame += step) {
    const float f = NoteFrequencyInside(a, frame);
    if (f == 0.0f) {
      continue;
    }
    const double level = FrameLevel(a, frame);
    if (fresh) {
      fresh = false;
      cycles.clear();
      turning = -1;
      direction = 0;
      sum = 0.0;
      weight = 0;
    } else {
      const double mean = weight > 0 ? sum / static_cast<double>(weight) : f;
      // Around a mean of 440 Hz the band is 440 / 5.77 = 76.2 Hz each way, so 363.8 to 516.2 Hz
      // stays in the run.
      if (f < mean - mean / kVibratoBand || f > mean + mean / kVibratoBand) {
        endRun(false);
      } else {
        bool turned = false;
        if (direction == 0) {
          direction = f > previous ? 1 : (f < previous ? -1 : 0);
        } else if ((direction > 0 && f < previous) || (direction < 0 && f > previous)) {
          turned = true;
          direction = -direction;
        }
        if (turned) {
          // A turn shows one voiced frame late: the extreme was the frame before this one.
          const int32_t point = previousFrame;
          if (turning >= 0) {
            const double difference = std::fabs(static_cast<double>(previous) - remembered);
            if (TLFrameSpanSeconds(point - turning) > 0.2 || difference < remembered / kVibratoMinSwing) {
              endRun(false);
            } else if (static_cast<int32_t>(cycles.size()) < kMaxHalfCycles) {
              cycles.push_back({turning, point, static_cast<float>(mean - difference / 3.5)});
              sum = 0.0;
              weight = 0;
            } else {
              endRun(true);
            }
          }
          if (!fresh) {
            remembered = f;
            turning = point;
          }
        }
      }
    }
    sum += level * f;
    weight = static_cast<int64_t>(static_cast<double>(weight) + level);
    previous = f;
    previousFrame = frame;
  }
}

// Walks backwards in time, because the stable pitch a glide leads into lies after it and must be
// known first. Frames outside a glide feed the region's logarithmic mean; where a glide ends, its
// length and pitch distance decide whether its frames take that mean.
void TLFlattenGlides(TLNoteAnalysis* a, uint8_t* marks, int32_t step) {
  if (a == nullptr || a->fundamental == nullptr || IsPercussive(a) || step < 1 ||
      a->endFrame - a->firstFrame < 2) {
    return;
  }
  const double p = CurrentFramePeriod();
  // A bad track index also gives a period of 0, so past this check g_TLTracks can be indexed with
  // the current track.
  if (p <= 0.0) {
    return;
  }
  const double flatness = p / 0.1;
  const int32_t minRegion = TLFramesForSeconds(0.1);
  const int32_t longGlide = TLFramesForSeconds(0.2);
  const double resolution = g_TLTracks[g_TLCurrentTrack].frequencyStep;
  auto tolerance = [&](double x) { return 0.7 * std::min(4.0 * resolution, x / kGlideStep); };

  double regionLogSum = 0.0;
  int64_t regionWeight = 0;
  int32_t regionFirst = -1;
  int32_t regionLatest = -1;
  bool inGlide = false;
  int32_t glideDirection = 0;
  int32_t glideEnd = -1;
  bool previousVoiced = false;

  int32_t last = a->endFrame - 1;
  last -= (last - a->firstFrame) % step;
  for (int32_t frame = last; frame >= a->firstFrame + step; frame -= step) {
    const double f = NoteFrequencyInside(a, frame);
    const double fp = NoteFrequencyInside(a, frame - 1);
    if (f == 0.0 || fp == 0.0) {
      previousVoiced = false;
      continue;
    }
    // Each frequency is widened by its tolerance and the two bands must meet. With a frequencyStep
    // of 2, 440 Hz gets 0.7 * min(8, 25.4) = 5.6 Hz.
    const bool continuous = f + tolerance(f) >= fp - tolerance(fp) && fp + tolerance(fp) >= f - tolerance(f);
    const int32_t direction = fp > f ? 1 : (fp < f ? -1 : 0);
    const double level = FrameLevel(a, frame);
    if (!inGlide) {
      // The limit is a rate, f / 17.3 per 0.1 s: with frames of 0.01 s, a change above 2.54 Hz per
      // frame at 440 Hz starts a glide. The first voiced frame after a gap cannot start one.
      if (previousVoiced && std::fabs(fp - f) > f * flatness / kGlideStep) {
        inGlide = true;
        glideDirection = direction;
        glideEnd = frame;
      } else {
        if (regionWeight > 0) {
          const double e = std::exp(regionLogSum / static_cast<double>(regionWeight));
          if (f < e - e / kGlideStep || f > e + e / kGlideStep) {
            regionLogSum = 0.0;
            regionWeight = 0;
          }
        }
        // In this backward walk regionFirst is the region's latest frame in time and regionLatest
        // its earliest, so their difference is its length.
        if (regionWeight == 0) {
          regionFirst = frame;
        }
        regionLogSum += level * std::log(f);
        regionWeight = static_cast<int64_t>(static_cast<double>(regionWeight) + level);
        regionLatest = frame;
      }
      previousVoiced = true;
      continue;
    }
    previousVoiced = true;
    int32_t earliest = -1;
    if (direction != glideDirection || !continuous) {
      earliest = frame;
    } else if (frame + step < a->endFrame && level * 2.0 <= FrameLevel(a, frame + step)) {
      earliest = frame + 1;
    } else if (frame == a->firstFrame + 1) {
      earliest = frame;
    }
    if (earliest < 0 || regionWeight == 0) {
      continue;
    }
    const double e = std::exp(regionLogSum / static_cast<double>(regionWeight));
    const double q = PitchOf(f);
    const int32_t length = glideEnd - earliest;
    // The glide must span 2 semitones, or 1 per 0.1 s if that is more: 40 frames of 0.01 s need 4.
    const bool flatten = earliest <= glideEnd && regionFirst - regionLatest > minRegion &&
                         std::fabs(q - PitchOf(e)) >= std::max(2.0, (length + 1) * flatness);
    regionLogSum = 0.0;
    regionWeight = 0;
    inGlide = false;
    if (!flatten) {
      continue;
    }
    for (int32_t g = earliest; g <= glideEnd; ++g) {
      TLSetNoteFrequency(a, g, static_cast<float>(e), 1);
      marks[g - a->firstFrame] |= static_cast<uint8_t>(length > longGlide ? 3 : 1);
    }
  }
}

// Returns 0 for a null analysis or a failed clone, and 440 when no frame contributes. A negative
// bound means the analysis's own; the end is exclusive.
float TLMeasureMeanFrequency(TLNoteAnalysis* analysis, int32_t step, int32_t firstFrame, int32_t endFrame,
                             int32_t detected) {
  TLNoteAnalysis* clone = nullptr;
  if (analysis == nullptr || !TLCloneNoteAnalysis(analysis, &clone, false, false)) {
    delete clone;
    return 0.0f;
  }
  step = std::max(step, 1);
  const int32_t first = clone->firstFrame;
  const int32_t end = clone->endFrame;
  int32_t b = firstFrame < 0 ? first : std::clamp(firstFrame, first, end);
  int32_t z = endFrame < 0 ? end : std::clamp(endFrame, first, end);

  std::vector<uint8_t> marks(static_cast<size_t>(std::max(end - first, 0)), 0);
  // Vibrato goes first so that the glide pass reads the centred frequencies and not the swings.
  TLSmoothVibrato(clone, marks.data(), step);
  TLFlattenGlides(clone, marks.data(), step);

  const double p = CurrentFramePeriod();
  // Keeps the range clear of the note's edges by up to 0.1 s, at most a quarter of the range.
  // Frames 0 to 100 of 0.008 s give min(25, 12) = 12, leaving 12 to 88.
  const int32_t margin = std::min((z - b) / 4, p > 0.0 ? FramesTruncated(0.1, p) : 0);
  b = std::max(b, first + margin);
  z = std::min(z, end - margin);
  // Moves the start back onto the grid the vibrato pass wrote, as frames between grid points keep
  // their unsmoothed values. With step 5, offset 12 becomes 10.
  b -= (b - first) % step;

  double result = 440.0;
  if (b < z) {
    auto frameFrequency = [&](int32_t frame) -> double {
      if ((marks[frame - first] & 1) != 0) return 0.0;
      return detected != 0 ? TLGetDetectedFundamental(clone, frame) : NoteFrequencyInside(clone, frame);
    };
    float logSum = 0.0f;
    double weight = 0.0;
    for (int32_t frame = b; frame < z; frame += step) {
      const double f = frameFrequency(frame);
      if (f == 0.0) continue;
      const double level = FrameLevel(clone, frame);
      logSum += static_cast<float>(level * std::log(f));
      weight += level;
    }
    if (weight > 0.0) {
      result = std::exp(logSum / weight);
      // The first mean only locates the note; the second pass drops frames more than a semitone
      // from it. Nine frames at pitch 69 and one at 74, equally loud, give 69.5, so only the nine
      // count and the result is 440 Hz. If no frame is that close, the first mean stands.
      const double p0 = PitchOf(result);
      double pitchSum = 0.0;
      double pitchWeight = 0.0;
      for (int32_t frame = b; frame < z; frame += step) {
        const double f = frameFrequency(frame);
        if (f == 0.0) continue;
        const double pitch = PitchOf(f);
        if (pitch < p0 - 1.0 || pitch > p0 + 1.0) continue;
        const double level = FrameLevel(clone, frame);
        pitchSum += level * pitch;
        pitchWeight += level;
      }
      if (pitchWeight != 0.0) {
        result = 440.0 * std::exp2((pitchSum / pitchWeight - 69.0) / 12.0);
      }
    }
  }
  TLReleaseNoteAnalysis(clone);
  delete clone;
  return static_cast<float>(result);
}
