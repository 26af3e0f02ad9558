// The one checked reader of outside bytes: a cursor over a block in memory or over the rest of an
// open file, with typed reads in either byte order.
//
// Every read is checked against the bytes left. A read that does not fit reads nothing, gives 0
// (its output bytes are zeroed), and fails the reader; the failure is sticky, so every later read
// fails and gives 0 too. A reader of a format therefore reads a group of fields and tests ok()
// once, at the point where the format lets it give up.
//
// Plain names read little-endian (the order of most of our formats); names ending in BE read
// big-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text/tchar.h"

class ByteReader {
 public:
  // Memory front end: the `length` bytes at `bytes` (not owned; they outlive the reader).
  ByteReader(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(length) {}
  // File front end: the bytes of `stream` (a file library stream, not owned) from its position to
  // its end. A stream whose size or position cannot be had reads as empty.
  explicit ByteReader(FILE* stream);
  // File front end over the next `length` bytes of `stream` (a size known otherwise, such as one
  // of 2 GiB or more). Seek works within the first 2 GiB of the stream.
  ByteReader(FILE* stream, size_t length) : stream_(stream), length_(length) {}

  bool ok() const { return ok_; }
  // Fails the reader from outside (a field the format refuses); every later read fails.
  void Fail() { ok_ = false; }
  // Bytes read or skipped since the start.
  size_t position() const { return position_; }
  // Bytes not yet read.
  size_t remaining() const { return length_ - position_; }

  // Reads `count` bytes into `out` (null: dropped). False (and failed) when `count` is negative
  // or more than is left; `out` then holds zeros.
  bool Bytes(void* out, int64_t count);
  bool Skip(int64_t count) { return Bytes(nullptr, count); }
  // Moves to `position` bytes from the start (the file front end: from the position the stream
  // had when the reader was made). False (failed) past the end.
  bool Seek(size_t position);
  // Memory front end only: points `*out` at the next `count` bytes and steps over them. False
  // (failed, `*out` null) when they are not there or the reader reads a file.
  bool Take(size_t count, const uint8_t** out);

  // An unsigned value of `byteCount` bytes (0 to 4), little- or big-endian.
  uint32_t Unsigned(size_t byteCount);
  uint32_t UnsignedBE(size_t byteCount);

  uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
  uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
  uint16_t U16BE() { return static_cast<uint16_t>(UnsignedBE(2)); }
  int16_t I16() { return static_cast<int16_t>(U16()); }
  uint32_t U24() { return Unsigned(3); }
  uint32_t U24BE() { return UnsignedBE(3); }
  uint32_t U32() { return Unsigned(4); }
  uint32_t U32BE() { return UnsignedBE(4); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // IEEE single and double bits, low byte first.
  float F32();
  double F64();
  // `count` little-endian values into `out`, read in one block and converted in place. False
  // (failed) when they are not all there.
  bool U16s(uint16_t* out, int64_t count) { return Words(out, count); }
  bool U32s(uint32_t* out, int64_t count) { return Words(out, count); }
  bool F32s(float* out, int64_t count);
  // `count` two's-complement 24-bit values (PCM samples), sign-extended, in the same way.
  bool I24s(int32_t* out, int64_t count);
  // True when the next bytes are the four characters of `tag` (a RIFF or MIDI chunk name); the
  // bytes are read either way.
  bool Tag(const char (&tag)[5]);
  // A MIDI variable-length quantity: 7 bits a byte, high bits first, at most 4 bytes (0 to
  // 0x0FFFFFFF). Fails when a fourth byte still has its continuation bit.
  uint32_t VarLen();
  // A string ended by a 0 byte, at most `maxBytes` bytes before the 0 (kept in `out` when not
  // null, without the 0). False (failed) when no 0 comes within them.
  bool ZString(std::string* out, size_t maxBytes);
  // A line of 16-bit units as File_WriteLineW writes it, read as File_ReadLineW reads a file
  // without a buffer: CR LF or a 0 unit ends it, CR 0xDFFF is a CR of the text, a CR before any
  // other unit ends it with that unit consumed. At most capacity - 1 units are kept in `out` (0
  // ended; capacity 0 keeps nothing), the rest of a longer line is dropped. A line that the end of
  // the bytes cuts fails the reader.
  void FileLine(TCHAR* out, int capacity);

 private:
  // An unsigned value of `byteCount` bytes (at most 8); more fails.
  uint64_t Value(size_t byteCount, bool bigEndian);
  template <typename Word>
  bool Words(Word* out, int64_t count) {
    if (!ok_ || count < 0 || static_cast<uint64_t>(count) > remaining() / sizeof(Word)) {
      ok_ = false;
      return false;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (!Bytes(bytes, count * static_cast<int64_t>(sizeof(Word)))) return false;
    // On a little-endian host the bytes read already are the values.
    if constexpr (std::endian::native == std::endian::little) return true;
    for (int64_t i = 0; i < count; ++i) {
      const uint8_t* at = bytes + sizeof(Word) * i;
      Word value = 0;
      for (size_t k = 0; k < sizeof(Word); ++k) value = static_cast<Word>(value | Word{at[k]} << (8 * k));
      out[i] = value;
    }
    return true;
  }

  const uint8_t* bytes_ = nullptr;
  FILE* stream_ = nullptr;
  size_t length_ = 0;
  size_t position_ = 0;
  bool ok_ = true;
};
