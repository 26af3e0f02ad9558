// The rhythm transcription's song-wide records: the metre template, the score builder and the
// bar-grid status (each created on first use through its Get function and freed together when
// the song is reset), and the diagnostics that the transcription reports when it has to drop
// material. Only the rhythm code writes them, on the thread that holds the track lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMetreTemplate;
class CScoreBuilder;
struct CBarGridStatus;

extern CMetreTemplate* g_RhythmMetreTemplate;
extern CScoreBuilder* g_RhythmScoreBuilder;
extern CBarGridStatus* g_RhythmBarGridStatus;
// The onset curve cached for the recalculations of one waveview drag (one value per analysis
// frame of the current track at the drag's start); empty when none is cached.
extern std::vector<float> g_RhythmOnsetCurveCache;

// One diagnostic: its message key (resources/strings/Common/rhythm.strings) and the numbers
// that its text formats, in order.
struct RhythmDiagnostic {
  std::string key;
  std::vector<int64_t> values;
};
// Diagnostics since the last reset, oldest first (at most kRhythmMaxDiagnostics kept).
extern std::vector<RhythmDiagnostic> g_RhythmDiagnostics;
inline constexpr size_t kRhythmMaxDiagnostics = 256;

// Records a diagnostic and writes it to the standard error stream.
void RhythmReportDiagnostic(const char* key, std::initializer_list<int64_t> values = {});

// Frees the score builder, the metre template, the bar-grid status and the cached onset curve and
// clears the diagnostics: the state after program start. For tests and song reset. Defined in
// rhythm_globals_reset.cpp.
void ResetRhythmGlobals();
