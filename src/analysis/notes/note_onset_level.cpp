// The level of a note near its onset.
#include <algorithm>
#include <cstdint>

#include "analysis/notes/note_measures.h"
#include "analysis/notes/note_phases.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

// Measures how loud a note gets near its start by scanning the first frames of a temporary copy
// and keeping the highest summed level. TLGetAnalysisLevel only converts its range and hands over
// to TLMeasureOnsetLevel, which reads the current track's frame period to limit the scan.
constexpr double kLongestOnsetSeconds = 0.5;

}  // namespace

float TLMeasureOnsetLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t endFrame,
                          const uint8_t* harmonics) {
  TLNoteAnalysis* copy = nullptr;
  // In this mode the call runs no effect list and no silencing, so the levels are measured as
  // stored. A null analysis ends here with 0.
  if (!TLApplyNoteEffects(analysis, &copy, kTLEffectsForTraining, 0.0f, 0.0f, false, false, -1, nullptr, 0)) {
    return 0.0f;
  }
  const int32_t first = copy->firstFrame;
  const int32_t end = copy->endFrame;
  const int32_t from = std::max(firstFrame < 0 ? first : firstFrame, first);
  const int32_t to = endFrame < 0 || endFrame > end ? end : endFrame;
  float best = 0.0f;
  if (from < to) {
    int32_t frames = (to - from) * 2 / 3;
    if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount &&
        g_TLTracks[g_TLCurrentTrack].framePeriod > 0.0) {
      frames = std::min(frames, static_cast<int32_t>(
                                    kLongestOnsetSeconds / g_TLTracks[g_TLCurrentTrack].framePeriod + 0.5));
    }
    // At 0.01 s per frame, 100 frames give 66, cut to 50; a single frame gives 0, raised to 1.
    frames = std::max(frames, 1);
    for (int32_t frame = from; frame < from + frames; ++frame) {
      float level = 0.0f;
      if (harmonics != nullptr) {
        for (int32_t j = 0; j < analysis->harmonicCount; ++j) {
          if (harmonics[j] != 0) level += TLGetHarmonicLevel(copy, j, frame, -1);
        }
      } else {
        level = std::max(0.0f, TLSumHarmonicLevels(copy, frame, -1, 0, 0, nullptr));
      }
      best = std::max(best, level);
    }
  }
  TLReleaseNoteAnalysis(copy);
  delete copy;
  return best;
}

float TLGetAnalysisLevel(TLNoteAnalysis* analysis, int32_t firstFrame, int32_t lastFrame,
                         const uint8_t* harmonicMask) {
  // The inclusive last frame becomes an exclusive end, while -1 must stay negative: as 0 it would
  // mean an empty range.
  return TLMeasureOnsetLevel(analysis, firstFrame, lastFrame < 0 ? -1 : lastFrame + 1, harmonicMask);
}
