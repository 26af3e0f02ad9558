// ResetWorkerGlobals: the worker subsystem's one reset for tests, over its per-file resets, and the
// loop's quit status (which has no reset of its own) back to running.
#include "worker/worker_globals.h"
#include "worker/worker_loop.h"
#include "worker/zuriva_text.h"
#include "worker/zuriva_worker.h"

void ResetWorkerGlobals() {
  Zuriva_ResetForTests();
  Zuriva_ResetAlertsForTests();
  g_ZurivaQuitStatus = kZurivaRunning;
}
