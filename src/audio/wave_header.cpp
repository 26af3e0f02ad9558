// RIFF WAVE header bytes: packing of the "fmt " body, the 16-bit PCM format and the header
// with its optional "fact" chunk.
#include "audio/wave_header.h"

#include "audio/wave_format.h"

namespace {

// Builds in memory the bytes that stand before the samples of a wave file. `TLWaveHeaderBytes`
// appends the chunks in file order to one vector, while `TLPackWaveFormat` fills a fixed 20-byte
// body that can be handed to it as the "fmt " content. Both split numbers by shifting, low byte
// first, so the result does not depend on the machine's byte order.
void Append32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void AppendId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value);
  Put16(at + 2, value >> 16);
}

}  // namespace

void TLPackWaveFormat(const TLWaveFormat& format, uint8_t body[sizeof(TLWaveFormat)]) {
  Put16(body, format.formatTag);
  Put16(body + 2, format.channels);
  Put32(body + 4, format.sampleRate);
  Put32(body + 8, format.bytesPerSecond);
  Put16(body + 12, format.blockAlign);
  Put16(body + 14, format.bitsPerSample);
  Put16(body + 16, format.extraSize);
  body[18] = format.reserved[0];
  body[19] = format.reserved[1];
}

TLWaveFormat TLPcm16WaveFormat(uint32_t channels, uint32_t sampleRate) {
  TLWaveFormat format{};
  format.formatTag = kTLWaveTagPcm;
  format.channels = static_cast<uint16_t>(channels);
  format.sampleRate = sampleRate;
  // 44100 Hz with 2 channels gives 176400 bytes per second and a block align of 4.
  format.bytesPerSecond = sampleRate * channels * 2;
  format.blockAlign = static_cast<uint16_t>(channels * 2);
  format.bitsPerSample = 16;
  return format;
}

std::vector<uint8_t> TLWaveHeaderBytes(const void* fmtBody, uint32_t fmtBytes, const uint32_t* factCount,
                                       uint32_t dataBytes) {
  // A 16-byte body without a count gives 12 + 8 + 16 + 8 = 44.
  const uint64_t headerBytes =
      12 + 8 + uint64_t{fmtBytes} + (fmtBytes & 1u) + (factCount != nullptr ? 12 : 0) + 8;
  // Summed in 64 bits so that a size too large for the field is caught below instead of wrapping.
  // A 44-byte header with 5 data bytes gives 36 + 5 + 1 = 42.
  const uint64_t riffSize = headerBytes - 8 + dataBytes + (dataBytes & 1u);
  if (riffSize > 0xFFFFFFFFu) return {};
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(headerBytes));
  AppendId(out, "RIFF");
  Append32(out, static_cast<uint32_t>(riffSize));
  AppendId(out, "WAVE");
  AppendId(out, "fmt ");
  Append32(out, fmtBytes);
  const auto* body = static_cast<const uint8_t*>(fmtBody);
  out.insert(out.end(), body, body + fmtBytes);
  if ((fmtBytes & 1u) != 0) out.push_back(0);
  if (factCount != nullptr) {
    AppendId(out, "fact");
    Append32(out, 4);
    Append32(out, *factCount);
  }
  AppendId(out, "data");
  // The size goes in unpadded; the pad byte of an odd size is left to whoever writes the samples.
  Append32(out, dataBytes);
  return out;
}
