// ResetEditingGlobals: the editing subsystem's one reset for tests, over its per-file resets.
#include "editing/editing_globals.h"
#include "editing/editing_stand_ins.h"
#include "editing/track_editing.h"

void ResetEditingGlobals() {
  TLResetEditingStandInsForTests();
  TLResetUndo();
}
