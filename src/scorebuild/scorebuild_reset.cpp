// ResetScorebuildGlobals: the scorebuild subsystem's one reset for tests, over its per-file resets.
#include "scorebuild/notation_assembly.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/staff_geometry.h"

void ResetScorebuildGlobals() {
  ResetScoreBuildForTests();
  ResetNotationAssemblyForTests();
  ResetStaffGeometryForTests();
}
