// The one RIFF WAVE reader: walks the sub-chunks of the first RIFF "WAVE" chunk through the
// checked mmio layer, keeps the first "fmt ", "fact" and "data" it meets.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/wave_format.h"
#include "platform/files/byte_reader.h"

namespace {

constexpr uint32_t kFourCCWave = Mmio_FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFmt = Mmio_FourCC('f', 'm', 't', ' ');
constexpr uint32_t kFourCCFact = Mmio_FourCC('f', 'a', 'c', 't');
constexpr uint32_t kFourCCData = Mmio_FourCC('d', 'a', 't', 'a');
// A "fmt " chunk larger than this is not a format block; refusing it keeps a claimed size from
// deciding how much is allocated.
constexpr uint32_t kLargestFormatBytes = 4096;
// Offset, in an extensible format block, of the sub-format GUID's first two bytes.
constexpr uint32_t kSubFormatOffset = 24;

int Fail(TLWaveReader* reader, int code) {
  TLCloseWaveReader(reader);
  return code;
}

// Reads a "fmt " chunk of `size` bytes into `format`, a block of `blockBytes` (at least the fixed
// fields; a shorter chunk leaves the fields it lacks 0): the fixed fields by value through the
// checked reader, the extension bytes after them as they are. False on a short read.
bool ReadFormatBlock(CMmFile* file, uint32_t size, TLWaveFormat* format, uint32_t blockBytes) {
  std::vector<uint8_t> raw(blockBytes, 0);
  if (Mmio_Read(file, raw.data(), size) != static_cast<int64_t>(size)) return false;
  ByteReader block(raw.data(), raw.size());
  format->formatTag = block.U16();
  format->channels = block.U16();
  format->sampleRate = block.U32();
  format->bytesPerSecond = block.U32();
  format->blockAlign = block.U16();
  format->bitsPerSample = block.U16();
  format->extraSize = block.U16();
  block.Bytes(format->reserved, sizeof format->reserved);
  return block.Bytes(reinterpret_cast<uint8_t*>(format) + sizeof(TLWaveFormat),
                     static_cast<int64_t>(block.remaining()));
}

}  // namespace

int TLCloseWaveReader(TLWaveReader* reader) {
  if (reader == nullptr) return kTLWaveNoReader;
  if (reader->file != nullptr) {
    Mmio_Close(reader->file, 0);
    reader->file = nullptr;
  }
  std::free(reader->format);
  reader->format = nullptr;
  reader->formatBytes = 0;
  return 0;
}

int TLOpenWaveReader(TLWaveReader* reader, const TCHAR* path) {
  if (reader == nullptr) return kTLWaveNoReader;
  std::memset(reader, 0, sizeof(*reader));

  reader->file = Mmio_Open(path, nullptr, kMmioRead | kMmioAllocBuffer);
  if (reader->file == nullptr) return Fail(reader, kTLWaveCannotOpen);

  MmioChunkInfo riff{};
  riff.formType = kFourCCWave;
  if (Mmio_Descend(reader->file, &riff, nullptr, kMmioFindRiff) != kMmioOk) {
    return Fail(reader, kTLWaveCannotOpen);
  }
  reader->sampleCount = kTLWaveUnknown;
  reader->dataSizePosition = kTLWaveUnknown;
  reader->factPosition = kTLWaveUnknown;

  const uint64_t riffEnd = static_cast<uint64_t>(riff.dataOffset) + riff.size;
  bool haveData = false;
  for (;;) {
    MmioChunkInfo chunk{};
    if (Mmio_Descend(reader->file, &chunk, &riff, 0) != kMmioOk) break;
    const uint64_t chunkEnd = static_cast<uint64_t>(chunk.dataOffset) + chunk.size;
    if (chunkEnd > riffEnd) {
      if (reader->format != nullptr && haveData) break;
      return Fail(reader, kTLWaveChunkOverrun);
    }
    if (chunk.id == kFourCCFact) {
      if (reader->sampleCount == kTLWaveUnknown) {
        uint8_t count[4] = {};
        // A "fact" shorter than its count is not a count.
        if (chunk.size >= 4 && Mmio_Read(reader->file, count, 4) == 4) {
          reader->factPosition = chunk.dataOffset;
          reader->sampleCount = ByteReader(count, sizeof(count)).U32();
        }
      }
    } else if (chunk.id == kFourCCData) {
      if (!haveData) {
        haveData = true;
        reader->dataOffset = chunk.dataOffset;
        reader->dataSize = chunk.size;
        reader->dataSizePosition = chunk.dataOffset - 4;
      }
    } else if (chunk.id == kFourCCFmt) {
      if (reader->format == nullptr) {
        if (chunk.size > kLargestFormatBytes) return Fail(reader, kTLWaveCannotOpen);
        const uint32_t bytes = std::max<uint32_t>(chunk.size, sizeof(TLWaveFormat));
        reader->format = static_cast<TLWaveFormat*>(std::calloc(1, bytes));
        if (reader->format == nullptr) return Fail(reader, kTLWaveNoMemory);
        reader->formatBytes = bytes;
        if (!ReadFormatBlock(reader->file, chunk.size, reader->format, bytes))
          return Fail(reader, kTLWaveCannotOpen);
      }
    }
    if (Mmio_Ascend(reader->file, &chunk, 0) != kMmioOk) break;
  }

  if (reader->format == nullptr) return Fail(reader, kTLWaveNoFormat);
  if (!haveData) {
    reader->dataOffset = 0;
    reader->dataSize = 0;
  }
  if (reader->sampleCount != kTLWaveUnknown) return kTLWaveOk;
  // Without a "fact" count only plain PCM and float can be counted, with or without samples.
  const uint16_t tag = reader->format->formatTag;
  if (tag != kTLWaveTagPcm && tag != kTLWaveTagFloat) return Fail(reader, kTLWaveUnsupported);
  if (!haveData) {
    reader->sampleCount = 0;
    return kTLWaveOk;
  }
  if (reader->format->blockAlign == 0) return Fail(reader, kTLWaveUnsupported);
  reader->sampleCount = reader->dataSize / reader->format->blockAlign;
  return kTLWaveOk;
}

uint16_t TLEffectiveWaveTag(const TLWaveReader* reader) {
  if (reader == nullptr || reader->format == nullptr) return 0;
  const uint16_t tag = reader->format->formatTag;
  if (tag != kTLWaveTagExtensible || reader->format->extraSize < 22) return tag;
  ByteReader block(reinterpret_cast<const uint8_t*>(reader->format), reader->formatBytes);
  block.Skip(kSubFormatOffset);
  const uint16_t subFormat = block.U16();
  return block.ok() ? subFormat : tag;
}

uint32_t TLWaveReadableFrames(const TLWaveReader* reader) {
  if (reader == nullptr || reader->format == nullptr || reader->format->blockAlign == 0) return 0;
  const uint32_t blockAlign = reader->format->blockAlign;
  uint32_t frames = std::min(reader->sampleCount, reader->dataSize / blockAlign);
  // A truncated file claims more data than it holds: never count frames past its end, so no
  // reader analyses or copies silence that is not there.
  if (reader->file != nullptr) {
    const int64_t position = Mmio_Seek(reader->file, 0, kMmioSeekCur);
    const int64_t fileBytes = Mmio_Seek(reader->file, 0, kMmioSeekEnd);
    if (position >= 0) Mmio_Seek(reader->file, position, kMmioSeekSet);
    if (fileBytes >= 0) {
      const int64_t available = std::max<int64_t>(0, fileBytes - int64_t{reader->dataOffset});
      frames = static_cast<uint32_t>(std::min<int64_t>(frames, available / blockAlign));
    }
  }
  return frames;
}
