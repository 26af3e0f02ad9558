// The worker loop: drives the core's step every 0.4 s from a background thread and hands each
// step's progress and status text to the worker's view (the status lines on standard error, or
// the status window). The quit status is shared with the thread that asks the worker to quit
// (a signal handler, or the window's confirmation): 0 running, 1 quit requested, 2 loop stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

inline constexpr uint64_t kZurivaRunning = 0;
inline constexpr uint64_t kZurivaQuitRequested = 1;
inline constexpr uint64_t kZurivaLoopStopped = 2;
inline constexpr uint32_t kZurivaStepIntervalMs = 400;

struct ZurivaLoopView {
  std::function<void(int progress)> showProgress;  // 0..100 (a finishing job shows 100)
  std::function<void(const std::u16string& text)> showText;
};

// Runs the loop on the calling thread until the core shuts down (true: the process is to end
// with status 0) or a quit is requested (false, with the quit status then set to 2). Steps are
// `intervalMs` apart; a quit request is noticed within 10 ms of the sleep.
bool ZurivaWorkerLoop(const ZurivaLoopView& view, uint32_t intervalMs = kZurivaStepIntervalMs);
