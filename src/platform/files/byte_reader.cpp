/*
 * Fills in the reads of a bounds-checked cursor over either a memory block or an open stream. Most
 * typed reads end in Bytes, directly or through Value, and there the request is checked, the data
 * is fetched and position_ advances; Take and Seek do their own checks and moves. Over a stream,
 * position_ must stay in step with the stream, because Seek derives the starting offset from the
 * two, so other code must not move the stream between reads.
 */
#include "platform/files/byte_reader.h"

#include <bit>
#include <cstring>

#include "platform/files/file_internal.h"
#include "platform/files/files.h"

ByteReader::ByteReader(FILE* stream) : stream_(stream) {
  const int32_t size = File_GetSize(stream);
  const int32_t position = File_Tell(stream);
  // A 100-byte file standing at 40 gives a length of 60. A position past the end would wrap in the
  // unsigned conversion, so length_ then stays 0.
  if (size >= 0 && position >= 0 && position <= size) length_ = static_cast<size_t>(size - position);
}

bool ByteReader::Bytes(void* out, int64_t count) {
  if (!ok_ || count < 0 || static_cast<uint64_t>(count) > remaining()) {
    ok_ = false;
    // Even a refused read writes to `out`, so it needs room for all `count` bytes.
    if (out != nullptr && count > 0) std::memset(out, 0, static_cast<size_t>(count));
    return false;
  }
  if (count == 0) return true;
  const auto bytes = static_cast<size_t>(count);
  if (stream_ == nullptr) {
    if (out != nullptr) std::memcpy(out, bytes_ + position_, bytes);
  } else {
    // The file can still end early when it shrank since the reader was made.
    const int32_t missing = out != nullptr ? File_ReadBytes(stream_, out, static_cast<int32_t>(count))
                                           : File_Skip(stream_, static_cast<int32_t>(count));
    // Both calls return the number of bytes they could not deliver. The part that did arrive is
    // wiped too, so no half-read value is left in `out`.
    if (missing != 0) {
      ok_ = false;
      if (out != nullptr) std::memset(out, 0, bytes);
      return false;
    }
  }
  position_ += bytes;
  return true;
}

bool ByteReader::Seek(size_t position) {
  if (!ok_ || position > length_) {
    ok_ = false;
    return false;
  }
  if (stream_ != nullptr) {
    // With the stream at 140 and position_ at 40, the reader began at 100, so Seek(10) goes to
    // 110.
    const int32_t start = File_Tell(stream_) - static_cast<int32_t>(position_);
    if (File_Seek(stream_, start + static_cast<int32_t>(position)) != nullptr) {
      ok_ = false;
      return false;
    }
  }
  position_ = position;
  return true;
}

bool ByteReader::Take(size_t count, const uint8_t** out) {
  *out = nullptr;
  // A stream has no block to point into. In memory the pointer aliases the caller's block and
  // lasts no longer than it.
  if (!ok_ || stream_ != nullptr || count > remaining()) {
    ok_ = false;
    return false;
  }
  *out = bytes_ + position_;
  position_ += count;
  return true;
}

uint64_t ByteReader::Value(size_t byteCount, bool bigEndian) {
  uint8_t b[8] = {};
  if (byteCount > sizeof b || !Bytes(b, static_cast<int64_t>(byteCount))) {
    ok_ = false;
    return 0;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < byteCount; ++i) {
    // The bytes 12 34 give 0x3412 little-endian and 0x1234 big-endian.
    value |= uint64_t{b[i]} << (8 * (bigEndian ? byteCount - 1 - i : i));
  }
  return value;
}

uint32_t ByteReader::Unsigned(size_t byteCount) {
  // Value would accept 5 to 8 bytes, but the cast to 32 bits would drop the upper ones.
  if (byteCount > 4) {
    ok_ = false;
    return 0;
  }
  return static_cast<uint32_t>(Value(byteCount, false));
}

uint32_t ByteReader::UnsignedBE(size_t byteCount) {
  if (byteCount > 4) {
    ok_ = false;
    return 0;
  }
  return static_cast<uint32_t>(Value(byteCount, true));
}

float ByteReader::F32() {
  const auto bits = static_cast<uint32_t>(Value(4, false));
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double ByteReader::F64() {
  const uint64_t bits = Value(8, false);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool ByteReader::F32s(float* out, int64_t count) {
  static_assert(sizeof(float) == sizeof(uint32_t));
  auto* words = reinterpret_cast<uint32_t*>(out);
  if (!U32s(words, count)) return false;
  // The words are the values' bits; on a little-endian host they already are the values.
  if constexpr (std::endian::native == std::endian::little) return true;
  for (int64_t i = 0; i < count; ++i) {
    float value = 0;
    std::memcpy(&value, &words[i], sizeof value);
    out[i] = value;
  }
  return true;
}

bool ByteReader::I24s(int32_t* out, int64_t count) {
  // Dividing the bytes left avoids overflow in count * 3. A refusal here leaves `out` untouched,
  // unlike one in Bytes.
  if (!ok_ || count < 0 || static_cast<uint64_t>(count) > remaining() / 3) {
    ok_ = false;
    return false;
  }
  auto* bytes = reinterpret_cast<uint8_t*>(out);
  if (!Bytes(bytes, count * 3)) return false;
  // From the last value back: each value's three bytes are read before the wider values after it
  // cover them.
  for (int64_t i = count; i-- > 0;) {
    const uint8_t* at = bytes + 3 * i;
    const uint32_t value = uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16;
    // Moves bit 23 into the sign bit and back: 0xFFFFFF becomes 0xFFFFFF00, then -1.
    out[i] = static_cast<int32_t>(value << 8) >> 8;
  }
  return true;
}

bool ByteReader::Tag(const char (&tag)[5]) {
  char read[4] = {};
  // A mismatch leaves ok() true, which tells a different tag from missing bytes.
  return Bytes(read, 4) && std::memcmp(read, tag, 4) == 0;
}

uint32_t ByteReader::VarLen() {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    const uint8_t byte = U8();
    if (!ok_) return 0;
    // The bytes 81 48 give 1, then 1 << 7 | 0x48, which is 200.
    value = value << 7 | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) return value;
  }
  ok_ = false;
  return 0;
}

bool ByteReader::ZString(std::string* out, size_t maxBytes) {
  // One pass more than maxBytes leaves room for the closing 0: with 3, "abc" and its 0 still fit.
  for (size_t i = 0; i <= maxBytes; ++i) {
    const uint8_t c = U8();
    if (!ok_) return false;
    if (c == 0) return true;
    if (out != nullptr) out->push_back(static_cast<char>(c));
  }
  ok_ = false;
  return false;
}

void ByteReader::FileLine(TCHAR* out, int capacity) {
  melo::files::CollectLineUnits(
      [this](uint16_t* unit) {
        *unit = U16();
        return ok_;
      },
      out, capacity, true);
}
