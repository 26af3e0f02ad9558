// The event loop's idle timer.
#include "shell/idle_timer.h"

#include <cstdint>

#include "host/main_loop.h"

namespace {

// Holds one loop timer whose handle doubles as the installed mark: a second install returns early,
// and clearing the handle on removal lets a later install add another.
constexpr std::uint32_t kIdleTimerMs = 50;

host::LoopTimer* g_idleTimer = nullptr;

}  // namespace

void Shell_InstallIdleTimer() {
  if (g_idleTimer != nullptr) return;
  g_idleTimer = host::MainLoop_AddTimer(kIdleTimerMs, [](host::LoopTimer*) {});
}

bool Shell_IdleTimerInstalled() { return g_idleTimer != nullptr; }

void Shell_RemoveLoopTimer() {
  host::MainLoop_RemoveTimer(g_idleTimer);
  g_idleTimer = nullptr;
}
