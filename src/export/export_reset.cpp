// ResetExportGlobals: the export subsystem's one reset for tests, over its per-file resets, and
// the Play menu's choices of score playback (which have no reset of their own) back to their
// start values.
#include "export/export_globals.h"
#include "export/staff_abbreviation.h"

void ResetExportGlobals() {
  ResetStaffAbbreviationCache();
  g_PlayRhythmStyle = 0;
  g_ScorePlaybackStartSystem = 0;
  g_ScorePlaybackStartBar = 0;
  g_PlayEspressivo = -1;
}
