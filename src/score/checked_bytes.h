// The one checked byte reader of the score's file formats: little-endian values (and big-endian
// 16-bit ones) read from a block in memory. A read past the end fails, reads as 0 and clears `ok`,
// and every later read fails too, so a reader checks `ok` once after a group of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class CheckedBytes {
 public:
  CheckedBytes(const uint8_t* bytes, size_t length) : p_(bytes), n_(length) {}

  bool ok = true;

  size_t Left() const { return n_ - at_; }

  // Hands out the next `count` bytes.
  bool Take(size_t count, const uint8_t** out) {
    if (!ok || count > Left()) {
      ok = false;
      return false;
    }
    *out = p_ + at_;
    at_ += count;
    return true;
  }
  bool Skip(size_t count) {
    const uint8_t* at = nullptr;
    return Take(count, &at);
  }
  // An unsigned little-endian value of `count` bytes (at most 4).
  uint32_t Unsigned(size_t count) {
    const uint8_t* at = nullptr;
    if (!Take(count, &at)) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return v;
  }
  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  int16_t I16() { return static_cast<int16_t>(Unsigned(2)); }
  uint32_t U24() { return Unsigned(3); }
  int32_t I32() { return static_cast<int32_t>(Unsigned(4)); }
  uint16_t U16BE() {
    const uint32_t v = Unsigned(2);
    return static_cast<uint16_t>((v >> 8) | ((v & 0xFF) << 8));
  }
  float F32() {
    const uint32_t bits = Unsigned(4);
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  double F64() {
    const uint64_t low = Unsigned(4);
    const uint64_t high = Unsigned(4);
    const uint64_t bits = low | (high << 32);
    double d = 0;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  // A zero-terminated byte string of at most `maxBytes` bytes before the zero (kept in `out`
  // when given).
  bool ZString(std::string* out, size_t maxBytes) {
    for (size_t i = 0; i <= maxBytes; ++i) {
      const uint8_t c = U8();
      if (!ok) return false;
      if (c == 0) return true;
      if (out != nullptr) out->push_back(static_cast<char>(c));
    }
    ok = false;
    return false;
  }

 private:
  const uint8_t* p_;
  size_t n_;
  size_t at_ = 0;
};
