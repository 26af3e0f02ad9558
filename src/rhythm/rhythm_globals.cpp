// Reporting rhythm diagnostics, and freeing the rhythm transcription's song-wide records when
// the song is reset.
#include "rhythm/rhythm_globals.h"

#include <cstdio>

#include "rhythm/bar_grid_status.h"
#include "rhythm/metre_template.h"
#include "rhythm/score_builder.h"

CMetreTemplate* g_RhythmMetreTemplate = nullptr;
CScoreBuilder* g_RhythmScoreBuilder = nullptr;
CBarGridStatus* g_RhythmBarGridStatus = nullptr;
std::vector<RhythmDiagnostic> g_RhythmDiagnostics;
std::vector<float> g_RhythmOnsetCurveCache;

void RhythmReportDiagnostic(const char* key, std::initializer_list<int64_t> values) {
  std::fprintf(stderr, "rhythm: %s", key);
  for (int64_t value : values) {
    std::fprintf(stderr, " %lld", static_cast<long long>(value));
  }
  std::fprintf(stderr, "\n");
  if (g_RhythmDiagnostics.size() < kRhythmMaxDiagnostics) {
    g_RhythmDiagnostics.push_back(RhythmDiagnostic{key, std::vector<int64_t>(values)});
  }
}

void ResetRhythmGlobals() {
  FreeScoreBuilder();
  FreeMetreTemplate();
  FreeBarGridStatus();
  g_RhythmDiagnostics.clear();
  g_RhythmOnsetCurveCache.clear();
  g_RhythmOnsetCurveCache.shrink_to_fit();
}
