// Melograver: the desktop application. Its command line is the shell's (shell/command_line_run.h).
#include <cstdio>

#include "platform/tasks/tasks.h"
#include "shell/command_line_run.h"

namespace {

// The main task is recorded while the program loads, before start-up, so `Task_IsMainTask` is
// right from the first call.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

}  // namespace

// Leak reports that the sanitizer run leaves out: fontconfig keeps its pattern and language caches
// for the life of the process once the window's text has been drawn, and never frees them. Read by
// LeakSanitizer at start-up; without a sanitizer nothing calls it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  (void)g_mainTaskRecorded;
  return Shell_RunCommandLine(argc, argv, stdout, stderr);
}
