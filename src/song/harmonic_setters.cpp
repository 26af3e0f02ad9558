// Setting a harmonic component's level and phase pair at one frame of a note analysis.
#include <cstdint>

#include "song/note_analysis.h"

namespace {

// The harmonic record when the analysis, harmonic and frame are in range; else null.
TLHarmonic* HarmonicAtFrame(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame) {
  // A valid index can still hold a null record, so callers test the result before using it.
  if (analysis == nullptr || harmonic < 0 || harmonic >= analysis->harmonicCount) return nullptr;
  if (frame < analysis->firstFrame || frame >= analysis->endFrame) return nullptr;
  return analysis->harmonics[harmonic];
}

}  // namespace

float TLSetHarmonicLevel(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, int32_t component,
                         float level) {
  TLHarmonic* record = HarmonicAtFrame(analysis, harmonic, frame);
  // The count is read only once a record was found, because that proves the harmonic index is in
  // range.
  const int32_t count = record != nullptr ? analysis->componentCounts[harmonic] : 0;
  // When nothing can be stored the level comes back unrounded. A negative component passes this
  // test on purpose: it addresses all components in the loop below.
  if (record == nullptr || record->amplitudes == nullptr || component >= count) return level;
  const float rounded = level + 0.5f;
  // Limited before the cast, since converting a float outside the uint16_t range is undefined.
  // 12.5 is stored as 13, -3 as 0 and 70000 as 65535.
  const auto stored =
      static_cast<uint16_t>(rounded <= 0.0f ? 0.0f : (rounded >= 65535.0f ? 65535.0f : rounded));
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  const int32_t index = frame - analysis->firstFrame;
  for (int32_t c = 0; c < count; ++c) {
    // Each component owns a run of `frames` values: with 10 frames, component 2 at the fourth
    // frame is element 23.
    if (component < 0 || component == c) record->amplitudes[c * frames + index] = stored;
  }
  return static_cast<float>(stored);
}

void TLSetHarmonicPhases(TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, uint32_t packed,
                         int32_t component) {
  TLHarmonic* record = HarmonicAtFrame(analysis, harmonic, frame);
  // Unlike the level setter, a negative component is refused here, so a call writes at most one
  // phase pair.
  if (record == nullptr || record->phases == nullptr || component < 0 ||
      component >= analysis->componentCounts[harmonic]) {
    return;
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  record->phases[component * frames + (frame - analysis->firstFrame)] = packed;
}
