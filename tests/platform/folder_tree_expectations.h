// Helpers of the folder tests: a folder tree as a set of relative names to compare with what a
// test expects, and emptying a folder before a test makes its tree.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace folder_test {

// Every file and folder below `root`, relative to it, folders marked with a trailing '/'.
inline std::set<std::string> TreeBelow(const std::filesystem::path& root) {
  std::set<std::string> entries;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    entries.insert(std::filesystem::relative(entry.path(), root).string() +
                   (entry.is_directory() ? "/" : ""));
  }
  return entries;
}

// Makes `folder` if it is missing and removes everything in it.
inline void EmptyOut(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
}

}  // namespace folder_test
