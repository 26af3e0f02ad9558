// The tests' call log (see the header).
#include "common/call_log.h"

#include <mutex>

namespace {
// One mutex guards the shared vector in all three functions, and readers get their own copy, which
// later additions cannot change.
std::mutex g_logMutex;
std::vector<std::string> g_log;
}  // namespace

void TestCallLogAdd(const char* name) {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.emplace_back(name);
}

std::vector<std::string> TestCallLogCopy() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  return g_log;
}

void TestCallLogClear() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.clear();
}
