// ResetEditingGlobals: the editing subsystem's one reset for tests (editing_globals.h).
#include "editing/editing_globals.h"

void ResetEditingGlobals() {}
