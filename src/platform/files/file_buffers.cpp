// The buffer table of the file library: opening and closing streams, and the memory buffers that
// up to eight open streams have in front of them.
//
// The table (count and rows) is changed by every buffered open and close, on the main thread and
// on background tasks alike, so it is guarded by one lock. Each row is a separate heap record
// whose address never changes while it lives, so a stream's owner can use its row without holding
// the lock: only that stream's own File_Close drops the row. Lookups are cached per thread and
// checked against a generation counter that every attach and drop advances.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"

namespace {

struct FileBufferEntry {
  std::unique_ptr<uint8_t[]> buffer;
  uint64_t capacity = 0;  // bytes allocated
  uint64_t size = 0;      // write row: capacity; read row: valid bytes of the last fill
  uint64_t position = 0;  // write row: bytes waiting; read row: index of the next unread byte
  FILE* stream = nullptr;
  uint8_t reason = 0;
  bool writeFailed = false;  // a flush of this row wrote fewer bytes than waited
};

struct FileBufferTable {
  std::mutex lock;
  std::unique_ptr<FileBufferEntry> rows[kFileBufferRows];
  int count = 0;
  std::atomic<uint64_t> generation{1};
};

FileBufferTable g_FileBuffers;

thread_local OsError t_FileError{};
thread_local FILE* t_cachedStream = nullptr;
thread_local FileBufferEntry* t_cachedEntry = nullptr;
thread_local uint64_t t_cachedGeneration = 0;

// The private "no buffer" answers of the Via and Until operations: number 0, no message.
OsError g_NoWriteBuffer{};
OsError g_NoReadBuffer{};

FileBufferEntry* FindEntryLocked(FILE* stream) {
  for (int row = 0; row < g_FileBuffers.count; ++row) {
    if (g_FileBuffers.rows[row]->stream == stream) {
      return g_FileBuffers.rows[row].get();
    }
  }
  return nullptr;
}

FileBufferEntry* FindEntry(FILE* stream) {
  if (stream == nullptr) {
    return nullptr;
  }
  const uint64_t generation = g_FileBuffers.generation.load(std::memory_order_acquire);
  if (t_cachedStream == stream && t_cachedGeneration == generation) {
    return t_cachedEntry;
  }
  std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
  FileBufferEntry* entry = FindEntryLocked(stream);
  t_cachedStream = stream;
  t_cachedEntry = entry;
  t_cachedGeneration = g_FileBuffers.generation.load(std::memory_order_relaxed);
  return entry;
}

bool IsReadRow(const FileBufferEntry* entry) { return entry->reason == kFileReasonRead; }

bool IsWriteRow(const FileBufferEntry* entry) {
  return entry->reason == kFileReasonWrite || entry->reason == kFileReasonAppend;
}

void Fill(FileBufferEntry* entry) {
  if (!IsReadRow(entry)) {
    return;
  }
  // Each fill asks for as many bytes as the last one gave, so after an empty fill the row
  // reports the end of data for good.
  const size_t want = static_cast<size_t>(std::min(entry->size, entry->capacity));
  const size_t got = want == 0 ? 0 : std::fread(entry->buffer.get(), 1, want, entry->stream);
  entry->size = got;
  entry->position = 0;
}

// Writes the waiting bytes. Bytes that were written leave the buffer even when the write was
// short, so a later flush never writes them twice.
bool Flush(FileBufferEntry* entry) {
  if (!IsWriteRow(entry) || entry->position == 0) {
    return true;
  }
  const size_t waiting = static_cast<size_t>(entry->position);
  const size_t written = std::fwrite(entry->buffer.get(), 1, waiting, entry->stream);
  if (written == waiting) {
    entry->position = 0;
    return true;
  }
  std::memmove(entry->buffer.get(), entry->buffer.get() + written, waiting - written);
  entry->position = waiting - written;
  entry->writeFailed = true;
  melo::files::FailWith("ER_nobytesstored");
  return false;
}

// Takes up to `count` bytes from a read row; the number taken.
size_t TakeBytes(FileBufferEntry* entry, uint8_t* dest, size_t count, bool reverse) {
  size_t taken = 0;
  while (taken < count) {
    const size_t available = static_cast<size_t>(entry->size - entry->position);
    const size_t step = std::min(available, count - taken);
    const uint8_t* from = entry->buffer.get() + entry->position;
    for (size_t i = 0; i < step; ++i) {
      dest[reverse ? count - 1 - (taken + i) : taken + i] = from[i];
    }
    entry->position += step;
    taken += step;
    if (taken == count) {
      break;
    }
    Fill(entry);
    if (entry->size == 0) {
      break;
    }
  }
  return taken;
}

// The next byte of a read row, refilling as needed; false at the end of data.
bool NextByte(FileBufferEntry* entry, uint8_t* byte) {
  if (entry->position >= entry->size) {
    Fill(entry);
    if (entry->size == 0) {
      return false;
    }
  }
  *byte = entry->buffer[static_cast<size_t>(entry->position++)];
  return true;
}

// A read through a row other than a read row goes to the stream itself, after the waiting bytes
// of a write row are written (reading "ab+" or "rb+" files through the block would give the
// block's bytes, not the file's).
FileBufferEntry* ReadRowOrFlush(FILE* stream) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr) {
    return nullptr;
  }
  if (IsReadRow(entry)) {
    return entry;
  }
  Flush(entry);
  return nullptr;
}

const char* ModeOfReason(uint8_t reason) {
  switch (reason) {
    case kFileReasonRead:
      return "rb";
    case kFileReasonWrite:
      return "wb";
    case kFileReasonAppend:
      return "ab+";
    case kFileReasonReadWrite:
      return "rb+";
    default:
      return nullptr;
  }
}

void ReportOpenFailure(const TCHAR* path, int systemError) {
  TCHAR text[kFileOpenFailureUnits];
  File_FormatOpenFailure(text, kFileOpenFailureUnits, path, systemError);
  ReportError(0, text, 0);
}

}  // namespace

namespace melo::files {

OsError* FailWith(const char* key) {
  t_FileError.errnum = 0;
  Msg_Lookup(0, key, t_FileError.errmess, 252);
  return &t_FileError;
}

OsError* SharedError() {
  t_FileError.errnum = 0;
  return &t_FileError;
}

}  // namespace melo::files

FILE* File_Open(const TCHAR* path, uint8_t reason, bool report, uint32_t bufferBytes) {
  const char* mode = ModeOfReason(reason);
  FILE* stream = nullptr;
  int systemError = EINVAL;
  if (mode != nullptr && path != nullptr) {
    const std::string systemPath = melo::files::SystemPath(path);
    if (!systemPath.empty()) {
      stream = melo::files::OpenSystemStream(systemPath, mode, &systemError);
    } else {
      systemError = ENAMETOOLONG;
    }
  }
  if (stream == nullptr) {
    if (report) {
      ReportOpenFailure(path, systemError);
    }
    return nullptr;
  }
  if (bufferBytes != 0) {
    File_AttachBuffer(stream, bufferBytes, reason);
  }
  return stream;
}

OsError* File_Close(FILE* stream) {
  if (stream == nullptr) {
    return melo::files::FailWith("ER_noclose");
  }
  bool flushFailed = false;
  if (FileBufferEntry* entry = FindEntry(stream)) {
    flushFailed = !Flush(entry) || entry->writeFailed;
  }
  File_DropBuffer(stream);
  const bool streamFailed = std::ferror(stream) != 0;
  const bool closeFailed = std::fclose(stream) != 0;
  if (flushFailed) {
    return melo::files::FailWith("ER_nobytesstored");
  }
  if (closeFailed || streamFailed) {
    return melo::files::FailWith("ER_noclose");
  }
  return nullptr;
}

void File_AttachBuffer(FILE* stream, uint32_t bytes, uint8_t reason) {
  if (stream == nullptr || bytes == 0) {
    return;
  }
  {
    std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
    if (g_FileBuffers.count >= kFileBufferRows || FindEntryLocked(stream) != nullptr) {
      return;
    }
    auto entry = std::make_unique<FileBufferEntry>();
    // Callers ask for 16 or 32 MiB; when that much cannot be had the stream stays unbuffered.
    entry->buffer.reset(new (std::nothrow) uint8_t[bytes]);
    if (!entry->buffer) {
      return;
    }
    entry->capacity = bytes;
    entry->size = bytes;
    entry->position = 0;
    entry->stream = stream;
    entry->reason = reason;
    g_FileBuffers.rows[g_FileBuffers.count++] = std::move(entry);
    g_FileBuffers.generation.fetch_add(1, std::memory_order_acq_rel);
  }
  if (reason == kFileReasonRead) {
    File_FillBuffer(stream);
  }
}

void File_FillBuffer(FILE* stream) {
  if (FileBufferEntry* entry = FindEntry(stream)) {
    Fill(entry);
  }
}

OsError* File_WriteViaBuffer(FILE* stream, const void* bytes, size_t count, bool reverse) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr || !IsWriteRow(entry)) {
    return &g_NoWriteBuffer;
  }
  const auto* source = static_cast<const uint8_t*>(bytes);
  size_t taken = 0;
  while (taken < count) {
    const size_t room = static_cast<size_t>(entry->size - entry->position);
    if (entry->position > 0 && room < count - taken) {
      if (!Flush(entry)) {
        // The bytes stay waiting and the row remembers the failure for File_Close; the rest of
        // this value is dropped rather than retried for ever.
        break;
      }
      continue;
    }
    const size_t step = std::min(room, count - taken);
    if (step == 0) {
      break;
    }
    uint8_t* to = entry->buffer.get() + entry->position;
    for (size_t i = 0; i < step; ++i) {
      to[i] = source[reverse ? count - 1 - (taken + i) : taken + i];
    }
    entry->position += step;
    taken += step;
  }
  return nullptr;
}

OsError* File_ReadViaBuffer(FILE* stream, void* bytes, size_t count, bool reverse) {
  FileBufferEntry* entry = ReadRowOrFlush(stream);
  if (entry == nullptr) {
    return &g_NoReadBuffer;
  }
  TakeBytes(entry, static_cast<uint8_t*>(bytes), count, reverse);
  return nullptr;
}

OsError* File_ReadUntilByte(FILE* stream, char* out, int capacity, uint8_t terminator) {
  FileBufferEntry* entry = ReadRowOrFlush(stream);
  if (entry == nullptr) {
    return &g_NoReadBuffer;
  }
  if (capacity > 0) {
    out[0] = 0;
  }
  int stored = 0;
  uint8_t byte = 0;
  while (NextByte(entry, &byte)) {
    if (byte == terminator) {
      if (terminator == 13) {
        NextByte(entry, &byte);  // the LF, also when it comes only with the next fill
      }
      break;
    }
    if (stored < capacity - 1) {
      out[stored++] = static_cast<char>(byte);
    }
  }
  if (capacity > 0) {
    out[stored] = 0;
  }
  return nullptr;
}

OsError* File_ReadUntilUnit(FILE* stream, TCHAR* out, int capacity, uint16_t terminator) {
  FileBufferEntry* entry = ReadRowOrFlush(stream);
  if (entry == nullptr) {
    return &g_NoReadBuffer;
  }
  if (capacity > 0) {
    out[0] = 0;
  }
  // A unit is read one byte at a time, so a unit whose bytes fall on both sides of a fill is
  // read whole and nothing is ever read beyond the valid bytes of the block.
  const auto nextUnit = [entry](uint16_t* unit) {
    uint8_t low = 0;
    uint8_t high = 0;
    if (!NextByte(entry, &low) || !NextByte(entry, &high)) {
      return false;
    }
    *unit = static_cast<uint16_t>(low | (high << 8));
    return true;
  };
  if (terminator == 13) {
    melo::files::CollectLineUnits(nextUnit, out, capacity, false);
    return nullptr;
  }
  int stored = 0;
  uint16_t unit = 0;
  while (nextUnit(&unit)) {
    if (unit == terminator) {
      break;
    }
    if (stored < capacity - 1) {
      out[stored++] = static_cast<TCHAR>(unit);
    }
  }
  if (capacity > 0) {
    out[stored] = 0;
  }
  return nullptr;
}

OsError* File_FlushBuffer(FILE* stream) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr) {
    return nullptr;
  }
  return Flush(entry) ? nullptr : melo::files::SharedError();
}

void File_DropBuffer(FILE* stream) {
  std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
  for (int row = 0; row < g_FileBuffers.count; ++row) {
    if (g_FileBuffers.rows[row]->stream != stream) {
      continue;
    }
    for (int later = row + 1; later < g_FileBuffers.count; ++later) {
      g_FileBuffers.rows[later - 1] = std::move(g_FileBuffers.rows[later]);
    }
    g_FileBuffers.rows[--g_FileBuffers.count].reset();
    g_FileBuffers.generation.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
}

int File_BufferCount() {
  std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
  return g_FileBuffers.count;
}

bool File_HasBuffer(FILE* stream) { return FindEntry(stream) != nullptr; }

int File_BufferRow(FILE* stream) {
  std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
  for (int row = 0; row < g_FileBuffers.count; ++row) {
    if (g_FileBuffers.rows[row]->stream == stream) {
      return row;
    }
  }
  return -1;
}

void File_ResetBufferTable() {
  std::lock_guard<std::mutex> hold(g_FileBuffers.lock);
  for (auto& row : g_FileBuffers.rows) {
    row.reset();
  }
  g_FileBuffers.count = 0;
  g_FileBuffers.generation.fetch_add(1, std::memory_order_acq_rel);
  t_FileError = OsError{};
}

// ---- Used by the primitives in file_io.cpp ----

namespace melo::files {

// Bytes taken from a read row for `stream`, or -1 when the stream has no read row.
long ReadThroughRow(FILE* stream, uint8_t* dest, size_t count, bool reverse) {
  FileBufferEntry* entry = ReadRowOrFlush(stream);
  if (entry == nullptr) {
    return -1;
  }
  return static_cast<long>(TakeBytes(entry, dest, count, reverse));
}

// True while a read row still has (or can fill) unread bytes; -1 when there is no read row.
int ReadRowHasData(FILE* stream) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr || !IsReadRow(entry)) {
    return -1;
  }
  if (entry->position >= entry->size) {
    Fill(entry);
  }
  return entry->position < entry->size ? 1 : 0;
}

void BeforeSeek(FILE* stream) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr) {
    return;
  }
  if (IsWriteRow(entry)) {
    Flush(entry);
  } else if (IsReadRow(entry)) {
    // The unread bytes belong to the old position: the next read fills afresh, a whole block.
    entry->size = entry->capacity;
    entry->position = entry->capacity;
  }
}

int64_t BufferedOffset(FILE* stream) {
  FileBufferEntry* entry = FindEntry(stream);
  if (entry == nullptr) {
    return 0;
  }
  if (IsWriteRow(entry)) {
    return static_cast<int64_t>(entry->position);
  }
  if (IsReadRow(entry)) {
    return -static_cast<int64_t>(entry->size - entry->position);
  }
  return 0;
}

}  // namespace melo::files
