// Re-spreading the harmonic amplitudes of a note analysis after its pitch was edited, so that
// the note keeps the level distribution of its harmonics across the new harmonic series.
#include <algorithm>
#include <vector>

#include "song/project_file.h"

namespace {

// Old harmonic numbers run from 1; the window never reaches beyond the 48th.
constexpr int32_t kTopHarmonicNumber = kTLMaxHarmonics;

// The amplitudes of one frame before any of them changes: one row per harmonic.
struct FrameLevels {
  std::vector<std::vector<float>> rows;

  // Amplitude of component k of the harmonic numbered `number` (from 1); 0 when that harmonic
  // or component does not exist.
  float At(int32_t number, int32_t component) const {
    const int32_t index = number - 1;
    if (index < 0 || index >= static_cast<int32_t>(rows.size())) return 0.0f;
    const std::vector<float>& row = rows[static_cast<size_t>(index)];
    return component < static_cast<int32_t>(row.size()) ? row[static_cast<size_t>(component)] : 0.0f;
  }
};

// The new amplitude of component k of harmonic j (from 0) for the ratio r.
float GatherWindow(const FrameLevels& old, int32_t j, int32_t k, float ratio, float gain) {
  const float position = static_cast<float>(j) * ratio + 1.0f;
  const float upper = position + ratio / 2.0f;
  const float lower = position - ratio / 2.0f;
  const int32_t top = std::min(static_cast<int32_t>(upper + 0.4999f), kTopHarmonicNumber);
  const int32_t bottom = static_cast<int32_t>(lower + 0.5f);
  const int32_t first = std::max(bottom, 1);
  if (top < first) return 0.0f;
  if (bottom == top) return old.At(bottom, k) * gain * ratio;
  const float topShare = upper - (static_cast<float>(top) - 0.5f);
  const float bottomShare = static_cast<float>(bottom) + 0.5f - lower;
  float sum = 0.0f;
  for (int32_t number = first; number <= top; ++number) {
    float share = 1.0f;
    if (number == bottom) {
      share = bottomShare;
    } else if (number == top) {
      share = topShare;
    }
    sum += old.At(number, k) * gain * share;
  }
  return sum;
}

}  // namespace

void TLRemapHarmonicsForPitch(TLNoteAnalysis* analysis, bool copyBack, float gain) {
  if (analysis == nullptr || analysis->fundamental == nullptr || analysis->detectedFundamental == nullptr) {
    return;
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  if (frames <= 0) return;
  const bool constant = (analysis->flags & kTLAnalysisPercussive) != 0;
  const int32_t harmonicCount = std::min<int32_t>(analysis->harmonicCount, kTLMaxHarmonics);
  const float scale = gain == 0.0f ? 1.0f : gain;

  FrameLevels old;
  old.rows.resize(static_cast<size_t>(harmonicCount));
  for (int32_t h = 0; h < harmonicCount; ++h) {
    old.rows[static_cast<size_t>(h)].resize(analysis->componentCounts[h]);
  }

  bool copyConstant = false;
  for (int32_t i = 0; i < frames; ++i) {
    const int32_t valueIndex = constant ? 0 : i;
    const float fundamental = analysis->fundamental[valueIndex];
    const float preEdit = analysis->detectedFundamental[valueIndex];
    if (preEdit == 0.0f || fundamental == 0.0f) continue;
    const float ratio = fundamental / preEdit;
    if (ratio == 1.0f) continue;
    const int32_t frame = analysis->firstFrame + i;
    for (int32_t h = 0; h < harmonicCount; ++h) {
      std::vector<float>& row = old.rows[static_cast<size_t>(h)];
      for (size_t k = 0; k < row.size(); ++k) {
        row[k] = TLGetHarmonicLevel(analysis, h, frame, static_cast<int32_t>(k));
      }
    }
    for (int32_t j = 0; j < harmonicCount; ++j) {
      for (int32_t k = 0; k < analysis->componentCounts[j]; ++k) {
        TLSetHarmonicLevel(analysis, j, frame, k, GatherWindow(old, j, k, ratio, scale));
      }
    }
    // A percussive analysis keeps one fundamental for all frames: it is copied back after the
    // last frame, so that every frame is remapped with the same ratio.
    if (copyBack && !constant) analysis->detectedFundamental[valueIndex] = fundamental;
    if (copyBack && constant) copyConstant = true;
  }
  if (copyConstant) analysis->detectedFundamental[0] = analysis->fundamental[0];
}
