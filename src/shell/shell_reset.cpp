// ResetShellGlobals: the shell subsystem's one reset for tests, over its per-file resets.
#include "shell/input_modes.h"
#include "shell/document.h"
#include "shell/busy_progress.h"
#include "shell/main_window.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/shell_stand_ins.h"

void ResetShellGlobals() {
  ResetWindowGlobals();
  TLResetShellStandInsForTests();
  ResetShellSettings();
  ResetInputModes();
  ResetProjectAutoSave();
  Busy_ResetForTests();
}
