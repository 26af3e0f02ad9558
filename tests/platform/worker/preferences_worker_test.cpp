#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/preferences.h"

// The worker keeps its settings in its own domain, never in the application's file.
TEST(WorkerPreferences, AreStoredInTheWorkersDomain) {
  Reg_ResetForTests();
  ASSERT_TRUE(Reg_SetInt(1, u"FD Zuriva Max Notes Choice", 3, 1));
  const std::filesystem::path workerFile =
      std::filesystem::path(Reg_DomainFolder(kRegWorkerDomain)) / kRegFileName;
  const std::filesystem::path appFile =
      std::filesystem::path(Reg_DomainFolder(kRegApplicationDomain)) / kRegFileName;
  EXPECT_TRUE(std::filesystem::exists(workerFile));
  // The application's file (the test home may hold one) never receives the worker's setting.
  std::string appText;
  if (std::ifstream in(appFile); in) appText.assign(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(appText.find("FD Zuriva Max Notes Choice"), std::string::npos);
  Reg_ResetForTests();
  EXPECT_EQ(Reg_GetInt(1, u"FD Zuriva Max Notes Choice", 0, 1), 3);
  Reg_ResetForTests();
}

// The worker reads a setting of the application's domain, as the application last wrote it.
TEST(WorkerPreferences, ReadTheApplicationsSettingsFromItsDomain) {
  Reg_ResetForTests();
  const std::filesystem::path appFile =
      std::filesystem::path(Reg_DomainFolder(kRegApplicationDomain)) / kRegFileName;
  std::filesystem::create_directories(appFile.parent_path());
  {
    std::ofstream out(appFile, std::ios::binary | std::ios::trunc);
    out << "[Preferences]\nTL Working Wave Key.=00ff\n";
  }
  EXPECT_EQ(Reg_GetDomainString(kRegApplicationDomain, u"TL Working Wave Key"), std::u16string(u"00ff"));
  EXPECT_EQ(std::u16string(Reg_GetString(1, u"TL Working Wave Key", u"none", 1)), u"none")
      << "the worker's own store stays its own";
  std::filesystem::remove(appFile);
  Reg_ResetForTests();
}
