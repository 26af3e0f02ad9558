#include "common/test_support.h"

namespace melo_test {

void StartEngineForTests() {}

}  // namespace melo_test
