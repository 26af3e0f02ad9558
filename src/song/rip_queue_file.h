// The ripping queue "ZurivaFiles.dat": the jobs that the worker program takes, shared with it
// through the file under an exclusive flock and a commit mark at offset 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/text/tchar.h"

inline constexpr int kZurivaPathUnits = 1024;
inline constexpr uint32_t kZurivaCommitMark = 0x01234567;
inline constexpr uint16_t kZurivaFileVersion = 3;
inline constexpr int kZurivaLockTries = 50;
inline constexpr int32_t kZurivaHeaderBytes = 14;

// Status byte of a job.
inline constexpr uint8_t kZurivaQueued = 255;
inline constexpr uint8_t kZurivaFinished = 100;

// Option word bits.
inline constexpr uint32_t kZurivaOptionMono = 0x1;
inline constexpr uint32_t kZurivaOptionFinishNow = 0x2;
inline constexpr uint32_t kZurivaOptionParallel = 0x4;
inline constexpr uint32_t kZurivaOptionFromApp = 0x8;
inline constexpr uint32_t kZurivaOptionPresetMask = 0x70;
inline constexpr uint32_t kZurivaOptionReduceThreads = 0x100;

struct ZurivaEntry {
  TCHAR inputPath[kZurivaPathUnits];
  TCHAR outputPath[kZurivaPathUnits];
  uint8_t status;
  uint32_t options;
  float rangeStart;  // seconds; -1 from the start
  float rangeEnd;    // seconds; -1 to the end
  int32_t processId;
};

// "ZurivaFiles.dat" in the sister brand's shared folder (cached on first use).
const TCHAR* File_ZurivaFilesPath();
// Opens the queue file "rb+" and takes the exclusive lock without waiting; with `reset` it is
// made empty, under the lock. Null when it cannot be opened or the lock is held elsewhere.
FILE* TLOpenZurivaFiles(bool reset);
// Flushes, releases the lock and closes.
void TLCloseZurivaFiles(FILE* file);
// Reads the queue into the entry array (up to 50 tries for the lock). A damaged queue keeps the
// entries that could be read: they are written back at once as a whole queue (heartbeat 0) and
// `g_TLZurivaDamageCount` counts the damage. With a slot the file stays open and locked in it;
// without, it is closed. False when the lock was not had, the repair could not be written, memory
// ran out or the queue is of a newer version: that queue is left as it is (never read as ours nor
// written over), and the first such read of the process says so through ReportError.
bool TLReadZurivaFiles(FILE** slot);
// Writes the entry array as the whole queue (version 3), the commit mark last, then unlocks and
// closes. Null: opens the file itself (up to 50 tries). False when the lock was not had or a
// write failed (the commit mark is then left 0).
bool TLWriteZurivaFiles(FILE* file);
// The same with the header's heartbeat and the field at offset 10 given: the worker writes back
// what it read (it never refreshes the heartbeat).
bool TLWriteZurivaFilesStamped(FILE* file, uint32_t heartbeat, uint16_t headerWord);
// Makes the entry array exactly `g_ZurivaEntryCount` long; false when memory ran out or the
// count is outside 0 to 65535.
bool TLResizeZurivaEntries();

// Adds `entry` at the end of the array: false, the array left as it was, when memory ran out or
// the queue is full.
bool TLAppendZurivaEntry(const ZurivaEntry& entry);
// Drops the last entry (when there is one) and makes the array that long again.
void TLDropLastZurivaEntry();

// Sets the status of entry `entry` (inside the count).
void TLSetZurivaEntryStatus(int32_t entry, uint8_t status);
// A worker's claim of entry `entry` (inside the count): status 0 (running) and its process id.
void TLClaimZurivaEntry(int32_t entry, int32_t processId);

// Removes entry `entry` (inside the count) from the array; later entries move down.
void TLRemoveZurivaEntry(int32_t entry);

// A range in seconds as the file holds it: truncated toward zero to whole seconds, clamped to the
// signed 32-bit range (a value the format cannot hold never overflows the conversion); NaN gives
// -1, the whole file.
int32_t TLZurivaRangeWord(float seconds);

// The first entry whose output path is `output` (compared without case), or -1.
int32_t TLFindZurivaEntryFor(const TCHAR* output);

// Reads a queue image from an open stream into the entry array (no lock, no reset): whole when
// it is empty or committed with every counted entry inside the file; damaged otherwise, with the
// array holding the entries read whole and plausible before the damage (none when the header is
// not a queue's). A committed queue of a version above kZurivaFileVersion (written by a later
// program, whose layout this one does not know) is newer: nothing of it is read. For the reader
// and the fuzz target.
enum class ZurivaParse { kWhole, kDamaged, kOutOfMemory, kNewer };
ZurivaParse TLParseZurivaFiles(FILE* file);

// For tests: frees the entry array and forgets the cached path.
void TLResetZurivaFilesForTests();
