// The writer of working wave files: a RIFF "WAVE" with "fmt ", "fact" and an empty "data"
// chunk (60 bytes for a PCM format), whose sizes the mmio chunk operations fix on closing.
#include <cstring>

#include "audio/wave_format.h"
#include "audio/wave_header.h"

namespace {

constexpr uint32_t kFourCCWave = Mmio_FourCC('W', 'A', 'V', 'E');
constexpr uint32_t kFourCCFact = Mmio_FourCC('f', 'a', 'c', 't');
constexpr uint32_t kFourCCData = Mmio_FourCC('d', 'a', 't', 'a');

bool WriteU32(CMmFile* file, uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return Mmio_Write(file, bytes, 4) == 4;
}

// Writes the header at the start of the new file. False at the first failing step.
bool WriteHeader(TLWaveWriter* writer, const TLWaveFormat* format) {
  // Bytes of the block beyond its 20 fixed ones belong to the caller's longer block.
  const uint32_t formatBytes = format->formatTag == kTLWaveTagPcm
                                   ? static_cast<uint32_t>(sizeof(TLWaveFormat))
                                   : static_cast<uint32_t>(sizeof(TLWaveFormat)) + format->extraSize;
  const uint32_t factPlaceholder = 0xFFFFFFFFu;
  const std::vector<uint8_t> header = TLWaveHeaderBytes(format, formatBytes, &factPlaceholder, 0);
  const auto headerBytes = static_cast<int64_t>(header.size());
  if (header.empty() || Mmio_Write(writer->file, header.data(), headerBytes) != headerBytes) return false;
  // The RIFF and "data" chunks stay open, as Mmio_CreateChunk leaves them: closing writes the
  // sizes the samples give them.
  writer->riffChunk = MmioChunkInfo{};
  writer->riffChunk.id = kMmioFourCCRiff;
  writer->riffChunk.formType = kFourCCWave;
  writer->riffChunk.dataOffset = 8;
  writer->riffChunk.size = static_cast<uint32_t>(headerBytes - 8);
  writer->riffChunk.flags = kMmioChunkDirty;
  writer->subChunk = MmioChunkInfo{};
  writer->subChunk.id = kFourCCData;
  writer->subChunk.dataOffset = static_cast<uint32_t>(headerBytes);
  writer->subChunk.flags = kMmioChunkDirty;
  Mmio_GetInfo(writer->file, &writer->bufferInfo, 0);
  return true;
}

}  // namespace

void TLWaveWriterInit(TLWaveWriter* writer) {
  if (writer == nullptr) return;
  std::memset(static_cast<void*>(writer), 0, sizeof(*writer));
}

void TLWaveWriterOpen(TLWaveWriter* writer, const TCHAR* path, const TLWaveFormat* format, int32_t mode) {
  if (writer == nullptr || format == nullptr || mode != kTLWaveWriterModeWrite) return;
  TLWaveWriterDestroy(writer);
  writer->mode = mode;
  writer->file = Mmio_Open(path, nullptr, kMmioCreate | kMmioReadWrite | kMmioAllocBuffer);
  if (writer->file == nullptr) return;
  // A short write ends the header silently; closing then finds no "data" chunk to finish.
  WriteHeader(writer, format);
}

void TLWaveWriterClose(TLWaveWriter* writer) {
  if (writer == nullptr || writer->file == nullptr) return;
  CMmFile* file = writer->file;
  writer->bufferInfo.flags |= kMmioDirty;
  if (Mmio_SetInfo(file, &writer->bufferInfo, 0) != kMmioOk) return;
  if (Mmio_Ascend(file, &writer->subChunk, 0) != kMmioOk) return;
  if (Mmio_Ascend(file, &writer->riffChunk, 0) != kMmioOk) return;
  if (Mmio_Flush(file, 0) != kMmioOk) return;
  if (Mmio_Seek(file, 0, kMmioSeekSet) != 0) return;
  MmioChunkInfo riff{};
  riff.formType = kFourCCWave;
  if (Mmio_Descend(file, &riff, nullptr, kMmioFindRiff) != kMmioOk) return;
  MmioChunkInfo fact{};
  fact.id = kFourCCFact;
  if (Mmio_Descend(file, &fact, &riff, kMmioFindChunk) != kMmioOk) return;
  if (!WriteU32(file, 0)) return;
  if (Mmio_Ascend(file, &fact, 0) != kMmioOk) return;
  if (Mmio_Ascend(file, &riff, 0) != kMmioOk) return;
  writer->file = nullptr;
  // A close whose buffered bytes cannot be written leaves nothing to retry: the handle is gone.
  Mmio_Close(file, 0);
}

void TLWaveWriterDestroy(TLWaveWriter* writer) {
  if (writer == nullptr) return;
  if (writer->file != nullptr) Mmio_Close(writer->file, 0);
  TLWaveWriterInit(writer);
}
