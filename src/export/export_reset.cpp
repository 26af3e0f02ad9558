// ResetExportGlobals: the export subsystem's one reset for tests, over its per-file resets.
#include "export/export_globals.h"
#include "export/staff_abbreviation.h"

void ResetExportGlobals() { ResetStaffAbbreviationCache(); }
