// Walks the RIFF chunk tree of arbitrary bytes through the multimedia file interface, buffered
// (with a buffer size taken from the input) and unbuffered, reading a little of every chunk.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "common/run_folder.h"
#include "platform/media/mmio.h"
#include "platform/text/text.h"

namespace {

// Visits the chunks at one level and calls itself for the contents of RIFF and LIST chunks. The
// bound is tested only where a chunk starts, so a chunk whose size runs past its parent is still
// read. At most 256 chunks a level and five levels (depth 0 to 4) keep hostile nesting finite.
void Walk(CMmFile* file, int64_t end, int depth) {
  for (int steps = 0; steps < 256; ++steps) {
    const int64_t position = Mmio_Seek(file, 0, kMmioSeekCur);
    if (position < 0 || position >= end) {
      return;
    }
    MmioChunkInfo chunk;
    if (Mmio_Descend(file, &chunk, nullptr, 0) != kMmioOk) {
      return;
    }
    uint8_t head[64];
    // A chunk of 10 bytes asks for 10, one of 1000 for 64, so the read fits the array. Fewer bytes
    // may come back, since a header can claim more than the file holds.
    const int64_t wanted = chunk.size < sizeof head ? chunk.size : sizeof head;
    const int64_t got = Mmio_Read(file, head, wanted);
    if (got < 0 || got > wanted) {
      __builtin_trap();
    }
    if ((chunk.id == kMmioFourCCRiff || chunk.id == kMmioFourCCList) && depth < 4) {
      // The read above moved the position. Subchunks begin after the four-byte form type: with
      // data at offset 8, the first header is at 12.
      Mmio_Seek(file, static_cast<int64_t>(chunk.dataOffset) + 4, kMmioSeekSet);
      Walk(file, static_cast<int64_t>(chunk.dataOffset) + chunk.size, depth + 1);
    }
    if (Mmio_Ascend(file, &chunk, 0) != kMmioOk) {
      return;
    }
    // Ascending always moves past the chunk: the walk cannot stand still.
    if (Mmio_Seek(file, 0, kMmioSeekCur) <= position) {
      __builtin_trap();
    }
  }
}

void Examine(const std::u16string& path, uint32_t flags, int64_t bufferBytes) {
  MmioInfo info;
  info.bufferSize = bufferBytes;
  CMmFile* file = Mmio_Open(path.c_str(), &info, flags);
  if (file == nullptr) {
    return;
  }
  // The top level has no parent to bound it, so a failed descend or ascend, or the step limit,
  // ends it.
  Walk(file, INT64_MAX, 0);
  // The searches the wave reader makes.
  Mmio_Seek(file, 0, kMmioSeekSet);
  MmioChunkInfo riff;
  riff.formType = Mmio_FourCC('W', 'A', 'V', 'E');
  if (Mmio_Descend(file, &riff, nullptr, kMmioFindRiff) == kMmioOk) {
    for (const uint32_t id : {Mmio_FourCC('f', 'm', 't', ' '), Mmio_FourCC('d', 'a', 't', 'a')}) {
      // Each search restarts at the first subchunk of a RIFF at the file's start, so "data" is
      // found even when it precedes "fmt ".
      Mmio_Seek(file, 12, kMmioSeekSet);
      MmioChunkInfo chunk;
      chunk.id = id;
      if (Mmio_Descend(file, &chunk, &riff, kMmioFindChunk) == kMmioOk) {
        uint8_t bytes[16];
        Mmio_Read(file, bytes, sizeof bytes);
        Mmio_Ascend(file, &chunk, 0);
      }
    }
  }
  Mmio_Seek(file, 3, kMmioSeekEnd);
  Mmio_Close(file, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = (melo_test::RunFolder("melo-fuzz-mmio") / "input.riff").string();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    return 0;
  }
  if (size > 0) {
    std::fwrite(data, 1, size, out);
  }
  std::fclose(out);
  const std::u16string widePath = Str_Utf8ToUtf16(path);
  // Gives 1 to 64 bytes: a first byte of 82 gives 82 % 64 + 1 = 19. Sizes below eight make a chunk
  // header span several buffer fills.
  const int64_t bufferBytes = size > 0 ? 1 + data[0] % 64 : 0;
  Examine(widePath, kMmioAllocBuffer, bufferBytes);
  Examine(widePath, kMmioAllocBuffer, 0);
  Examine(widePath, kMmioRead, 0);
  std::remove(path.c_str());
  return 0;
}
