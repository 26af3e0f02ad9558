// TEMPORARY stand-ins for the application shell, which is not built yet: the score window's scroll
// offsets, the main menu's calls to owners not built
// yet and the Window menu's actions, under the names the shell uses, declared in its headers
// (score_window.h, app_settings.h). The records they fill (the settings the engine reads) live in
// song and are reset here for tests. The shell's real code deletes this file; a name defined both here and
// there is a link error. The worker is built with this file too (cmake/engine.cmake) while the code it shares
// with the application calls these.
//
// Hooks that only redraw do nothing; the state the project file stores and restores is kept so
// that save and open round-trip.
#include "shell/shell_stand_ins.h"

#include <cstdint>
#include <string>

#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"
#include "shell/document.h"
#include "shell/score_window.h"
#include "song/app_settings.h"

namespace {
int32_t g_scoreScrollH = 0;
int32_t g_scoreScrollV = 0;
}  // namespace

// ---- Score window -------------------------------------------------------------------------------
// No window yet: the scroll offsets are those last set.

void GetScoreScrollOffsets(int32_t* horizontal, int32_t* vertical) {
  *horizontal = g_scoreScrollH;
  *vertical = g_scoreScrollV;
}

void SetScoreScrollOffsets(int32_t horizontal, int32_t vertical) {
  g_scoreScrollH = horizontal;
  g_scoreScrollV = vertical;
}

// ---- Main menu -----------------------------------------------------------------------------------
// The menu's calls to owners not built yet, and the Window menu's actions, are written to the
// stand-in log.

void Shell_MenuCallNotBuilt(const std::string& call) { TLStandInLogCall(call.c_str()); }

namespace {
// The tests' reset of every stand-in (TLResetStandInsForTests) runs this one too.
[[maybe_unused]] const bool kResetRegistered = TLRegisterStandInReset(TLResetShellStandInsForTests);
}  // namespace

void TLResetShellStandInsForTests() {
  TLResetDocumentRecordForTests();
  TLResetAppSettingsForTests();
  g_scoreScrollH = 0;
  g_scoreScrollV = 0;
}
