// The main of every test executable. Each process gets its own temporary HOME with the XDG
// folders inside it, a fixed locale, and the engine's start-up records that every test expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/run_folder.h"
#include "common/test_support.h"
#include "host/font_leaks.h"
#include "platform/files/preferences.h"

namespace {

std::filesystem::path g_testHome;

void PointHomeAtTemporaryFolder() {
  g_testHome = melo_test::RunFolder("melo-test");
  const auto set = [](const char* name, const std::filesystem::path& value) {
    std::filesystem::create_directories(value);
    setenv(name, value.c_str(), 1);
  };
  set("HOME", g_testHome);
  set("XDG_CONFIG_HOME", g_testHome / ".config");
  set("XDG_DATA_HOME", g_testHome / ".local/share");
  set("XDG_CACHE_HOME", g_testHome / ".cache");
  set("XDG_DOCUMENTS_DIR", g_testHome / "Documents");
  setenv("LC_ALL", "C.UTF-8", 1);
  // The preference file of a user after the first start (see MarkFirstStartDone), written before
  // anything reads the preferences.
  const std::filesystem::path folder = g_testHome / ".config" / "melograver";
  std::filesystem::create_directories(folder);
  std::FILE* prefs = std::fopen((folder / "preferences.conf").c_str(), "w");
  if (prefs != nullptr) {
    std::fputs("[Preferences]\nShow TLLowCoresWarning dialog.=False\n", prefs);
    std::fclose(prefs);
  }
}

}  // namespace

namespace melo_test {

const std::filesystem::path& TestHome() { return g_testHome; }

void MarkFirstStartDone() {
  // Through the preference store, whose values a process reads from the file once.
  Reg_OpenSection(u"Global settings", 1);
  Reg_SetString(1, u"Show TLLowCoresWarning dialog", u"False", 1);
  Reg_OpenSection(nullptr, 1);
}

}  // namespace melo_test

int main(int argc, char** argv) {
  PointHomeAtTemporaryFolder();
  testing::InitGoogleTest(&argc, argv);
  melo_test::StartEngineForTests();
  return RUN_ALL_TESTS();  // the folder goes when the process exits
}
