// The reset of the rhythm transcription's song-wide records (`ResetRhythmGlobals`, declared in
// rhythm_globals.h): it frees the score builder, the metre template and the bar-grid status,
// which all include the globals, so it stands in a file of its own that nobody includes.
#include "rhythm/bar_grid_status.h"
#include "rhythm/metre_template.h"
#include "rhythm/rhythm_globals.h"
#include "rhythm/score_builder.h"

void ResetRhythmGlobals() {
  FreeScoreBuilder();
  FreeMetreTemplate();
  FreeBarGridStatus();
  g_RhythmDiagnostics.clear();
  g_RhythmOnsetCurveCache.clear();
  g_RhythmOnsetCurveCache.shrink_to_fit();
}
