// The worker loop.
#include "worker/worker_loop.h"

#include <vector>

#include "platform/tasks/tasks.h"
#include "worker/worker_globals.h"
#include "worker/zuriva_worker.h"

std::atomic<uint64_t> g_ZurivaQuitStatus{kZurivaRunning};

namespace {

constexpr uint32_t kQuitPollMs = 10;

}  // namespace

bool ZurivaWorkerLoop(const ZurivaLoopView& view, uint32_t intervalMs) {
  const int length = Zuriva_StatusLength();
  std::vector<TCHAR> buffer(static_cast<size_t>(length));
  bool ended = false;
  while (g_ZurivaQuitStatus.load() != kZurivaQuitRequested) {
    // Clearing the buffer keeps text of an earlier step from being taken for this step's.
    buffer.assign(buffer.size(), u'\0');
    const ZurivaStatusCode code = Zuriva_Step(buffer.data());
    if (code == kZurivaStepExit) {
      ended = true;
      break;
    }
    // Finishing is code 254, outside the percentage range, so it is shown as 100; the exit code
    // 255 has already left the loop.
    if (view.showProgress) view.showProgress(code == kZurivaStepFinishing ? 100 : code);
    // A text that fills the whole buffer without its terminator is not shown.
    for (int i = 0; i < length; ++i) {
      if (buffer[static_cast<size_t>(i)] != 0) continue;
      if (view.showText) view.showText(std::u16string(buffer.data(), static_cast<size_t>(i)));
      break;
    }
    // The pause is cut into slices so that a quit request ends it early: 400 ms is up to 40 sleeps
    // of 10 ms.
    for (uint32_t slept = 0; slept < intervalMs && g_ZurivaQuitStatus.load() != kZurivaQuitRequested;
         slept += kQuitPollMs) {
      Task_Sleep(kQuitPollMs);
    }
  }
  // Only a stop made on request is acknowledged; after an exit step the status stays as it was,
  // even if a request came in meanwhile.
  if (!ended && g_ZurivaQuitStatus.load() == kZurivaQuitRequested) {
    g_ZurivaQuitStatus = kZurivaLoopStopped;
    return false;
  }
  return true;
}
