// TEMPORARY stand-ins for what other subsystems ask of the pitch analysis engine and the engine
// has not built yet: the inharmonicity estimate, a frame's pan value, the minimum note length and
// the reset of a track's instrument levels, under the names the callers use, declared in the
// engine's header (note_measures.h). The engine's real code deletes each stand-in as it lands; a
// name defined both here and there is a link error.
#include <algorithm>
#include <cmath>

#include "analysis/notes/note_measures.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"

// Least squares of f_k / (k f0) - 1 = B (k^2 - 1) over the harmonics with a mean frequency.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount) {
  if (meanFundamental <= 0.0f || meanFrequencies == nullptr || harmonicCount < 2) {
    return 0.0f;
  }
  double numerator = 0.0;
  double denominator = 0.0;
  for (int32_t index = 1; index < std::min(harmonicCount, 8); ++index) {
    const double k = index + 1.0;
    if (meanFrequencies[index] <= 0.0f) {
      continue;
    }
    const double x = k * k - 1.0;
    const double y = meanFrequencies[index] / (k * meanFundamental) - 1.0;
    numerator += x * y;
    denominator += x * x;
  }
  if (denominator <= 0.0) {
    return 0.0f;
  }
  return static_cast<float>(std::max(0.0, numerator / denominator));
}

void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value) {
  if (analysis == nullptr || analysis->pan == nullptr || frame < analysis->firstFrame ||
      frame >= analysis->endFrame) {
    return;
  }
  analysis->pan[frame - analysis->firstFrame] = value;
}

// 0.05 s above 1000 Hz; else 20 periods, within 0.06 .. 0.17 s (0.19 s below 75 Hz); in frames
// of the current track, rounded, at least 1.
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz) {
  double seconds = 0.05;
  if (frequencyHz <= 1000.0f) {
    seconds = frequencyHz > 0.0f ? 20.0 / frequencyHz : 1.0;
    seconds = std::min(seconds, frequencyHz < 75.0f ? 0.19 : 0.17);
    seconds = std::max(seconds, 0.06);
  }
  double period = 0.0;
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  }
  if (period <= 0.0) {
    return 1;
  }
  return FramesNearestAtLeastOne(seconds, period);
}

void TLResetTrackInstrumentLevels(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  TLTrack& t = g_TLTracks[track];
  for (uint32_t i = 0; i < t.instrumentCount && i < kTLMaxTrackInstruments; ++i) {
    t.instruments[i].level = 0;
  }
}
