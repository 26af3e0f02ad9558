// Standard MIDI File bytes for tests, written byte by byte so that each fixture shows exactly
// what it holds (running status, system-exclusive events, odd meta events, bad lengths).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace smf_test {

// The events of one track chunk, as raw bytes.
class Events {
 public:
  // A delta time as a variable-length quantity.
  Events& Delta(uint32_t value) {
    uint8_t groups[5];
    int count = 0;
    do {
      groups[count++] = static_cast<uint8_t>(value & 0x7F);
      value >>= 7;
    } while (value != 0);
    while (count > 1) bytes_.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
    bytes_.push_back(groups[0]);
    return *this;
  }
  Events& Raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
  }
  // Delta then the bytes of one event.
  Events& At(uint32_t delta, std::initializer_list<uint8_t> bytes) { return Delta(delta).Raw(bytes); }
  Events& On(uint32_t delta, uint8_t key, uint8_t velocity, uint8_t channel = 0) {
    return At(delta, {static_cast<uint8_t>(0x90 | channel), key, velocity});
  }
  Events& Off(uint32_t delta, uint8_t key, uint8_t channel = 0) {
    return At(delta, {static_cast<uint8_t>(0x80 | channel), key, 0});
  }
  // Set Tempo in microseconds per quarter note.
  Events& Tempo(uint32_t delta, uint32_t microseconds) {
    return At(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(microseconds >> 16),
                      static_cast<uint8_t>(microseconds >> 8), static_cast<uint8_t>(microseconds)});
  }
  Events& TimeSignature(uint32_t delta, uint8_t numerator, uint8_t denominatorPower) {
    return At(delta, {0xFF, 0x58, 0x04, numerator, denominatorPower, 24, 8});
  }
  Events& End(uint32_t delta = 0) { return At(delta, {0xFF, 0x2F, 0x00}); }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// A whole file: header then chunks.
class File {
 public:
  File(uint16_t format, uint16_t trackCount, uint16_t division = 480) {
    bytes_.reserve(64);
    Id("MThd").U32(6).U16(format).U16(trackCount).U16(division);
  }
  File& Track(const Events& events) { return Chunk("MTrk", events.Bytes()); }
  File& Chunk(const char* id, const std::vector<uint8_t>& body, int64_t claimedLength = -1) {
    Id(id).U32(claimedLength < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(claimedLength));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  File& Id(const char* id) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(id[i]));
    return *this;
  }
  File& U16(uint32_t v) {
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  File& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  std::vector<uint8_t> bytes_;
};

}  // namespace smf_test
