// The log of calls into stand-ins (see the header).
#include "platform/stand_in_log.h"

#include <mutex>

namespace {
std::mutex g_logMutex;
std::vector<std::string> g_log;

// Built on first use: the stand-ins register from their static initializers, in any order.
std::vector<void (*)()>& Resets() {
  static std::vector<void (*)()> resets;
  return resets;
}
}  // namespace

void TLStandInLogCall(const char* name) {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.emplace_back(name);
}

std::vector<std::string> TLStandInLogCopy() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  return g_log;
}

void TLStandInLogClear() {
  std::lock_guard<std::mutex> hold(g_logMutex);
  g_log.clear();
}

bool TLRegisterStandInReset(void (*reset)()) {
  Resets().push_back(reset);
  return true;
}

void TLResetStandInsForTests() {
  for (void (*reset)() : Resets()) {
    reset();
  }
  TLStandInLogClear();
}
