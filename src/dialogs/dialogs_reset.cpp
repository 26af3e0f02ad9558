// ResetDialogsGlobals: the dialogs subsystem's one reset for tests, over its per-file resets.
#include "dialogs/about_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/dialogs_stand_ins.h"
#include "dialogs/rip_options_dialog.h"

void ResetDialogsGlobals() {
  TLResetDialogsStandInsForTests();
  TLResetRipOptionsDialogForTests();
  TLResetAboutDialogForTests();
}
