// The ripping worker's core: the step that the worker loop calls every 0.4 s. Each step reads
// the ripping queue "ZurivaFiles.dat" under its file lock (at most once a second), checks once
// that the application runs and that the queue's heartbeat is fresh, puts back the jobs of
// workers that have died, drops queued jobs whose input file is missing, claims the first job it
// may rip, starts the rip (rip_run.h), and ends the worker when nothing is left to do. The
// worker never refreshes the heartbeat and never adds jobs.
//
// Global records: the worker's state (zuriva_queue.h); `Zuriva_ResetForTests` puts it back to
// its start-up state. The queue image is the song's `g_ZurivaEntries`, read and changed
// only while the queue file's lock is held.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/text/tchar.h"
#include "song/rip_queue_file.h"
#include "worker/worker_globals.h"
#include "worker/zuriva_queue.h"

// A heartbeat is fresh when it is 0 to 10 seconds old.
inline constexpr uint32_t kZurivaHeartbeatLimit = 11;
// Centiseconds between two queue reads.
inline constexpr int32_t kZurivaReadInterval = 100;

// True when a process listed under `procRoot` ("/proc") runs the application: its "exe" link
// names a file whose leaf is "melograver" (a replaced executable's " (deleted)" ignored).
bool Zuriva_ApplicationRunning(const char* procRoot);

// Entry points of the worker loop.
bool Zuriva_Init();
ZurivaStatusCode Zuriva_Step(TCHAR* buffer);
int Zuriva_StatusLength();

bool InitZurivaEngine();
void ShutdownZuriva();
ZurivaStatusCode RunZurivaStep(TCHAR* buffer);

// For tests: puts the worker's state back (no rip may be running).
void Zuriva_ResetForTests();
