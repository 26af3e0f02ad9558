// ResetExportGlobals: the export subsystem's one reset for tests, over its per-file resets, and
// the Play menu's espressivo (which has no reset of its own) back to its start value.
#include "export/export_globals.h"
#include "export/reverb_settings.h"
#include "export/staff_abbreviation.h"

void ResetExportGlobals() {
  ResetStaffAbbreviationCache();
  TLResetReverbSettingsForTests();
  g_PlayEspressivo = -1;
}
