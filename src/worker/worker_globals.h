// The worker subsystem's process-wide records, declared together (each defined in the file named in
// its section, its type in that file's header), and its one reset for tests.
#pragma once

#include <atomic>
#include <cstdint>

struct ZurivaJobSettings;  // rip_run.h
struct ZurivaWorkerState;  // zuriva_worker.h

// ---- The rip run (rip_run.cpp)
// The settings of the job being ripped.
extern ZurivaJobSettings g_ZurivaJobSettings;

// ---- The worker's loop (worker_loop.cpp)
extern std::atomic<uint64_t> g_ZurivaQuitStatus;

// ---- The worker (zuriva_worker.cpp)
extern ZurivaWorkerState g_Zuriva;

// The calendar clock of the heartbeat check (seconds); tests replace it. Default: time().
extern int64_t (*g_ZurivaCalendarSeconds)();
// Whether the application runs; tests replace it. Default: `Zuriva_ApplicationRunning("/proc")`.
extern bool (*g_ZurivaParentRunning)();

// Puts every mutable global of the worker subsystem back to its start (the worker's state, its alert
// count and the loop's quit status), by the subsystem's per-file resets (worker_reset.cpp, kept apart
// so that the topic headers it includes never reach back to this header). Main thread, nothing of the
// subsystem running.
void ResetWorkerGlobals();
