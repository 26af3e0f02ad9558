// TEMPORARY stand-ins for the dialogs, which are not built yet: the reverb sheet's settings and
// the rip options' preset row and mono choice, under the names the dialogs use, declared in their
// headers (reverb_settings.h, rip_options.h). The dialogs'
// real code deletes this file; a name defined both here and there is a link error.
#include "dialogs/dialogs_stand_ins.h"

#include "dialogs/reverb_settings.h"
#include "dialogs/rip_options.h"
#include "platform/stand_in_log.h"

uint8_t g_TLReverbOn = 0;
uint8_t g_TLReverbLevel = 40;
uint8_t RipMaxNotesChoice = 0;
uint8_t RipDownmixToMono = 1;

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetDialogsStandInsForTests);
}  // namespace

void TLResetDialogsStandInsForTests() {
  g_TLReverbOn = 0;
  g_TLReverbLevel = 40;
  RipMaxNotesChoice = 0;
  RipDownmixToMono = 1;
}
