// TEMPORARY stand-ins for the dialogs, which are not built yet: the tests' reset of the records
// the reverb sheet sets (export/reverb_settings.h, which holds them beside their reader), and the
// opening of the instrument set-up sheet, which
// only notes its call in the stand-in log. The dialogs' real code deletes this file.
#include "dialogs/dialogs_stand_ins.h"

#include "dialogs/instrument_setup_dialog.h"
#include "export/reverb_settings.h"
#include "platform/stand_in_log.h"

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetDialogsStandInsForTests);
}  // namespace

void TLResetDialogsStandInsForTests() { TLResetReverbSettingsForTests(); }

void OpenInstSetupDialog() { TLStandInLogCall("OpenInstSetupDialog"); }
