// ResetWorkerGlobals: the worker subsystem's one reset for tests, over its per-file resets.
#include "worker/worker_globals.h"
#include "worker/zuriva_text.h"
#include "worker/zuriva_worker.h"

void ResetWorkerGlobals() {
  Zuriva_ResetForTests();
  Zuriva_ResetAlertsForTests();
}
