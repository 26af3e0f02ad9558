// Fuzz target for the UTF-16 line and string readers of the file library (and the 8-bit string
// reader) over arbitrary bytes, buffered with small buffers, so that refills fall inside units and
// CR/LF pairs, and unbuffered.
//
// Input: byte 0 picks the buffer size (0 = unbuffered, else 1..31 bytes), byte 1 the caller's
// capacity in units (0..63), byte 2 the reader; the rest is the file. Each output is a heap block
// of exactly the capacity, so a write past it is caught by AddressSanitizer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/files/files.h"

namespace {

// A block of exactly `capacity` units (null for 0), filled with a non-zero pattern.
template <typename Unit>
std::unique_ptr<Unit[]> Block(int capacity) {
  if (capacity == 0) {
    return nullptr;
  }
  std::unique_ptr<Unit[]> block(new Unit[static_cast<size_t>(capacity)]);
  for (int i = 0; i < capacity; ++i) {
    block[static_cast<size_t>(i)] = static_cast<Unit>(0x7f);
  }
  return block;
}

// Every output must be terminated inside its capacity.
template <typename Unit>
void CheckTerminated(const Unit* out, int capacity) {
  for (int i = 0; i < capacity; ++i) {
    if (out[i] == 0) {
      return;
    }
  }
  if (capacity > 0) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) {
    return 0;
  }
  const uint32_t bufferBytes = data[0] % 32;
  const int capacity = data[1] % 64;
  const int reader = data[2] % 3;
  // fmemopen needs a non-empty block: an empty file is given as a lone 0 byte (a valid input too).
  const size_t fileBytes = size > 3 ? size - 3 : 1;
  std::unique_ptr<uint8_t[]> file(new uint8_t[fileBytes]());
  std::copy(data + 3, data + size, file.get());
  FILE* stream = fmemopen(file.get(), fileBytes, "rb");
  if (stream == nullptr) {
    return 0;
  }
  if (bufferBytes != 0) {
    File_AttachBuffer(stream, bufferBytes, kFileReasonRead);
  }
  // Every call consumes at least one byte once the capacity allows a unit, so this bound is
  // only reached with capacities that store nothing.
  const size_t maxCalls = fileBytes + 4;
  for (size_t call = 0; call < maxCalls && !File_AtEof(stream); ++call) {
    if (reader == 2) {
      const std::unique_ptr<char[]> out = Block<char>(capacity);
      File_ReadStringZ(stream, out.get(), capacity);
      CheckTerminated(out.get(), capacity);
      continue;
    }
    const std::unique_ptr<TCHAR[]> out = Block<TCHAR>(capacity);
    if (reader == 0) {
      File_ReadLineW(stream, out.get(), capacity);
    } else {
      File_ReadStringW(stream, out.get(), capacity);
    }
    CheckTerminated(out.get(), capacity);
  }
  File_Close(stream);
  return 0;
}
