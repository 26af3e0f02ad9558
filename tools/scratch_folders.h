// The developer tools' scratch home: HOME and the XDG folders point into a fresh temporary folder
// for as long as the object lives, so that a tool that only reads never makes the program's
// folders in the user's own home, and starts as a program that has been started before.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolders {
 public:
  explicit ScratchFolders(const std::string& tool) {
    std::string pattern = (std::filesystem::temp_directory_path() / (tool + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root_ / "Documents").c_str(), 1);
    // A tool's start is not the user's first start of the program: the first start's advice
    // about a machine of fewer than 4 cores is taken as given, not repeated by every run.
    std::error_code ignored;
    std::filesystem::create_directories(root_ / "config" / "melograver", ignored);
    if (std::FILE* prefs = std::fopen((root_ / "config" / "melograver" / "preferences.conf").c_str(), "w")) {
      std::fputs("[Preferences]\nShow TLLowCoresWarning dialog.=False\n", prefs);
      std::fclose(prefs);
    }
  }
  ~ScratchFolders() {
    std::error_code ignored;
    if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  }
  ScratchFolders(const ScratchFolders&) = delete;
  ScratchFolders& operator=(const ScratchFolders&) = delete;
  bool Made() const { return !root_.empty(); }

 private:
  std::filesystem::path root_;
};
