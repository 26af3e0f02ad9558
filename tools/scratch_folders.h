// For the developer tools that open the program's files: HOME and the XDG folders in a fresh
// temporary folder for as long as the object lives, so that a tool creates none of the user's
// folders. The folder is removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolders {
 public:
  // `tool` names the temporary folder ("<tool>-XXXXXX" in the system's temporary folder).
  explicit ScratchFolders(const char* tool) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tool) + "-XXXXXX")).string();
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
