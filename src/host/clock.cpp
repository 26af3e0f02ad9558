// The host's monotonic clock: real time by default, or a manual clock that tests advance
// themselves.
#include "host/clock.h"

#include <glib.h>

#include <atomic>
#include <ctime>

namespace host {
namespace {

std::atomic<bool> g_manual{false};
std::atomic<std::int64_t> g_manualMicros{0};

std::int64_t RealMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Wakes the main context so that timers waiting in its poll look at the new time.
void WakeMainContext() { g_main_context_wakeup(g_main_context_default()); }

}  // namespace

std::int64_t Clock_NowMicros() {
  if (g_manual.load(std::memory_order_acquire)) {
    return g_manualMicros.load(std::memory_order_acquire);
  }
  return RealMicros();
}

void Clock_InstallManual(std::int64_t startMicros) {
  g_manualMicros.store(startMicros < 0 ? 0 : startMicros, std::memory_order_release);
  g_manual.store(true, std::memory_order_release);
  WakeMainContext();
}

void Clock_Advance(std::int64_t micros) {
  if (micros <= 0) {
    return;
  }
  g_manualMicros.fetch_add(micros, std::memory_order_acq_rel);
  WakeMainContext();
}

void Clock_UseReal() {
  g_manual.store(false, std::memory_order_release);
  WakeMainContext();
}

bool Clock_IsManual() { return g_manual.load(std::memory_order_acquire); }

}  // namespace host
