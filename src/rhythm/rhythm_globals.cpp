// The rhythm transcription's song-wide records and the reporting of rhythm diagnostics. Their
// reset, which frees the records through their owners, is rhythm_globals_reset.cpp.
#include "rhythm/rhythm_globals.h"

#include <cstdio>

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
