// The developer tools' scratch home: HOME and the XDG folders point into a fresh temporary folder
// for as long as the object lives, so that a tool that only reads never makes the program's
// folders in the user's own home.
#pragma once

#include <stdlib.h>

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
