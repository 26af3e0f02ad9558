// TEMPORARY stand-ins for the dialogs, which are not built yet: the tests' reset of the records
// the reverb sheet sets (export/reverb_settings.h, which holds them beside their reader), and the
// opening of the instrument set-up sheet and its rename back end, which only note their calls in the
// stand-in log, with the sheet's current row that the instrument chooser reads. The dialogs' real
// code deletes this file.
#include "dialogs/dialogs_stand_ins.h"

#include "dialogs/instrument_setup_dialog.h"
#include "export/reverb_settings.h"
#include "platform/stand_in_log.h"

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetDialogsStandInsForTests);
}  // namespace

int32_t InstSetupCurrentRow = 0;

void TLResetDialogsStandInsForTests() {
  TLResetReverbSettingsForTests();
  InstSetupCurrentRow = 0;
}

void OpenInstSetupDialog() { TLStandInLogCall("OpenInstSetupDialog"); }
void RenameInstrumentStaff(const TCHAR*) { TLStandInLogCall("RenameInstrumentStaff"); }
