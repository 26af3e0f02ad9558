// The start-up records every test process expects: the main task, the null-event handlers, and
// the folder roots, which lie in the process's own temporary HOME (tests/common/test_main.cpp).
#include "common/test_support.h"
#include "platform/files/folders.h"
#include "platform/tasks/main_queue.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"

namespace melo_test {

void StartEngineForTests() {
  Task_RecordMainTask();
  Event_InitHandlers();
  // Without roots the shared working folder would be "/Quillmere Shared" at the top of the file
  // system, one folder for every test process on the machine: page data files written there by
  // one test would be read back by another running at the same time.
  File_InitFolderPaths();
}

void FinishPostedWork() {
  // Work may post more work: a few rounds, until a round dispatches nothing.
  for (int round = 0; round < 16 && MainQueue_PumpPending() > 0; ++round) {
  }
}

}  // namespace melo_test
