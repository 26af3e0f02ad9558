// Finding the external notation application. On this platform there is no application registry
// to ask by name: the program is named by the "External notation application" setting, an argv
// template such as "velmorin %f" whose first word is the program (a path, or a name looked up in
// PATH). The template is never handed to a shell.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "host/ui.h"
#include "host/worker_processes.h"
#include "platform/files/file_internal.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

VelmorinRecord g_Velmorin{};

namespace {

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program of the template: its first word, resolved through PATH when it holds no '/'.
std::string ResolveProgram(const std::string& argvTemplate) {
  std::istringstream words(argvTemplate);
  std::string program;
  words >> program;
  if (program.empty()) {
    return {};
  }
  if (program.find('/') != std::string::npos) {
    return IsExecutableFile(program) ? program : std::string();
  }
  const char* searchPath = std::getenv("PATH");
  std::istringstream folders(searchPath != nullptr ? searchPath : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) {
      continue;
    }
    const std::string candidate = folder + "/" + program;
    if (IsExecutableFile(candidate)) {
      return candidate;
    }
  }
  return {};
}

}  // namespace

bool Vel_FindApplication() {
  g_Velmorin.found = false;
  g_Velmorin.applicationPath[0] = 0;
  const std::string program = ResolveProgram(Str_Utf16ToUtf8(Reg_GetExternalNotationApplication()));
  if (program.empty()) {
    return false;
  }
  melo::files::FromSystemText(program.c_str(), g_Velmorin.applicationPath, kFolderPathUnits);
  g_Velmorin.found = true;
  return true;
}

bool Vel_BringRunningApplicationForward() {
  if (!g_Velmorin.found) return false;
  const pid_t running = host::FindRunningProcess(Str_Utf16ToUtf8(g_Velmorin.applicationPath));
  if (running <= 0) return false;
  host::ui::ActivateProcess(static_cast<int>(running));
  return true;
}

bool Vel_Init() {
  g_Velmorin.transferFormatVersion = 5;
  g_Velmorin.detectedVersion = 0;
  return Vel_FindApplication();
}
