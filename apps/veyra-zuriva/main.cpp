// Veyra Zuriva: the ripping worker, started by melograver with no arguments.
#include <cstdint>
#include <cstdio>

#include "host/command_line.h"
#include "host/main_loop.h"
#include "platform/folders.h"
#include "platform/tasks.h"

namespace {

// The main task is recorded while the program loads, before start-up.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

// The event loop's own repeating timer; it has nothing to do.
constexpr std::uint32_t kLoopTimerMs = 50;

const host::CommandLineSpec kCommandLine{
    "veyra-zuriva",
    "",
    "The ripping worker of melograver, which starts it with no arguments.",
    {},
    "Exit status: 0, or 2 for an unknown option or an argument.\n"};

}  // namespace

int main(int argc, char** argv) {
  (void)g_mainTaskRecorded;
  const host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0) {
    return answered;
  }

  // The worker's folders: both roots are the sister brand's, and it makes every folder it
  // writes into. It keeps no crash marker.
  File_InitFolderPaths();
  File_CreateSharedFolders(false);

  host::LoopTimer* loopTimer = host::MainLoop_AddTimer(kLoopTimerMs, [](host::LoopTimer*) {});
  host::MainLoop_QuitWhenIdle();
  host::MainLoop_Run();
  host::MainLoop_RemoveTimer(loopTimer);
  std::printf("veyra-zuriva: started and stopped\n");
  return host::kExitOk;
}
