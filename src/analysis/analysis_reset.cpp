// ResetAnalysisGlobals: the pitch analysis engine's one reset for tests, over its parameters' and
// tables' reset and the worker pool's.
#include "analysis/analysis_globals.h"
#include "analysis/analysis_workers.h"

void ResetAnalysisGlobals() {
  TLResetAnalysisGlobals();
  TLResetAnalysisPoolForTests();
}
