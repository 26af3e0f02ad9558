// Linked only into the programs that run as the ripping worker without a main() of their own: the
// worker's test executables (tests/CMakeLists.txt) and the ripping benchmark. The flavour is set
// among the first initialisers of globals (a priority that runs before every initialiser of
// default priority), so before any other initialiser, before main() starts the engine for the
// tests (engine_start.cpp) and before any test or benchmark runs.
#include "platform/program_flavour.h"

namespace {

struct WorkerProgram {
  WorkerProgram() { melo::SetWorkerProgram(true); }
};

__attribute__((init_priority(101))) const WorkerProgram g_workerProgram;

}  // namespace
