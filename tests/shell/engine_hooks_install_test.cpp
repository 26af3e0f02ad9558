// The shell's start-up fills in every entry of the engine's hooks: an entry left at its default
// would silently drop what the engine tells the user.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "dialogs/tuplet_dialog.h"
#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "shell/start_up.h"

namespace {

// The table's entries as addresses, in order; every entry is a function pointer.
constexpr std::size_t kEntries = sizeof(EngineHooks) / sizeof(std::uintptr_t);
static_assert(sizeof(EngineHooks) % sizeof(std::uintptr_t) == 0);

void Addresses(const EngineHooks& hooks, std::uintptr_t (&out)[kEntries]) {
  std::memcpy(out, &hooks, sizeof hooks);
}

TEST(EngineHooksInstallTest, TheShellReplacesEveryDefaultEntry) {
  EngineHooks_ResetForTests();
  Shell_InstallEngineHooks();
  std::uintptr_t installed[kEntries];
  std::uintptr_t defaults[kEntries];
  Addresses(g_EngineHooks, installed);
  Addresses(EngineHooks_Defaults(), defaults);
  for (std::size_t i = 0; i < kEntries; ++i) {
    EXPECT_NE(installed[i], 0u) << "entry " << i;
    EXPECT_NE(installed[i], defaults[i]) << "entry " << i;
  }
  EngineHooks_ResetForTests();
}

// The score's tuplet keys ask for the tuplet sheet's bracket choice as it stands now.
TEST(EngineHooksInstallTest, TheTupletKeysAskTheSheetsCurrentBracketChoice) {
  EngineHooks_ResetForTests();
  Shell_InstallEngineHooks();
  for (const uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{0}}) {
    TupletBracketFlag = flag;
    EXPECT_EQ(g_EngineHooks.tupletBracketChoice(), flag != 0);
  }
  TupletBracketFlag = 1;
  EngineHooks_ResetForTests();
}

}  // namespace
