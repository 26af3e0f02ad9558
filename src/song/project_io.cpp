// The checked byte reader and writer of the project files and note analysis records.
#include "song/project_io.h"

#include <atomic>
#include <climits>
#include <cstring>

namespace melo::song {

namespace {

// Analysis values one read may allocate: a fixed allowance plus 64 per byte of the file. The
// densest coding the format has (a peak-scaled run) gives 64 values per byte.
constexpr uint64_t kValueBudgetBase = 16u * 1024u * 1024u;
constexpr uint64_t kValuesPerFileByte = 64;

std::atomic<int64_t> g_writeFailAfter{-1};
std::atomic<int64_t> g_writtenSinceSeam{0};

}  // namespace

ProjectReader::ProjectReader(FILE* stream) : stream_(stream), remaining_(0) {
  const int32_t size = File_GetSize(stream);
  const int32_t position = File_Tell(stream);
  if (size >= 0 && position >= 0 && position <= size) {
    remaining_ = size - position;
  }
  valueBudget_ = kValueBudgetBase + kValuesPerFileByte * static_cast<uint64_t>(remaining_);
}

bool ProjectReader::CanHold(int64_t count, int64_t unitBytes) {
  if (failed_ || count < 0 || unitBytes < 0) {
    failed_ = true;
    return false;
  }
  if (unitBytes > 0 && count > remaining_ / unitBytes) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ProjectReader::Bytes(void* out, int64_t count) {
  if (count < 0 || failed_ || count > remaining_) {
    failed_ = true;
    if (out != nullptr && count > 0) std::memset(out, 0, static_cast<size_t>(count));
    return false;
  }
  if (count == 0) return true;
  remaining_ -= count;
  if (out != nullptr) {
    if (File_ReadBytes(stream_, out, static_cast<int32_t>(count)) != 0) {
      failed_ = true;
      return false;
    }
    return true;
  }
  if (File_Skip(stream_, static_cast<int32_t>(count)) != 0) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ProjectReader::CopyTo(FILE* dest, int64_t count) {
  constexpr int32_t kChunkBytes = 0x100000;
  if (count < 0 || failed_ || count > remaining_ || count > INT32_MAX) {
    failed_ = true;
    return false;
  }
  remaining_ -= count;
  if (!File_CopyBytes(dest, stream_, static_cast<int32_t>(count), kChunkBytes)) {
    failed_ = true;
    return false;
  }
  return true;
}

uint8_t ProjectReader::U8() {
  uint8_t b = 0;
  Bytes(&b, 1);
  return b;
}

uint16_t ProjectReader::U16() {
  uint8_t b[2] = {};
  Bytes(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ProjectReader::U32() {
  uint8_t b[4] = {};
  Bytes(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

float ProjectReader::F32() {
  const uint32_t bits = U32();
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ProjectReader::F64() {
  const uint64_t low = U32();
  const uint64_t high = U32();
  const uint64_t bits = low | (high << 32);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void ProjectReader::LineW(TCHAR* out, int capacity) {
  int stored = 0;
  while (!failed_ && remaining_ >= 2) {
    const uint16_t unit = U16();
    if (unit == 13) {
      if (remaining_ >= 2) U16();  // its LF
      break;
    }
    if (unit == 0) break;
    if (out != nullptr && stored < capacity - 1) out[stored++] = static_cast<TCHAR>(unit);
  }
  if (out != nullptr && capacity > 0) out[stored] = 0;
}

bool ProjectReader::StringZ(char* out, int maxBytes) {
  for (int i = 0; i < maxBytes; ++i) {
    const uint8_t b = U8();
    if (failed_) return false;
    if (out != nullptr) out[i] = static_cast<char>(b);
    if (b == 0) return true;
  }
  failed_ = true;
  return false;
}

bool ProjectReader::TakeValueBudget(uint64_t values) {
  if (failed_ || values > valueBudget_) {
    failed_ = true;
    return false;
  }
  valueBudget_ -= values;
  return true;
}

void ProjectWriter::Put(const uint8_t* data, int64_t count) {
  if (failed_ || count <= 0) return;
  const int64_t limit = g_writeFailAfter.load();
  if (limit >= 0) {
    const int64_t before = g_writtenSinceSeam.fetch_add(count);
    if (before + count > limit) {
      failed_ = true;
      return;
    }
  }
  while (count > 0) {
    const int32_t step = count > (1 << 30) ? (1 << 30) : static_cast<int32_t>(count);
    if (File_WriteBytes(stream_, data, step) != nullptr) {
      failed_ = true;
      return;
    }
    data += step;
    count -= step;
  }
}

bool ProjectWriter::Flush() {
  if (staged_ > 0) {
    Put(stage_, staged_);
    staged_ = 0;
  }
  return !failed_;
}

void ProjectWriter::Bytes(const void* data, int64_t count) {
  if (failed_ || count <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (count > static_cast<int64_t>(sizeof stage_) / 2) {
    Flush();
    Put(bytes, count);
    return;
  }
  if (staged_ + count > static_cast<int64_t>(sizeof stage_)) Flush();
  std::memcpy(stage_ + staged_, bytes, static_cast<size_t>(count));
  staged_ += count;
}

void ProjectWriter::U16(uint32_t value) {
  const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  Bytes(b, 2);
}

void ProjectWriter::U32(uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  Bytes(b, 4);
}

void ProjectWriter::F32(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  U32(bits);
}

void ProjectWriter::F64(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  U32(static_cast<uint32_t>(bits));
  U32(static_cast<uint32_t>(bits >> 32));
}

void ProjectWriter::Zeros(int64_t count) {
  static const uint8_t kZeros[64] = {};
  while (count > 0 && !failed_) {
    const int64_t step = count < 64 ? count : 64;
    Bytes(kZeros, step);
    count -= step;
  }
}

void ProjectWriter::LineW(const TCHAR* text) {
  if (text != nullptr) {
    for (const TCHAR* unit = text; *unit != 0; ++unit) U16(*unit);
  }
  U16(13);
  U16(10);
}

void SetProjectWriteFailAfter(int64_t bytes) {
  g_writtenSinceSeam.store(0);
  g_writeFailAfter.store(bytes < 0 ? -1 : bytes);
}

}  // namespace melo::song
