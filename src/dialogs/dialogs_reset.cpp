// ResetDialogsGlobals: the dialogs subsystem's one reset for tests, over its per-file resets.
#include "dialogs/about_dialog.h"
#include "dialogs/add_bars_dialog.h"
#include "dialogs/bar_rest_dialog.h"
#include "dialogs/chord_diagram_dialog.h"
#include "dialogs/clef_dialog.h"
#include "dialogs/dialogs_globals.h"
#include "dialogs/find_replace_dialog.h"
#include "dialogs/fingering_dialog.h"
#include "dialogs/instrument_setup_dialog.h"
#include "dialogs/key_sig_dialog.h"
#include "dialogs/preferences_dialog.h"
#include "dialogs/reverb_dialog.h"
#include "dialogs/rip_options_dialog.h"
#include "dialogs/symbol_dialog.h"
#include "dialogs/text_item_dialog.h"
#include "dialogs/time_sig_dialog.h"
#include "dialogs/transpose_dialog.h"
#include "dialogs/tuplet_dialog.h"

// Returns the subsystem to its starting state in two ways. Dialogs that hide a slot or model
// inside their own source are cleared through their reset functions, because that state cannot be
// reached from here. The chooser's, the new-recording dialog's and the preferences request's
// records are plain globals and are assigned directly. A new global needs a line here or in its
// dialog's reset, or its value carries over from one test to the next.
void ResetDialogsGlobals() {
  TLResetInstSetupDialogForTests();
  TLResetRipOptionsDialogForTests();
  TLResetAboutDialogForTests();
  TLResetAddBarsDialogForTests();
  TLResetBarRestDialogForTests();
  TLResetChordDiagramDialogForTests();
  TLResetClefDialogForTests();
  TLResetFindReplaceDialogForTests();
  TLResetFingeringDialogForTests();
  TLResetKeySigDialogForTests();
  TLResetReverbDialogForTests();
  TLResetSymbolDialogForTests();
  TLResetTextEditDialogForTests();
  TLResetTimeSigDialogForTests();
  TLResetTransposeDialogForTests();
  TLResetTupletDialogForTests();
  InstDialogMode = 0;
  InstrumentNameLanguage = 0;
  InstDialogSection = 0;
  // A zero in the first unit is enough to make the name empty; the units after it keep their old
  // content.
  ChosenInstrumentName[0] = 0;
  NewSongTempo = NewSongSigTop = NewSongBeatCode = NewSongCommonTime = NewSongResult = 0;
  NewSongAllowPerformanceTempo = 1;
  g_PreferencesRequest = PreferencesRequest{};
  Prefs_ResetWindowForTests();
}
