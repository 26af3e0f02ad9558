// TEMPORARY stand-ins for the dialogs, which are not built yet: the reverb sheet's settings,
// under the names the dialogs use, declared in their header (reverb_settings.h). The dialogs'
// real code deletes this file; a name defined both here and there is a link error.
#include "dialogs/dialogs_stand_ins.h"

#include "dialogs/reverb_settings.h"

uint8_t g_TLReverbOn = 0;
uint8_t g_TLReverbLevel = 40;

void TLResetDialogsStandInsForTests() {
  g_TLReverbOn = 0;
  g_TLReverbLevel = 40;
}
