// ResetAnalysisGlobals: the pitch analysis engine's one reset for tests, over its per-file resets (the
// parameters and tables, the worker pool, the decimation filter bank, the component counts and the note
// level maxima).
#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/notes/note_commit.h"
#include "analysis/partials/partial_tracks.h"

void ResetAnalysisGlobals() {
  TLResetAnalysisGlobals();
  TLResetAnalysisPoolForTests();
  TLFreeFilterBank();
  TLResetComponentCountsForTests();
  TLResetNoteLevelMaximaForTests();
}
