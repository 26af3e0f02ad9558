// Melograver: the desktop application. Its command line is the shell's (shell/command_line_run.h).
#include <cstdio>

#include "platform/tasks.h"
#include "shell/command_line_run.h"

namespace {

// The main task is recorded while the program loads, before start-up, so `Task_IsMainTask` is
// right from the first call.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  (void)g_mainTaskRecorded;
  return Shell_RunCommandLine(argc, argv, stdout, stderr);
}
