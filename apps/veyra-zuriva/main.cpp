// Veyra Zuriva: the ripping worker, started by melograver with no arguments.
#include <cstdio>

#include "host/main_loop.h"
#include "platform/tasks.h"

namespace {

// The main task is recorded while the program loads, before start-up.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

// The event loop's own repeating timer; it has nothing to do.
constexpr std::uint32_t kLoopTimerMs = 50;

}  // namespace

int main() {
  (void)g_mainTaskRecorded;
  host::LoopTimer* loopTimer = host::MainLoop_AddTimer(kLoopTimerMs, [](host::LoopTimer*) {});

  host::MainLoop_QuitWhenIdle();
  host::MainLoop_Run();

  host::MainLoop_RemoveTimer(loopTimer);
  std::printf("veyra-zuriva: started and stopped\n");
  return 0;
}
