// Melograver: the desktop application.
#include <cstdio>

#include "host/main_loop.h"
#include "platform/null_events.h"
#include "platform/tasks.h"

namespace {

// The main task is recorded while the program loads, before start-up, so `Task_IsMainTask` is
// right from the first call.
const bool g_mainTaskRecorded = [] {
  Task_RecordMainTask();
  return true;
}();

// The event loop's own repeating timer; it has nothing to do.
constexpr std::uint32_t kLoopTimerMs = 50;

}  // namespace

// Arguments (such as --headless) are accepted and not yet looked at: the headless host is the
// only one so far.
int main(int, char**) {
  (void)g_mainTaskRecorded;

  Event_InitHandlers();
  host::LoopTimer* loopTimer = host::MainLoop_AddTimer(kLoopTimerMs, [](host::LoopTimer*) {});
  NullEvents_StartTimer();

  host::MainLoop_QuitWhenIdle();
  host::MainLoop_Run();

  NullEvents_StopTimer();
  host::MainLoop_RemoveTimer(loopTimer);
  std::printf("melograver: started and stopped\n");
  return 0;
}
