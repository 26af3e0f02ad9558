// The tests' call log: a test's stand-in for a neighbour (an engine hook, a host call) writes its
// name here, in call order, so the test can check what the code under test asked of its
// neighbours. Emptied by every engine reset.
#pragma once

#include <string>
#include <vector>

// Appends `name` to the log (thread-safe).
void TestCallLogAdd(const char* name);
// A copy of the log.
std::vector<std::string> TestCallLogCopy();
// Empties the log.
void TestCallLogClear();
