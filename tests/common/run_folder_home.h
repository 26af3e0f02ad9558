// Makes a fuzz or benchmark program's run folder its home: HOME and XDG_DATA_HOME point into it
// and the program's folder tree is made there, so nothing touches the user's own folders.
// Header-only, like run_folder.h; set any further XDG variables before calling it.
#pragma once

#include <cstdlib>
#include <string>

#include "common/run_folder.h"
#include "platform/files/folders.h"

namespace melo_test {

// The run folder (named by `prefix` on the first call), now the home of the program's folders.
inline std::string UseRunFolderAsHome(const char* prefix) {
  const std::string folder = RunFolder(prefix).string();
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/share").c_str(), 1);
  File_ResetFolderPathsForTests();
  File_InitFolderPaths();
  File_CreateSharedFolders(false);
  return folder;
}

}  // namespace melo_test
