// The worker's state record, its status text and its job's entry in the ripping queue, shared by
// the step (zuriva_worker.h) and the rip run (rip_run.h): reading and writing the queue
// "ZurivaFiles.dat" under its file lock with the header's heartbeat kept as read, and storing the
// claimed job's status or taking it off the queue.
//
// Global records (zuriva_queue.cpp): `g_Zuriva` and the status text with its progress byte,
// guarded by a lock (written by the rip task and the step thread). The queue image is the song's
// `g_ZurivaEntries`, read and changed only while the queue file's lock is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/tasks/tasks.h"
#include "platform/text/tchar.h"
#include "song/rip_queue_file.h"
#include "worker/worker_globals.h"

// What a step returns: 0..100 the progress percentage, 254 a job is finishing, 255 the worker
// has shut down and the process is to end.
using ZurivaStatusCode = uint8_t;
inline constexpr ZurivaStatusCode kZurivaStepFinishing = 254;
inline constexpr ZurivaStatusCode kZurivaStepExit = 255;

inline constexpr int kZurivaStatusUnits = 256;
inline constexpr int kZurivaStepBufferUnits = 1024;
// The status text of a worker that is shutting down.
inline constexpr TCHAR kZurivaExitingText[] = u"Exiting ...";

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

// Copies `text` (null: empty) into `out`, cut to `capacity` - 1 units and terminated.
void Zuriva_CopyText(TCHAR* out, int capacity, const TCHAR* text);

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
