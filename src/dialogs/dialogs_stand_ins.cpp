// TEMPORARY stand-ins for the dialogs, which are not built yet: the tests' reset of the records
// the reverb sheet and the rip options dialog set (export/reverb_settings.h, song/rip_options.h,
// which hold them beside their readers), and the opening of the instrument set-up sheet and its
// rename back end, which only note their calls in the stand-in log, with the sheet's current row
// that the instrument chooser reads. The dialogs' real code deletes this file.
#include "dialogs/dialogs_stand_ins.h"

#include "dialogs/instrument_setup_dialog.h"
#include "export/reverb_settings.h"
#include "platform/stand_in_log.h"
#include "song/rip_options.h"

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetDialogsStandInsForTests);
}  // namespace

int32_t InstSetupCurrentRow = 0;

void TLResetDialogsStandInsForTests() {
  TLResetReverbSettingsForTests();
  TLResetRipOptionsForTests();
  InstSetupCurrentRow = 0;
}

void OpenInstSetupDialog() { TLStandInLogCall("OpenInstSetupDialog"); }
void RenameInstrumentStaff(const TCHAR*) { TLStandInLogCall("RenameInstrumentStaff"); }
