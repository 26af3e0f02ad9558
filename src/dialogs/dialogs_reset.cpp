// ResetDialogsGlobals: the dialogs subsystem's one reset for tests, over its per-file resets.
#include "dialogs/about_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/dialogs_stand_ins.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/rip_options_dialog.h"

void ResetDialogsGlobals() {
  TLResetDialogsStandInsForTests();
  TLResetRipOptionsDialogForTests();
  TLResetAboutDialogForTests();
  InstDialogMode = 0;
  InstrumentNameLanguage = 0;
  InstDialogSection = 0;
  ChosenInstrumentName[0] = 0;
  NewSongTempo = NewSongSigTop = NewSongBeatCode = NewSongCommonTime = NewSongResult = 0;
  NewSongAllowPerformanceTempo = 1;
  g_PreferencesRequest = PreferencesRequest{};
  Prefs_ResetWindowForTests();
}
