// The log of calls into stand-ins: the temporary definitions of subsystems not built yet
// (src/<owner>/<owner>_stand_ins.cpp) write the names of the hooks that tests follow here, in
// call order, so a test can check what a caller asked of its neighbours. Deleted with the last
// stand-in that writes to it.
#pragma once

#include <string>
#include <vector>

// Appends `name` to the log (thread-safe).
void TLStandInLogCall(const char* name);
// A copy of the log.
std::vector<std::string> TLStandInLogCopy();
// Empties the log.
void TLStandInLogClear();

// Registers a stand-ins file's test reset: each stand-ins file calls this from a static
// initializer, so the platform names none of the subsystems above it. Returns true.
bool TLRegisterStandInReset(void (*reset)());

// Puts every registered stand-in's records back to their start, in the order they registered, and
// empties the log. For tests; each owner's real code takes its reset out of it.
void TLResetStandInsForTests();
