// The ripping queue file: locking, reading and writing "ZurivaFiles.dat".
#include "song/rip_queue_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/messages/message_box.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "song/song_globals.h"

ZurivaEntry* g_ZurivaEntries = nullptr;
int32_t g_ZurivaEntryCount = 0;
std::atomic<int32_t> g_TLZurivaDamageCount{0};
void (*g_TLZurivaBeforeCommitForTests)() = nullptr;

namespace {

TCHAR g_zurivaFilesPath[kFolderPathUnits] = {};
std::atomic<bool> g_newerQueueReported{false};

// The value written at offset 10; the worker writes back what it read.
constexpr uint16_t kZurivaHeaderField = 0;

// Smallest size of one entry in the file: two empty lines (4 bytes each), the status, the option
// word, the process id and, from version 2, the two ranges.
int32_t MinimumEntryBytes(uint16_t version) {
  if (version == 1 || version == 0) return 4 + 4 + 1 + 1 + 4;
  if (version == 2) return 4 + 4 + 1 + 1 + 4 + 8;
  return 4 + 4 + 1 + 4 + 4 + 8;
}

void BackOff() { Task_Sleep(static_cast<uint32_t>(std::rand() % 100 + 100)); }

FILE* OpenWithTries() {
  for (int attempt = 0; attempt < kZurivaLockTries; ++attempt) {
    if (FILE* file = TLOpenZurivaFiles(false)) return file;
    if (attempt + 1 < kZurivaLockTries) BackOff();
  }
  return nullptr;
}

// Writes the entry array as the whole queue through the open, locked file, the commit mark last;
// the stream is left open. `end` (may be null) receives the offset after the last entry. False
// when a write failed (the commit mark is then left 0).
bool WriteImage(FILE* file, uint32_t heartbeat, uint16_t headerWord, long* end) {
  // The primitives report nothing: the stream's error flag and the flushes tell whether every
  // byte reached the file.
  std::clearerr(file);
  bool written = File_Seek(file, 0) == nullptr;
  File_Write32(file, 0);
  written = written && std::fflush(file) == 0;
  File_Write16(file, kZurivaFileVersion);
  File_Write32(file, heartbeat);
  File_Write16(file, headerWord);
  File_Write16(file, static_cast<uint32_t>(g_ZurivaEntryCount));
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    const ZurivaEntry& entry = g_ZurivaEntries[i];
    File_WriteLineW(file, entry.inputPath);
    File_WriteLineW(file, entry.outputPath);
    File_Write8(file, entry.status);
    File_Write32(file, entry.options);
    File_Write32(file, static_cast<uint32_t>(entry.processId));
    File_Write32(file, static_cast<uint32_t>(TLZurivaRangeWord(entry.rangeStart)));
    File_Write32(file, static_cast<uint32_t>(TLZurivaRangeWord(entry.rangeEnd)));
  }
  written = written && std::fflush(file) == 0 && !std::ferror(file);
  if (end != nullptr) *end = std::ftell(file);
  if (written && g_TLZurivaBeforeCommitForTests != nullptr) g_TLZurivaBeforeCommitForTests();
  if (written) {
    written = File_Seek(file, 0) == nullptr;
    File_Write32(file, kZurivaCommitMark);
    written = written && std::fflush(file) == 0 && !std::ferror(file);
  }
  return written;
}

// An entry a writer could have written: both paths named and a status that the application
// or a worker sets (a per cent, finished, failed or queued).
bool PlausibleEntry(const ZurivaEntry& entry) {
  return entry.inputPath[0] != 0 && entry.outputPath[0] != 0 &&
         (entry.status <= 101 || entry.status == kZurivaQueued);
}

void ClearEntries() {
  std::free(g_ZurivaEntries);
  g_ZurivaEntries = nullptr;
  g_ZurivaEntryCount = 0;
}

}  // namespace

const TCHAR* File_ZurivaFilesPath() {
  if (g_zurivaFilesPath[0] == 0) File_FarrowdunSharedPath(g_zurivaFilesPath, u"ZurivaFiles.dat");
  return g_zurivaFilesPath;
}

FILE* TLOpenZurivaFiles(bool reset) {
  const TCHAR* path = File_ZurivaFilesPath();
  if (!File_Exists(path)) {
    // Created by an append opening, which never shortens a file that another process made
    // and filled in the meantime.
    if (FILE* created = File_Open(path, kFileReasonAppend, true, 0)) File_Close(created);
    if (!File_Exists(path)) return nullptr;
  }
  FILE* file = File_Open(path, kFileReasonReadWrite, false, 0);
  if (file == nullptr) return nullptr;
  if (flock(fileno(file), LOCK_EX | LOCK_NB) != 0) {
    File_Close(file);
    return nullptr;
  }
  // A reset empties the file only while this opening holds the lock, so that no other reader
  // or writer ever sees it half-emptied.
  if (reset && (std::fflush(file) != 0 || ftruncate(fileno(file), 0) != 0)) {
    TLCloseZurivaFiles(file);
    return nullptr;
  }
  if (reset) std::rewind(file);
  return file;
}

void TLCloseZurivaFiles(FILE* file) {
  if (file == nullptr) return;
  // Everything written must be in the file before another process may take the lock.
  std::fflush(file);
  flock(fileno(file), LOCK_UN);
  File_Close(file);
}

bool TLResizeZurivaEntries() {
  if (g_ZurivaEntryCount < 0 || g_ZurivaEntryCount > 0xFFFF) return false;
  if (g_ZurivaEntryCount == 0) {
    ClearEntries();
    return true;
  }
  void* grown = std::realloc(g_ZurivaEntries, sizeof(ZurivaEntry) * static_cast<size_t>(g_ZurivaEntryCount));
  if (grown == nullptr) return false;
  g_ZurivaEntries = static_cast<ZurivaEntry*>(grown);
  return true;
}

void TLSetZurivaEntryStatus(int32_t entry, uint8_t status) { g_ZurivaEntries[entry].status = status; }

void TLClaimZurivaEntry(int32_t entry, int32_t processId) {
  g_ZurivaEntries[entry].status = 0;
  g_ZurivaEntries[entry].processId = processId;
}

bool TLAppendZurivaEntry(const ZurivaEntry& entry) {
  ++g_ZurivaEntryCount;
  if (!TLResizeZurivaEntries()) {
    --g_ZurivaEntryCount;
    return false;
  }
  g_ZurivaEntries[g_ZurivaEntryCount - 1] = entry;
  return true;
}

void TLDropLastZurivaEntry() {
  if (g_ZurivaEntryCount <= 0) return;
  --g_ZurivaEntryCount;
  TLResizeZurivaEntries();
}

void TLRemoveZurivaEntry(int32_t entry) {
  if (entry < 0 || entry >= g_ZurivaEntryCount) return;
  std::memmove(g_ZurivaEntries + entry, g_ZurivaEntries + entry + 1,
               sizeof(ZurivaEntry) * static_cast<size_t>(g_ZurivaEntryCount - entry - 1));
  --g_ZurivaEntryCount;
  TLResizeZurivaEntries();
}

ZurivaParse TLParseZurivaFiles(FILE* file) {
  ClearEntries();
  // The size in 64 bits: a queue grown (or made sparse) past 2 GiB is still read from its start.
  struct stat info {};
  if (::fstat(fileno(file), &info) != 0) return ZurivaParse::kDamaged;
  const int64_t size = info.st_size;
  if (size == 0) return ZurivaParse::kWhole;
  if (size < kZurivaHeaderBytes || File_Seek(file, 0) != nullptr) return ZurivaParse::kDamaged;
  // Without the mark the writer was interrupted (it writes 0 there first); any other value is
  // not a queue at all, and nothing in it can be trusted.
  ByteReader in(file, static_cast<size_t>(size));
  const uint32_t mark = in.U32();
  if (mark != kZurivaCommitMark && mark != 0) return ZurivaParse::kDamaged;
  const uint16_t version = in.U16();
  in.U32();  // heartbeat: written for the worker, never read here
  in.U16();  // the header field at offset 10
  const uint16_t count = in.U16();
  // A later program's committed queue (its count of entries fits the file as ours would): its
  // layout is not ours, and reading it as ours would take its fields for others. A header that no
  // queue could have is damage.
  if (mark == kZurivaCommitMark && version > kZurivaFileVersion &&
      static_cast<int64_t>(count) * MinimumEntryBytes(kZurivaFileVersion) <= size - kZurivaHeaderBytes) {
    return ZurivaParse::kNewer;
  }
  const bool hasRanges = version >= 2;
  const bool wideOptions = version >= 3;
  // The entries are collected as they prove readable: a count that the file cannot hold never
  // allocates for the entries it only claims.
  const int64_t fitting = (size - kZurivaHeaderBytes) / MinimumEntryBytes(version);
  std::vector<ZurivaEntry> readable;
  try {
    readable.reserve(static_cast<size_t>(std::min<int64_t>(count, std::min<int64_t>(fitting, 64))));
    for (int32_t i = 0; i < count && i < fitting; ++i) {
      ZurivaEntry entry;
      std::memset(&entry, 0, sizeof entry);
      in.FileLine(entry.inputPath, kZurivaPathUnits);
      in.FileLine(entry.outputPath, kZurivaPathUnits);
      entry.status = in.U8();
      entry.options = wideOptions ? in.U32() : in.U8();
      entry.processId = in.I32();
      if (hasRanges) {
        entry.rangeStart = static_cast<float>(in.I32());
        entry.rangeEnd = static_cast<float>(in.I32());
      } else {
        entry.rangeStart = -1.0f;
        entry.rangeEnd = -1.0f;
      }
      // An entry that runs past the end of the file, or that no writer could have written, ends
      // what can be read.
      if (!in.ok() || !PlausibleEntry(entry)) break;
      readable.push_back(entry);
    }
  } catch (const std::bad_alloc&) {
    ReportError(0, u"Could not allocate memory for Zuriva Entries", 0);
    return ZurivaParse::kOutOfMemory;
  }
  g_ZurivaEntryCount = static_cast<int32_t>(readable.size());
  if (!TLResizeZurivaEntries()) {
    g_ZurivaEntryCount = 0;
    ReportError(0, u"Could not allocate memory for Zuriva Entries", 0);
    return ZurivaParse::kOutOfMemory;
  }
  if (!readable.empty()) std::memcpy(g_ZurivaEntries, readable.data(), sizeof(ZurivaEntry) * readable.size());
  const bool whole = mark == kZurivaCommitMark && g_ZurivaEntryCount == count;
  return whole ? ZurivaParse::kWhole : ZurivaParse::kDamaged;
}

bool TLReadZurivaFiles(FILE** slot) {
  FILE* file = OpenWithTries();
  if (file == nullptr) return false;
  const ZurivaParse parsed = TLParseZurivaFiles(file);
  if (parsed == ZurivaParse::kOutOfMemory || parsed == ZurivaParse::kNewer) {
    TLCloseZurivaFiles(file);
    // The poll reads the queue every second: the refusal is said once.
    if (parsed == ZurivaParse::kNewer && !g_newerQueueReported.exchange(true))
      ReportError(0, u"The ripping queue was written by a newer version of the program and cannot be used.",
                  0);
    return false;
  }
  if (parsed == ZurivaParse::kDamaged) {
    // An interrupted or damaged write: the entries that could be read are written back as a
    // whole queue at once, still under the lock, so that no worker reads the damage in between.
    // The heartbeat written is 0, which no worker takes for the application's: only the
    // application's own next write makes the queue current again.
    g_TLZurivaDamageCount.fetch_add(1);
    std::clearerr(file);
    long end = 0;
    if (!WriteImage(file, 0, kZurivaHeaderField, &end) || end < 0 || ftruncate(fileno(file), end) != 0) {
      TLCloseZurivaFiles(file);
      return false;
    }
    std::rewind(file);
  }
  if (slot != nullptr) {
    *slot = file;
  } else {
    TLCloseZurivaFiles(file);
  }
  return true;
}

bool TLWriteZurivaFiles(FILE* file) {
  return TLWriteZurivaFilesStamped(file, static_cast<uint32_t>(std::time(nullptr)), kZurivaHeaderField);
}

bool TLWriteZurivaFilesStamped(FILE* file, uint32_t heartbeat, uint16_t headerWord) {
  if (file == nullptr) file = OpenWithTries();
  if (file == nullptr) return false;
  const bool written = WriteImage(file, heartbeat, headerWord, nullptr);
  TLCloseZurivaFiles(file);
  return written;
}

void TLResetZurivaFilesForTests() {
  ClearEntries();
  g_zurivaFilesPath[0] = 0;
  g_TLZurivaDamageCount.store(0);
  g_TLZurivaBeforeCommitForTests = nullptr;
  g_newerQueueReported.store(false);
}

int32_t TLZurivaRangeWord(float seconds) {
  if (std::isnan(seconds)) return -1;
  // 2^31 is exact as a float; every float below it and above -2^31 converts without overflow.
  constexpr float kLimit = 2147483648.0f;
  if (seconds >= kLimit) return INT32_MAX;
  if (seconds <= -kLimit) return INT32_MIN;
  return static_cast<int32_t>(seconds);
}

int32_t TLFindZurivaEntryFor(const TCHAR* output) {
  for (int32_t i = 0; i < g_ZurivaEntryCount; ++i) {
    if (Str_ICompare(g_ZurivaEntries[i].outputPath, output) == 0) return i;
  }
  return -1;
}
