// The engine's main-queue posts and pumps, forwarded to the host's main loop.
#include "platform/tasks/main_queue.h"

#include <utility>

#include "host/main_loop.h"

void MainQueue_Post(std::function<void()> work) { host::MainLoop_Post(std::move(work)); }

int MainQueue_PumpPending() { return host::MainLoop_PumpPending(); }

bool MainQueue_PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  return host::MainLoop_PumpUntil(done, timeoutMs);
}

void MainQueue_Quit() { host::MainLoop_Quit(); }
