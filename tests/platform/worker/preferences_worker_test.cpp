#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/preferences.h"

// The worker keeps its settings in its own domain, never in the application's file.
TEST(WorkerPreferences, AreStoredInTheWorkersDomain) {
  Reg_ResetForTests();
  ASSERT_TRUE(Reg_SetInt(1, u"FD Zuriva Max Notes Choice", 3, 1));
  const std::filesystem::path workerFile =
      std::filesystem::path(Reg_DomainFolder(kRegWorkerDomain)) / kRegFileName;
  const std::filesystem::path appFile =
      std::filesystem::path(Reg_DomainFolder(kRegApplicationDomain)) / kRegFileName;
  EXPECT_TRUE(std::filesystem::exists(workerFile));
  EXPECT_FALSE(std::filesystem::exists(appFile));
  Reg_ResetForTests();
  EXPECT_EQ(Reg_GetInt(1, u"FD Zuriva Max Notes Choice", 0, 1), 3);
  Reg_ResetForTests();
}
