// Building the current track's onset-strength curve from the rise of its notes' harmonic
// amplitudes, and its cache for waveview drags.
#include "rhythm/onset_curve.h"

#include <algorithm>
#include <cmath>

#include "rhythm/current_track.h"
#include "rhythm/rhythm_globals.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"

namespace {

constexpr float kRiseWindowSeconds = 0.025f;
constexpr float kHighPercussionHz = 3000.0f;
constexpr double kRiseFallDbPerFrame = 4.0;

// A percussive note above 3000 Hz counts 5 dB less; every other note counts fully.
float NoteWeight(const TLNote& note, const TLNoteAnalysis& analysis) {
  // The frequency is read at the note's first analysis frame only; exactly 3000 Hz still counts
  // fully.
  if (!NoteIsPercussive(&note)) return 1.0f;
  const float f0 = NoteFrequencyAt(&analysis, analysis.firstFrame);
  return f0 > kHighPercussionHz ? static_cast<float>(DecibelsToGain(-5.0)) : 1.0f;
}

}  // namespace

std::vector<float> BuildOnsetCurve() {
  std::vector<float> curve;
  const TLTrack* track = RhythmCurrentTrack();
  // The negated comparison also turns away a period that is not a number.
  if (track == nullptr || track->frameCount == 0 || !(track->framePeriod > 0.0)) return curve;
  const int64_t length = track->frameCount;
  const double period = track->framePeriod;
  curve.assign(static_cast<size_t>(length), 0.0f);
  const int32_t window = FramesNearestAtLeastOne(kRiseWindowSeconds, period);
  // One gain for each distance 0 to `window`, both included: a window of 5 frames needs 6, falling
  // from 0 dB to -20 dB.
  std::vector<float> gains(static_cast<size_t>(window) + 1);
  for (int32_t d = 0; d <= window; ++d)
    gains[static_cast<size_t>(d)] = static_cast<float>(DecibelsToGain(-kRiseFallDbPerFrame * d));
  // Shared by the notes to save allocations; every value is overwritten before it is read.
  std::vector<float> levels;
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    const TLNote& note = *RhythmNote(n);
    if (note.partCount == 0 || note.parts[0].analysis == nullptr) continue;
    const TLNoteAnalysis& analysis = *note.parts[0].analysis;
    const int32_t frames = analysis.endFrame - analysis.firstFrame;
    if (frames <= 0) continue;
    const float weight = NoteWeight(note, analysis);
    const float notePeriod = NoteFramePeriod(&note, -1).period;
    // The summed amplitude of every harmonic per analysis frame: the rise is linear in it.
    levels.resize(static_cast<size_t>(frames));
    for (int32_t j = 0; j < frames; ++j) {
      levels[static_cast<size_t>(j)] =
          TLSumHarmonicLevels(&analysis, analysis.firstFrame + j, -1, 0, 0, nullptr);
    }
    for (int32_t k = 0; k < frames; ++k) {
      // The note's frames have their own period, so several can land on one track frame, where
      // their rises add up.
      const int64_t at = FramesNearest(k * notePeriod + note.start, period);
      if (at < 0 || at >= length) continue;
      // Silence is taken before the first frame, so a note's whole opening level counts as rise.
      const float before = k == 0 ? 0.0f : levels[static_cast<size_t>(k - 1)];
      float rise = 0.0f;
      // The window stops at the note's last frame, so its end is not counted as a drop to zero.
      const int32_t last = std::min(frames - 1, k + window);
      // Each level is compared with the one before frame k, not with its predecessor: levels 2, 5,
      // 5 at k = 1 give 3 + 3 * gains[1].
      for (int32_t j = k; j <= last; ++j)
        rise += gains[static_cast<size_t>(j - k)] * (levels[static_cast<size_t>(j)] - before);
      curve[static_cast<size_t>(at)] += weight * rise;
    }
  }
  return curve;
}

void BuildOnsetCurveCache() { g_RhythmOnsetCurveCache = BuildOnsetCurve(); }

// Clearing alone would keep the capacity; the shrink asks for its release.
void ClearOnsetCurveCache() {
  g_RhythmOnsetCurveCache.clear();
  g_RhythmOnsetCurveCache.shrink_to_fit();
}
