// One reset puts every process-wide record of the platform layer back to its start-up state.
#include "platform/platform_globals.h"

#include <gtest/gtest.h>

#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/input/keys.h"
#include "platform/system/system_services.h"
#include "platform/tasks/tasks.h"

namespace {

TEST(PlatformGlobalsTest, OneResetRestoresEveryRecord) {
  // These two calls fill the processor and memory records, so that the reset has something to
  // undo.
  Sys_GetProcessorInfo();
  Sys_GetMemoryMB();
  g_FileCrashMarkerFound = true;
  g_Velmorin.found = true;
  g_FolderRoots.makerRoot[0] = u'x';
  g_NullEventWildcardIcon = 7;
  g_SysServices.beepCount = 3;
  Key_SetState(kKeyEscape, true);
  // Proves that the held Escape key counts as an abort request; without this the check after the
  // reset could pass for nothing.
  ASSERT_TRUE(Key_AbortRequested());

  Platform_ResetGlobals();

  EXPECT_FALSE(g_FileCrashMarkerFound);
  EXPECT_FALSE(g_Velmorin.found);
  EXPECT_EQ(g_FolderRoots.makerRoot[0], 0);
  EXPECT_EQ(g_SysServices.beepCount, 0);
  EXPECT_EQ(g_NullEventWildcardIcon, 99);
  // The start-up values are fixed figures, not a fresh measurement of the machine.
  EXPECT_EQ(g_SysPhysicalCores, 1);
  EXPECT_EQ(g_SysLogicalCores, 1);
  EXPECT_EQ(g_SysProcessorMHz, 2500);
  EXPECT_EQ(g_SysMemoryMB, 0);
  EXPECT_FALSE(Key_AbortRequested());
  EXPECT_FALSE(g_RegStore.loaded);
}

}  // namespace
