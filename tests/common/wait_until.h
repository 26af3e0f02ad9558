// Waiting in tests for something another thread does: polls a condition every millisecond of
// real time until it holds or a time-out passes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace melo_test {

// True as soon as `done` holds; false when `timeoutMs` of real time passed first.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace melo_test
