// The engine's asking for the rip options (`g_Hooks.ripOptionsDeclined`, installed at
// start-up), answered by the rip options dialog, and the tests' way to answer it.
#include <string>

#include "dialogs/rip_options_dialog.h"
#include "host/dialog_forms.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "shell/app_settings.h"

int32_t RipOptionsDeclined() { return OpenRipOptionsDialog() ? 0 : 1; }

void TLSetRipOptionsAnswerForTests(bool accepted) {
  host::ui::DialogAnswer answer;
  answer.button = accepted ? kDialogOk : kDialogCancel;
  host::ui::Headless_QueueDialogAnswer(answer);
  Hooks_SetRipOptionsDeclined(RipOptionsDeclined);
}
