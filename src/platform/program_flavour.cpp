// The program's flavour (see the header).
#include "platform/program_flavour.h"

namespace {
// Written once by main() before any other thread exists.
bool g_workerProgram = false;
}  // namespace

namespace melo {

void SetWorkerProgram(bool worker) { g_workerProgram = worker; }

bool IsWorkerProgram() { return g_workerProgram; }

}  // namespace melo
