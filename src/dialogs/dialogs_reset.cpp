// ResetDialogsGlobals: the dialogs subsystem's one reset for tests, over its per-file resets.
#include "dialogs/dialogs_globals.h"
#include "dialogs/dialogs_stand_ins.h"

void ResetDialogsGlobals() { TLResetDialogsStandInsForTests(); }
