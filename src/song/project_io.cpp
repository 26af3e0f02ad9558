// The checked byte reader and writer of the project files and note analysis records.
#include "song/project_io.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace melo::song {

namespace {

// Analysis values one read may allocate: a fixed allowance plus 64 per byte of the file. The
// densest coding the format has (a peak-scaled run) gives 64 values per byte.
constexpr uint64_t kValueBudgetBase = 16u * 1024u * 1024u;
constexpr uint64_t kValuesPerFileByte = 64;

std::atomic<int64_t> g_writeFailAfter{-1};
// Shared by all writers, and counted only while a limit is set.
std::atomic<int64_t> g_writtenSinceSeam{0};

}  // namespace

// The base is built first because the budget needs remaining(): 1,000,000 bytes left allow
// 16,777,216 + 64,000,000 values.
ProjectReader::ProjectReader(FILE* stream)
    : ByteReader(stream), valueBudget_(kValueBudgetBase + kValuesPerFileByte * remaining()) {}

// Divides the bytes left instead of multiplying the count, which could overflow. With 10 bytes
// left and units of 4, a count of 2 passes and 3 fails the reader. A unit size of 0 lets through a
// count of 0 or more.
bool ProjectReader::CanHold(int64_t count, int64_t unitBytes) {
  if (failed() || count < 0 || unitBytes < 0 ||
      (unitBytes > 0 && count > static_cast<int64_t>(remaining()) / unitBytes)) {
    Fail();
    return false;
  }
  return true;
}

bool ProjectReader::CopyTo(FILE* dest, int64_t count) {
  constexpr int64_t kChunkBytes = 0x100000;
  // Tested before the first write, so a count beyond the file's end leaves `dest` untouched.
  if (!CanHold(count, 1)) return false;
  std::vector<uint8_t> block(static_cast<size_t>(std::min(count, kChunkBytes)));
  for (int64_t left = count; left > 0;) {
    const int64_t step = std::min(left, kChunkBytes);
    if (!Bytes(block.data(), step)) return false;
    if (File_WriteBytes(dest, block.data(), static_cast<int32_t>(step)) != nullptr) {
      Fail();
      return false;
    }
    left -= step;
  }
  return true;
}

RGBColor ProjectReader::Colour() {
  // Zero-filled so that a failed read can't leave the components uninitialised; the caller learns
  // of it from `failed`.
  uint8_t rgb[4] = {};
  Bytes(rgb, 4);
  return RGBColor{static_cast<uint16_t>(rgb[0] << 8), static_cast<uint16_t>(rgb[1] << 8),
                  static_cast<uint16_t>(rgb[2] << 8)};
}

void ProjectReader::LineW(TCHAR* out, int capacity) {
  int stored = 0;
  while (ok() && remaining() >= 2) {
    const uint16_t unit = U16();
    if (unit == 13) {
      // The unit after 13 is consumed without checking that it is 10.
      if (remaining() >= 2) U16();  // its LF
      break;
    }
    if (unit == 0) break;
    if (out != nullptr && stored < capacity - 1) out[stored++] = static_cast<TCHAR>(unit);
  }
  if (out != nullptr && capacity > 0) out[stored] = 0;
}

bool ProjectReader::StringZ(char* out, int maxBytes) {
  std::string text;
  // One byte is held back for the ending 0, so `out` needs room for maxBytes.
  if (maxBytes < 1 || !ZString(&text, static_cast<size_t>(maxBytes - 1))) {
    Fail();
    return false;
  }
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return true;
}

bool ProjectReader::TakeValueBudget(uint64_t values) {
  // Compared before subtracting, since the unsigned budget would otherwise wrap round to a huge
  // value.
  if (failed() || values > valueBudget_) {
    Fail();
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
    // The whole block is refused when it would pass the limit: with limit 100 and 90 counted, 20
    // more bytes fail and none is written. The count still grows, so later writers fail as well.
    // Landing exactly on the limit succeeds.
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

// The stage is emptied even after a failure, so a second call, such as the destructor's, writes
// nothing twice.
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
  // Blocks above 4096 bytes skip the stage; what is staged goes out first to keep the file in
  // order.
  if (count > static_cast<int64_t>(sizeof stage_) / 2) {
    Flush();
    Put(bytes, count);
    return;
  }
  // After the flush the block fits, being at most half the stage.
  if (staged_ + count > static_cast<int64_t>(sizeof stage_)) Flush();
  std::memcpy(stage_ + staged_, bytes, static_cast<size_t>(count));
  staged_ += count;
}

// Shifts fix the low byte first whatever the machine's byte order; higher bits are dropped.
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

// Stored as two 32-bit words, low word first, which makes eight little-endian bytes.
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

// A null text writes just the line end, like an empty one.
void ProjectWriter::LineW(const TCHAR* text) {
  if (text != nullptr) {
    for (const TCHAR* unit = text; *unit != 0; ++unit) U16(*unit);
  }
  U16(13);
  U16(10);
}

void SetProjectWriteFailAfter(int64_t bytes) {
  // The count is reset before the new limit is set, so that limit isn't measured against bytes
  // from an earlier run.
  g_writtenSinceSeam.store(0);
  g_writeFailAfter.store(bytes < 0 ? -1 : bytes);
}

}  // namespace melo::song
