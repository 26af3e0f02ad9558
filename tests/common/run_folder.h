// One temporary folder per run of a test, fuzz or benchmark program: made on first use in the
// system's temporary folder ($TMPDIR, else /tmp) and removed with everything in it when the
// program exits normally, so no run leaves anything behind there. Header-only, so the fuzz and
// benchmark programs, which do not link the test library, share it too.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace melo_test {

// The folder of this run; `prefix` names it ("<prefix>-XXXXXX") on the first call and is
// ignored afterwards. Aborts when no folder can be made.
inline const std::filesystem::path& RunFolder(const char* prefix) {
  static const std::filesystem::path folder = [prefix] {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return std::filesystem::path(pattern);
  }();
  // Registered once the folder is made, so it runs before the folder's path is destroyed.
  static const bool removedAtExit = std::atexit([] {
                                      std::error_code ignored;
                                      std::filesystem::remove_all(folder, ignored);
                                    }) == 0;
  static_cast<void>(removedAtExit);
  return folder;
}

}  // namespace melo_test
