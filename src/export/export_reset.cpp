// ResetExportGlobals: the export subsystem's one reset for tests, over its per-file resets, and
// the Play menu's espressivo and the MIDI output settings (which have no reset of their own) back
// to their start values.
#include "export/export_globals.h"
#include "export/reverb_settings.h"
#include "export/score_playback.h"
#include "export/staff_abbreviation.h"

void ResetExportGlobals() {
  ResetStaffAbbreviationCache();
  TLResetReverbSettingsForTests();
  ResetScorePlaybackForTests();
  g_PlayEspressivo = -1;
  g_ScoreMidiSettings = ScoreMidiSettings{};
}
