#include "common/test_support.h"
#include "platform/null_events.h"
#include "platform/tasks.h"

namespace melo_test {

void StartEngineForTests() {
  Task_RecordMainTask();
  Event_InitHandlers();
}

}  // namespace melo_test
