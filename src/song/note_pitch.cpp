// Pitch, level, pan and gate setters of note analyses.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_analysis.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/track_note_measures.h"
#include "song/unit_conversion.h"

namespace {

int32_t FrameCount(const TLNoteAnalysis* a) { return a->endFrame - a->firstFrame; }

// Index of a frame in the fundamental and frequency series; -1 outside the note.
int32_t ValueIndex(const TLNoteAnalysis* a, int32_t frame) {
  if (frame < a->firstFrame || frame >= a->endFrame) {
    return -1;
  }
  // A percussive analysis uses slot 0 for whatever frame is asked, which is why the row stride is
  // 1 for it in the code below.
  return IsPercussive(a) ? 0 : frame - a->firstFrame;
}

// A step below 1 would keep the frame loops from ending, so it becomes 1.
int32_t Step(int32_t frameStep) { return frameStep < 1 ? 1 : frameStep; }

float SemitoneFrequency(double frequencyHz) {
  return static_cast<float>(NoteNumberToFrequency(NearestNoteNumber(frequencyHz, 440.0), 440.0));
}

bool PitchClassAllowed(uint16_t mask, int32_t pitch) {
  // C++ keeps the sign of the dividend in a remainder, so 12 is added before the second one: pitch
  // -1 gives 11, not a negative shift count.
  const int32_t pitchClass = ((pitch % 12) + 12) % 12;
  return (mask & (1u << pitchClass)) != 0;
}

}  // namespace

// Writes one frame's fundamental and, when moveHarmonics is set, scales the harmonics' stored
// frequencies by the same ratio, so that their pattern stays intact. From 220 to 330 Hz the factor
// is 1.5, and a stored 440 Hz becomes 660 Hz.
bool TLSetNoteFrequency(TLNoteAnalysis* analysis, int32_t frame, float frequencyHz, uint8_t moveHarmonics) {
  if (analysis == nullptr || analysis->fundamental == nullptr) {
    return false;
  }
  const int32_t index = ValueIndex(analysis, frame);
  if (index < 0) {
    return false;
  }
  const float old = analysis->fundamental[index];
  double logRatio = 0.0;
  // The ratio needs both frequencies above 0. If either is 0 or less, logRatio stays 0 and the
  // fundamental alone changes.
  if (frequencyHz > 0.0f && moveHarmonics != 0 && old > 0.0f) {
    logRatio = std::log(static_cast<double>(frequencyHz)) - std::log(static_cast<double>(old));
  }
  analysis->fundamental[index] = frequencyHz;
  if (logRatio == 0.0 || moveHarmonics == 0) {
    return true;
  }
  const double factor = std::exp(logRatio);
  const int32_t stride = IsPercussive(analysis) ? 1 : FrameCount(analysis);
  for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
    const TLHarmonic* record = analysis->harmonics[h];
    if (record == nullptr || record->frequencies == nullptr) {
      continue;
    }
    for (int32_t row = 0; row < analysis->componentCounts[h]; ++row) {
      const float value = record->frequencies[row * stride + index];
      if (value != 0.0f) {
        TLSetHarmonicFrequency(analysis, h, frame, row, static_cast<float>(value * factor));
      }
    }
  }
  return true;
}

// Returns the frequency passed in even when nothing was written, so the result can't serve as a
// success test.
float TLSetHarmonicFrequency(TLNoteAnalysis* analysis, int32_t component, int32_t frame, int32_t harmonic,
                             float frequencyHz) {
  if (analysis == nullptr || component < 0 || component >= analysis->harmonicCount) {
    return frequencyHz;
  }
  const int32_t index = ValueIndex(analysis, frame);
  TLHarmonic* record = analysis->harmonics[component];
  if (index < 0 || record == nullptr) {
    return frequencyHz;
  }
  // Harmonic -1 sets the fundamental from the component's frequency: 880 Hz on a component with
  // number 4 gives 220 Hz, while component 0 is taken undivided. The check of number keeps the
  // division from meeting 0.
  if (harmonic == -1 && record->number != 0) {
    if (analysis->fundamental != nullptr) {
      analysis->fundamental[index] =
          component != 0 ? frequencyHz / static_cast<float>(record->number) : frequencyHz;
    }
  } else if (harmonic >= 0 && harmonic < analysis->componentCounts[component] &&
             record->frequencies != nullptr) {
    const int32_t stride = IsPercussive(analysis) ? 1 : FrameCount(analysis);
    record->frequencies[harmonic * stride + index] = frequencyHz;
  }
  return frequencyHz;
}

// With a zero mask frames are handled one by one: a non-zero logRatio shifts them, otherwise a
// targetHz above 32 replaces them, and failing both, they go to their nearest semitone. With a
// mask, targetHz isn't used and the frames visited all get one frequency.
bool TLSetNotePitch(TLNoteAnalysis* analysis, uint16_t pitchClassMask, int32_t frameStep, float targetHz,
                    float logRatio) {
  if (analysis == nullptr || analysis->fundamental == nullptr) {
    return false;
  }
  // A shift of at most 0.001, about 1.7 cents, counts as no change and ends the call. Exactly 0
  // passes, because it selects the other modes.
  if (logRatio != 0.0f && std::fabs(logRatio) <= 0.001f) {
    return false;
  }
  const int32_t step = Step(frameStep);
  const int32_t first = analysis->firstFrame;
  const int32_t end = analysis->endFrame;

  if (pitchClassMask == 0) {
    bool written = false;
    for (int32_t frame = first; frame < end; frame += step) {
      const float f = NoteFrequencyInside(analysis, frame);
      float value = 0.0f;
      if (logRatio != 0.0f) {
        if (!(f > 0.0f)) {
          continue;
        }
        value = static_cast<float>(std::exp(std::log(static_cast<double>(f)) + logRatio));
      } else if (targetHz > 32.0f) {
        if (!(f > 32.0f)) {
          continue;
        }
        value = targetHz;
      } else {
        if (!(f > 0.0f)) {
          continue;
        }
        value = SemitoneFrequency(f);
      }
      // The setter stands left of || so that it still runs after written has become true.
      written = TLSetNoteFrequency(analysis, frame, value, 1) || written;
    }
    return written;
  }

  // Snap to scale: the level-weighted mean pitch goes to the nearest allowed semitone.
  double weightSum = 0.0;
  double weightedFrequency = 0.0;
  for (int32_t frame = first; frame < end; frame += step) {
    const float f = NoteFrequencyInside(analysis, frame);
    if (f == 0.0f) {
      continue;
    }
    const double weight = NoteLevelAt(analysis, frame);
    weightSum += weight;
    weightedFrequency += weight * f;
  }
  if (weightSum <= 0.0) {
    return false;
  }
  const double mean = weightedFrequency / weightSum;
  if (!(mean > 0.0)) {
    return false;
  }
  const float pitch = static_cast<float>(FrequencyToPitchDouble(mean, 440.0));
  const auto nearest = static_cast<int32_t>(pitch + 0.5f);
  int32_t target = nearest;
  if (!PitchClassAllowed(pitchClassMask, nearest)) {
    const double lowest = FrequencyToPitchDouble(kTLLowestNoteHz, 440.0);
    const double highest = FrequencyToPitchDouble(kTLHighestNoteHz, 440.0);
    // The search goes to the side of nearest on which the mean lies. With pitch classes 0 and 2
    // allowed, a pitch of 60.8 rounds to 61 and goes down to 60, while 61.3 goes up to 62.
    const int32_t direction = pitch < static_cast<float>(nearest) ? -1 : 1;
    // Eleven steps reach every other pitch class. If the range limit rules out the matches, target
    // stays at nearest.
    for (int32_t distance = 1; distance <= 11; ++distance) {
      const int32_t candidate = nearest + direction * distance;
      const bool inRange = direction < 0 ? candidate >= lowest : candidate <= highest;
      if (inRange && PitchClassAllowed(pitchClassMask, candidate)) {
        target = candidate;
        break;
      }
    }
  }
  const auto frequency = static_cast<float>(NoteNumberToFrequency(target, 440.0));
  for (int32_t frame = first; frame < end; frame += step) {
    TLSetNoteFrequency(analysis, frame, frequency, 1);
  }
  return true;
}

void TLApplyNoteGain(TLNoteAnalysis* analysis, int32_t frameStep, float decibels) {
  if (analysis == nullptr) {
    return;
  }
  const double gain = DecibelsToGain(decibels);
  const int32_t step = Step(frameStep);
  for (int32_t frame = analysis->firstFrame; frame < analysis->endFrame; frame += step) {
    for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
      for (int32_t row = 0; row < analysis->componentCounts[h]; ++row) {
        const double level = TLGetHarmonicLevel(analysis, h, frame, row) * gain;
        // The cap holds a boosted level at 32767: 20000 with a gain of 2 ends there and not at
        // 40000.
        TLSetHarmonicLevel(analysis, h, frame, row, static_cast<float>(std::min(level, 32767.0)));
      }
    }
  }
}

void TLShiftNotePan(TLNoteAnalysis* analysis, int32_t panOffset, int32_t frameStep) {
  if (analysis == nullptr) {
    return;
  }
  const int32_t step = Step(frameStep);
  for (int32_t frame = analysis->firstFrame; frame < analysis->endFrame; frame += step) {
    // The sum is formed in 64 bits, so a large offset can't overflow before the clamp: 30000 plus
    // 5000 gives 32767.
    const int64_t pan = static_cast<int64_t>(TLGetNoteFramePan(analysis, frame)) + panOffset;
    SetAnalysisFrameValue(analysis, frame, static_cast<int16_t>(std::clamp<int64_t>(pan, -32767, 32767)));
  }
}

void TLApplyNoteStereoEffect(TLNoteAnalysis* analysis, float amount, float value) {
  // The amount rounds to 1 or more; compared as a float, since a stored amount may lie beyond
  // what an integer holds (or not be a number).
  if (analysis == nullptr || !(amount + 0.5f >= 1.0f)) {
    return;
  }
  g_Hooks.alignNotePhases(analysis, g_TLCurrentTrack, 0, value);
}

// Silences frames quieter than a threshold drawn from the note's own levels: the one at rank
// amount/8 of the sorted sample. Amount 2 with 128 samples gives 32.5, cut to rank 32, so roughly
// the quietest quarter goes.
void TLGateQuietFrames(TLNoteAnalysis* analysis, int32_t frameStep, float amount) {
  if (analysis == nullptr) {
    return;
  }
  const int32_t frames = FrameCount(analysis);
  if (frames <= 0) {
    return;
  }
  const int32_t step = Step(frameStep);
  // Rounding up keeps the sample within 128 levels: 1000 frames give a step of 8 and 125 samples.
  const int32_t sampleStep = std::max(step, (frames + 127) / 128);
  std::vector<float> levels;
  levels.reserve(128);
  for (int32_t frame = analysis->firstFrame; frame < analysis->endFrame; frame += sampleStep) {
    levels.push_back(NoteLevelAt(analysis, frame));
  }
  std::sort(levels.begin(), levels.end());
  const auto at = static_cast<int64_t>(static_cast<double>(levels.size()) * amount / 8.0 + 0.5);
  const float threshold =
      at >= 0 && at < static_cast<int64_t>(levels.size()) ? levels[static_cast<size_t>(at)] : 0.0f;
  for (int32_t frame = analysis->firstFrame; frame < analysis->endFrame; frame += step) {
    // Strictly below, so a note of even level loses nothing.
    if (NoteLevelAt(analysis, frame) < threshold) {
      for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
        TLSetHarmonicLevel(analysis, h, frame, -1, 0.0f);
      }
    }
  }
}
