// The shell's start-up fills in every entry of the engine's hooks: an entry left at its default
// would silently drop what the engine tells the user.
#include <gtest/gtest.h>

#include "platform/engine_hooks.h"
#include "shell/start_up.h"

namespace {

TEST(EngineHooksInstallTest, TheShellReplacesEveryDefaultEntry) {
  EngineHooks_ResetForTests();
  Shell_InstallEngineHooks();
  const EngineHooks defaults = EngineHooks_Defaults();
  EXPECT_NE(g_EngineHooks.busyBegin, defaults.busyBegin);
  EXPECT_NE(g_EngineHooks.busyEnd, defaults.busyEnd);
  EXPECT_NE(g_EngineHooks.progressBegin, defaults.progressBegin);
  EXPECT_NE(g_EngineHooks.progressSet, defaults.progressSet);
  EXPECT_NE(g_EngineHooks.progressEnd, defaults.progressEnd);
  EXPECT_NE(g_EngineHooks.autoSaveProject, defaults.autoSaveProject);
  // Same size as the entries checked: a new entry must be added here.
  static_assert(sizeof(EngineHooks) == 6 * sizeof(void (*)()));
  EngineHooks_ResetForTests();
}

}  // namespace
