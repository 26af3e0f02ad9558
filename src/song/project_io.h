// The checked byte reader and writer that the project file and the note analysis record go
// through (not part of the song's interface: project_file.h is).
//
// Reader: the file front end of the checked byte reader (platform/files/byte_reader.h), read
// little-endian; a read past the end fails the reader for good (sticky `failed`) and yields 0.
// Counts read from the file are tested with `CanHold` before anything is allocated with them.
// The reader also keeps the open's budget of analysis values, so that a small file cannot make
// the song allocate gigabytes (see `TakeValueBudget`).
//
// Writer: every value goes through `File_WriteBytes`, whose result is checked; the first failure
// makes the writer fail for good and later writes do nothing. A test seam can fail the writer
// after a given number of bytes.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/drawing/rgb_colour.h"
#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/text/tchar.h"

namespace melo::song {

class ProjectReader : public ByteReader {
 public:
  // `stream` positioned at the first byte to read; the bytes left are the file's size minus the
  // position. A stream whose size cannot be had reads as empty.
  explicit ProjectReader(FILE* stream);

  bool failed() const { return !ok(); }

  // True when `count` items of at least `unitBytes` bytes each can still be in the file
  // (count >= 0); otherwise the reader fails and false is returned.
  bool CanHold(int64_t count, int64_t unitBytes);
  // A colour of 4 bytes (red, green, blue, unused), each component byte * 256.
  RGBColor Colour();
  // Copies `count` bytes into `dest` (an open file) in 1 MiB chunks. False (failed) when they are
  // not in the file or cannot be written.
  bool CopyTo(FILE* dest, int64_t count);
  // A UTF-16 line ended by the units 13 and 10 (or a 0 unit, or the end of the data), keeping at
  // most capacity - 1 units; the rest of a longer line is consumed.
  void LineW(TCHAR* out, int capacity);
  // An 8-bit string ended by a 0 byte, at most `maxBytes` bytes with the 0; false (failed) when
  // no 0 comes within them.
  bool StringZ(char* out, int maxBytes);

  // Analysis values (frames x components) the rest of this open may still allocate; taking more
  // than is left fails the reader.
  bool TakeValueBudget(uint64_t values);

 private:
  uint64_t valueBudget_;
};

class ProjectWriter {
 public:
  explicit ProjectWriter(FILE* stream) : stream_(stream) {}
  ~ProjectWriter() { Flush(); }
  ProjectWriter(const ProjectWriter&) = delete;
  ProjectWriter& operator=(const ProjectWriter&) = delete;
  // True once any write failed (staged bytes count only after Flush).
  bool failed() const { return failed_; }
  // Hands the staged bytes to the file library; the writer's result after it is final.
  bool Flush();

  void Bytes(const void* data, int64_t count);
  void U8(uint32_t value) {
    const uint8_t b = static_cast<uint8_t>(value);
    Bytes(&b, 1);
  }
  void U16(uint32_t value);
  void I16(int32_t value) { U16(static_cast<uint32_t>(value)); }
  void U32(uint32_t value);
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void F32(float value);
  void F64(double value);
  void Zeros(int64_t count);
  // The text's units, then 13 and 10.
  void LineW(const TCHAR* text);

 private:
  void Put(const uint8_t* data, int64_t count);

  FILE* stream_;
  bool failed_ = false;
  // Values are staged here and written in blocks: one file-library call per field would take
  // the buffer table's lock millions of times for a large song.
  uint8_t stage_[8192];
  int64_t staged_ = 0;
};

// Test seam: every project writer fails once the bytes written by all writers since this call
// reach `bytes` (-1 = never).
void SetProjectWriteFailAfter(int64_t bytes);

}  // namespace melo::song
