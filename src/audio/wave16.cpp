// The 16-bit PCM copy of a wave file of another sample width (8, 24 or 32 bits), with its
// 44-byte header. The samples are converted in pieces, so memory does not grow with the file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "audio/wave_format.h"
#include "audio/wave_header.h"
#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace {

// Frames converted per piece.
constexpr uint32_t kPieceFrames = 16384;

// Converts `count` samples read through `read` (one of the byte reader's block reads, called with
// a chunk and its length) with `narrow`. The samples are read a chunk at a time: one check a
// chunk, and no buffer that grows with the count.
template <typename Sample, typename Read, typename Narrow>
void ConvertInChunks(uint32_t count, int16_t* out, Read read, Narrow narrow) {
  constexpr uint32_t kChunk = 1024;
  Sample chunk[kChunk];
  for (uint32_t done = 0; done < count; done += kChunk) {
    const uint32_t n = std::min(kChunk, count - done);
    read(chunk, n);
    for (uint32_t i = 0; i < n; ++i) out[done + i] = narrow(chunk[i]);
  }
}

enum class SampleKind { kUnsigned8, kInt24, kInt32, kFloat32, kNone };

SampleKind KindOf(const TLWaveReader* reader) {
  const TLWaveFormat& format = *reader->format;
  if (format.channels == 0 ||
      format.blockAlign != static_cast<uint32_t>(format.channels) * (format.bitsPerSample / 8u) ||
      format.bitsPerSample % 8 != 0) {
    return SampleKind::kNone;
  }
  const uint16_t tag = TLEffectiveWaveTag(reader);
  if (tag == kTLWaveTagFloat) {
    return format.bitsPerSample == 32 ? SampleKind::kFloat32 : SampleKind::kNone;
  }
  if (tag != kTLWaveTagPcm) return SampleKind::kNone;
  switch (format.bitsPerSample) {
    case 8:
      return SampleKind::kUnsigned8;
    case 24:
      return SampleKind::kInt24;
    case 32:
      return SampleKind::kInt32;
    default:
      return SampleKind::kNone;
  }
}

void Convert(SampleKind kind, const uint8_t* in, int16_t* out, uint32_t count) {
  switch (kind) {
    case SampleKind::kUnsigned8:
      TLSamples8To16(in, out, count);
      break;
    case SampleKind::kInt24:
      TLSamples24To16(in, out, count);
      break;
    case SampleKind::kInt32:
      TLSamples32To16(in, out, count);
      break;
    case SampleKind::kFloat32:
      TLFloatSamplesTo16(in, out, count);
      break;
    case SampleKind::kNone:
      break;
  }
}

// Writes the copy into an open file: header, then the frames. False on a short read or write.
bool WriteCopy(TLWaveReader* reader, FILE* out, SampleKind kind, uint32_t frames) {
  const TLWaveFormat& format = *reader->format;
  const uint32_t channels = format.channels;
  const uint64_t dataBytes = static_cast<uint64_t>(frames) * channels * 2;
  if (dataBytes > 0xFFFFFFFFu) return false;
  uint8_t body[sizeof(TLWaveFormat)];
  TLPackWaveFormat(TLPcm16WaveFormat(channels, format.sampleRate), body);
  // The plain 16-byte PCM "fmt " body: the 44-byte header.
  const std::vector<uint8_t> header = TLWaveHeaderBytes(body, 16, nullptr, static_cast<uint32_t>(dataBytes));
  if (header.empty() || File_WriteBytes(out, header.data(), static_cast<int32_t>(header.size())) != nullptr) {
    return false;
  }

  if (Mmio_Flush(reader->file, 0) != kMmioOk ||
      Mmio_Seek(reader->file, reader->dataOffset, kMmioSeekSet) != reader->dataOffset) {
    return false;
  }
  const uint32_t blockAlign = format.blockAlign;
  // Pieces no longer than the frames there are: a header claiming thousands of channels must not
  // size the buffers beyond the file.
  const uint32_t pieceFrames = std::min(frames, kPieceFrames);
  std::vector<uint8_t> in(static_cast<size_t>(pieceFrames) * blockAlign);
  std::vector<int16_t> converted(static_cast<size_t>(pieceFrames) * channels);
  uint32_t left = frames;
  while (left > 0) {
    const uint32_t piece = std::min(left, pieceFrames);
    const int64_t bytes = static_cast<int64_t>(piece) * blockAlign;
    // Only bytes really read are converted; the frame count was bounded by the file's length.
    if (Mmio_Read(reader->file, in.data(), bytes) != bytes) return false;
    Convert(kind, in.data(), converted.data(), piece * channels);
    if (File_WriteBytes(out, converted.data(), static_cast<int32_t>(piece * channels * 2)) != nullptr) {
      return false;
    }
    left -= piece;
  }
  return true;
}

}  // namespace

void TLSamples8To16(const uint8_t* in, int16_t* out, uint32_t count) {
  ByteReader samples(in, count);
  // Unsigned with 128 as silence: the offset removed, the 8 bits become the high byte.
  ConvertInChunks<uint8_t>(
      count, out, [&](uint8_t* chunk, uint32_t n) { samples.Bytes(chunk, n); },
      [](uint8_t sample) { return static_cast<int16_t>((sample - 128) * 256); });
}

void TLSamples24To16(const uint8_t* in, int16_t* out, uint32_t count) {
  ByteReader samples(in, size_t{count} * 3);
  ConvertInChunks<int32_t>(
      count, out, [&](int32_t* chunk, uint32_t n) { samples.I24s(chunk, n); },
      [](int32_t sample) { return static_cast<int16_t>(sample >> 8); });
}

void TLSamples32To16(const uint8_t* in, int16_t* out, uint32_t count) {
  ByteReader samples(in, size_t{count} * 4);
  ConvertInChunks<uint32_t>(
      count, out, [&](uint32_t* chunk, uint32_t n) { samples.U32s(chunk, n); },
      [](uint32_t sample) { return static_cast<int16_t>(static_cast<int32_t>(sample) >> 16); });
}

void TLFloatSamplesTo16(const uint8_t* in, int16_t* out, uint32_t count) {
  ByteReader samples(in, size_t{count} * 4);
  ConvertInChunks<float>(
      count, out, [&](float* chunk, uint32_t n) { samples.F32s(chunk, n); },
      [](float sample) {
        // Out-of-range samples are clipped to the 16-bit range; NaN becomes silence.
        double scaled = std::isnan(sample) ? 0.0 : std::round(static_cast<double>(sample) * 32767.0);
        if (scaled > 32767.0) scaled = 32767.0;
        if (scaled < -32768.0) scaled = -32768.0;
        return static_cast<int16_t>(scaled);
      });
}

int TLWriteWave16(TLWaveReader* reader, const TCHAR* path) {
  if (reader == nullptr || reader->file == nullptr || reader->format == nullptr || path == nullptr) {
    return -1;
  }
  const SampleKind kind = KindOf(reader);
  if (kind == SampleKind::kNone) return -1;

  // Never more frames than the file holds after the data offset, whatever "fact" or the data
  // size claim.
  const int64_t fileBytes = Mmio_Seek(reader->file, 0, kMmioSeekEnd);
  if (fileBytes < 0) return -1;
  const int64_t available = std::max<int64_t>(0, fileBytes - reader->dataOffset);
  const uint32_t framesInFile =
      static_cast<uint32_t>(std::min<int64_t>(available / reader->format->blockAlign, 0xFFFFFFFFll));
  const uint32_t frames = std::min(TLWaveReadableFrames(reader), framesInFile);

  std::u16string temporary;
  FILE* out = File_OpenReplacement(path, &temporary, false, 65536);
  if (out == nullptr) return -1;
  const bool written = WriteCopy(reader, out, kind, frames);
  return File_CommitReplacement(out, temporary, path, written) ? 0 : -1;
}
