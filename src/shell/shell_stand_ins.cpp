// TEMPORARY stand-ins for the application shell, which is not built yet: the rip options dialog the engine
// asks for, the main menu's calls to owners not built yet and the Window menu's actions, under the names the
// shell uses, declared in its headers (app_settings.h). The records they fill (the settings the engine reads)
// live in song and are reset here for tests. The shell's real code deletes this file; a name defined both
// here and there is a link error. The worker is built with this file too (cmake/engine.cmake) while the code
// it shares with the application calls these.
//
// Hooks that only redraw do nothing; the state the project file stores and restores is kept so
// that save and open round-trip.
#include "shell/shell_stand_ins.h"

#include <cstdint>
#include <string>

#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"
#include "shell/app_settings.h"
#include "shell/document.h"
#include "song/app_settings.h"

namespace {
bool g_ripOptionsAccepted = true;
}  // namespace

// ---- Main menu -----------------------------------------------------------------------------------
// The menu's calls to owners not built yet, and the Window menu's actions, are written to the
// stand-in log.

void Shell_MenuCallNotBuilt(const std::string& call) { TLStandInLogCall(call.c_str()); }

// ---- Settings and dialogs -----------------------------------------------------------------------

int32_t RipOptionsDeclined() { return g_ripOptionsAccepted ? 0 : 1; }

// ---- Tests --------------------------------------------------------------------------------------

void TLSetRipOptionsAnswerForTests(bool accepted) {
  g_ripOptionsAccepted = accepted;
  g_EngineHooks.ripOptionsDeclined = RipOptionsDeclined;
}

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetShellStandInsForTests);
}  // namespace

void TLResetShellStandInsForTests() {
  TLResetDocumentRecordForTests();
  TLResetAppSettingsForTests();
  g_ripOptionsAccepted = true;
}
