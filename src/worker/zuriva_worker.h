// The ripping worker's core: the step that the worker loop calls every 0.4 s. Each step reads
// the ripping queue "ZurivaFiles.dat" under its file lock (at most once a second), checks once
// that the application runs and that the queue's heartbeat is fresh, puts back the jobs of
// workers that have died, drops queued jobs whose input file is missing, claims the first job it
// may rip, starts the rip (rip_run.h), and ends the worker when nothing is left to do. The
// worker never refreshes the heartbeat and never adds jobs.
//
// Global records: the worker's state below (zuriva_worker.cpp); `Zuriva_ResetForTests` puts it
// back to its start-up state. The queue image is the song's `g_ZurivaEntries`, read and changed
// only while the queue file's lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/tasks.h"
#include "platform/tchar.h"
#include "song/rip_queue_file.h"

// What a step returns: 0..100 the progress percentage, 254 a job is finishing, 255 the worker
// has shut down and the process is to end.
using ZurivaStatusCode = uint8_t;
inline constexpr ZurivaStatusCode kZurivaStepFinishing = 254;
inline constexpr ZurivaStatusCode kZurivaStepExit = 255;

inline constexpr int kZurivaStatusUnits = 256;
inline constexpr int kZurivaStepBufferUnits = 1024;
// A heartbeat is fresh when it is 0 to 10 seconds old.
inline constexpr uint32_t kZurivaHeartbeatLimit = 11;
// Centiseconds between two queue reads.
inline constexpr int32_t kZurivaReadInterval = 100;

struct ZurivaWorkerState {
  uint32_t heartbeat = 0;   // the queue header's heartbeat as last read, written back unchanged
  uint16_t headerWord = 0;  // the header field at offset 10 as last read, written back unchanged
  std::atomic<bool> exiting{false};
  bool engineInitialised = false;
  bool firstStepDone = false;
  bool lastTickSet = false;
  int64_t lastTick = 0;  // centiseconds of the last queue read
  std::atomic<bool> ripRunning{false};
  std::atomic<bool> finishing{false};
  std::atomic<bool> abort{false};
  bool ripDone = false;    // guarded by ripHandOverLock
  bool ripFailed = false;  // guarded by ripHandOverLock
  TCHAR claimedInput[kZurivaPathUnits] = {};
  TCHAR claimedOutput[kZurivaPathUnits] = {};
  uint32_t claimedOptions = 0;
  float claimedRangeStart = -1.0f;
  float claimedRangeEnd = -1.0f;
  int64_t ripStartTick = 0;
  MutexHandle ripHandOverLock{};
};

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
// Reads the queue under its lock; with a slot the open, locked file is handed over (pass it to
// `WriteZurivaQueue` or `TLCloseZurivaFiles`). False after shut-down, when the lock was not had
// in 50 tries, or when memory ran out.
bool ReadZurivaQueue(FILE** slot);
// Writes the queue image through the open, locked file with the heartbeat and header word as
// read, then unlocks and closes it. False when a write failed.
bool WriteZurivaQueue(FILE* file);
// Copies `text` (cut at 255 units) into the status text with `progress`.
void SetZurivaStatus(const TCHAR* text, uint8_t progress);
ZurivaStatusCode GetZurivaStatus(TCHAR* buffer);
// Stores `status` in this worker's job (found by its input path). When the job has gone from the
// queue, sets the finishing and abort flags. False when the queue could not be read or the job
// has gone.
bool SetRipEntryStatus(uint8_t status);
// Takes this worker's job off the queue (an input the engine refuses). False when the queue
// could not be read or written.
bool RemoveRipEntry();

// The step's clock: centiseconds, never going backwards across the 31-bit wrap.
int64_t Zuriva_Ticks();

// For tests: puts the worker's state back (no rip may be running).
void Zuriva_ResetForTests();
