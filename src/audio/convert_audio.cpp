// Conversion of any audio file libsndfile reads into the 46-byte 16-bit PCM WAV form: decoded to
// floats, resampled to 44100 Hz with libsamplerate when the rate differs, written as a
// WAVE_FORMAT_EXTENSIBLE intermediate and rewritten into the plain form.
#include "audio/convert_audio.h"

#include <samplerate.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/sound_files.h"
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr int64_t kPieceFrames = 4096;
constexpr int32_t kCopyPieceBytes = 1 << 20;
constexpr uint32_t kExtensibleExtraSize = 22;
// The PCM sub-format GUID 00000001-0000-0010-8000-00AA00389B71 as four little-endian words.
constexpr uint32_t kPcmGuidWords[4] = {0x00000001u, 0x00100000u, 0xAA000080u, 0x719B3800u};

std::string SystemPath(const TCHAR* path) {
  char buffer[kFileSystemPathBytes];
  if (!File_ToSystemPath(path, buffer, sizeof(buffer))) return std::string();
  return buffer;
}

// Little-endian reads that fail on a short read.
bool Read16(FILE* file, uint32_t* value) {
  uint8_t bytes[2];
  if (File_ReadBytes(file, bytes, 2) != 0) return false;
  *value = static_cast<uint32_t>(bytes[0] | bytes[1] << 8);
  return true;
}
bool Read32(FILE* file, uint32_t* value) {
  uint8_t bytes[4];
  if (File_ReadBytes(file, bytes, 4) != 0) return false;
  *value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}
bool Write16(FILE* file, uint32_t value) { return File_Write16(file, value) == nullptr; }
bool Write32(FILE* file, uint32_t value) { return File_Write32(file, value) == nullptr; }
bool WriteId(FILE* file, const char* id) { return File_WriteBytes(file, id, 4) == nullptr; }
uint32_t FourCC(const char* id) {
  return static_cast<uint32_t>(static_cast<uint8_t>(id[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(id[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(id[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(id[3])) << 24;
}

// Skips `size` bytes and the pad byte of an odd size; false at the end of the file.
bool SkipChunk(FILE* file, uint32_t size) {
  int64_t left = static_cast<int64_t>(size) + (size & 1u);
  while (left > 0) {
    const int32_t piece = static_cast<int32_t>(std::min<int64_t>(left, 0x40000000));
    if (File_Skip(file, piece) != 0) return false;
    left -= piece;
  }
  return true;
}

// Reads chunk headers until `wanted`; its size in *size. A status: 0 found, truncated otherwise.
int FindChunk(FILE* file, const char* wanted, uint32_t* size) {
  for (;;) {
    uint32_t id = 0;
    if (!Read32(file, &id) || !Read32(file, size)) return kTLConvertTruncated;
    if (id == FourCC(wanted)) return kTLConvertOk;
    if (!SkipChunk(file, *size)) return kTLConvertTruncated;
  }
}

int RewriteInto(FILE* in, FILE* out, int64_t sourceLength) {
  uint32_t word = 0;
  if (!Read32(in, &word) || word != FourCC("RIFF")) return kTLConvertNotRiff;
  if (!WriteId(out, "RIFF") || !Write32(out, 0)) return kTLConvertCannotWrite;
  if (!Read32(in, &word)) return kTLConvertNotWave;
  if (!Read32(in, &word) || word != FourCC("WAVE")) return kTLConvertNotWave;
  if (!WriteId(out, "WAVE")) return kTLConvertCannotWrite;

  uint32_t fmtSize = 0;
  if (int status = FindChunk(in, "fmt ", &fmtSize); status != kTLConvertOk) return status;
  uint32_t tag, channels, rate, bytesPerSecond, blockAlign, bits, extra;
  if (fmtSize < 18 || !Read16(in, &tag) || !Read16(in, &channels) || !Read32(in, &rate) ||
      !Read32(in, &bytesPerSecond) || !Read16(in, &blockAlign) || !Read16(in, &bits) || !Read16(in, &extra)) {
    return kTLConvertBadExtraSize;
  }
  if (extra != kExtensibleExtraSize || fmtSize < 18 + kExtensibleExtraSize) return kTLConvertBadExtraSize;
  uint32_t validBits, channelMask;
  if (!Read16(in, &validBits) || !Read32(in, &channelMask)) return kTLConvertTruncated;
  for (uint32_t expected : kPcmGuidWords) {
    if (!Read32(in, &word)) return kTLConvertTruncated;
    if (word != expected) return kTLConvertNotPcm;
  }
  // The plain form promises 16-bit frames of the stated channels.
  if (bits != 16 || channels == 0 || blockAlign != channels * 2) return kTLConvertNotPcm;
  if (!SkipChunk(in, fmtSize - (18 + kExtensibleExtraSize))) return kTLConvertTruncated;
  if (!WriteId(out, "fmt ") || !Write32(out, 18) || !Write16(out, 1) || !Write16(out, channels) ||
      !Write32(out, rate) || !Write32(out, bytesPerSecond) || !Write16(out, blockAlign) ||
      !Write16(out, bits) || !Write16(out, 0)) {
    return kTLConvertCannotWrite;
  }

  uint32_t dataSize = 0;
  if (int status = FindChunk(in, "data", &dataSize); status != kTLConvertOk) return status;
  // Never more than the file holds, and whole frames only.
  const int64_t position = File_Tell(in);
  if (position < 0) return kTLConvertTruncated;
  int64_t bytes = std::min<int64_t>(dataSize, sourceLength - position);
  bytes -= bytes % blockAlign;
  if (!WriteId(out, "data") || !Write32(out, static_cast<uint32_t>(bytes))) return kTLConvertCannotWrite;
  std::vector<uint8_t> piece(
      static_cast<size_t>(std::min<int64_t>(kCopyPieceBytes, std::max<int64_t>(bytes, 1))));
  for (int64_t left = bytes; left > 0;) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    if (File_ReadBytes(in, piece.data(), count) != 0) return kTLConvertTruncated;
    if (File_WriteBytes(out, piece.data(), count) != nullptr) return kTLConvertCannotWrite;
    left -= count;
  }
  const int32_t length = File_Tell(out);
  if (length < 8 || File_Seek(out, 4) != nullptr || !Write32(out, static_cast<uint32_t>(length - 8))) {
    return kTLConvertCannotWrite;
  }
  return kTLConvertOk;
}

// Stereo frames of one piece: mono doubled, two channels kept, more: the first two.
void ToStereo(const std::vector<float>& in, int channels, int64_t frames, std::vector<float>& out) {
  out.resize(static_cast<size_t>(frames) * 2);
  for (int64_t f = 0; f < frames; ++f) {
    const float* frame = in.data() + f * channels;
    out[2 * f] = frame[0];
    out[2 * f + 1] = channels > 1 ? frame[1] : frame[0];
  }
}

// Decodes the source into the extensible intermediate. A status.
int DecodeToExtensible(const std::string& source, const std::string& intermediate) {
  host::SoundFileReader reader;
  if (source.empty() || !reader.Open(source)) return kTLConvertNoAudio;
  const int channels = reader.Info().channels;
  const int rate = reader.Info().sampleRate;
  host::SoundFileWriter writer;
  if (intermediate.empty() || !writer.OpenExtensible16(intermediate, kTLConvertRate, kTLConvertChannels)) {
    return kTLConvertCannotWrite;
  }

  SRC_STATE* resampler = nullptr;
  const double ratio = static_cast<double>(kTLConvertRate) / rate;
  // The resampler refuses ratios beyond its range; the file's rate must not size the output
  // buffer first (1 Hz would ask for gigabytes).
  if (rate != kTLConvertRate && src_is_valid_ratio(ratio) == 0) return kTLConvertNoAudio;
  if (rate != kTLConvertRate) {
    int error = 0;
    resampler = src_new(SRC_SINC_MEDIUM_QUALITY, kTLConvertChannels, &error);
    if (resampler == nullptr) return kTLConvertNoAudio;
  }
  std::vector<float> decoded(static_cast<size_t>(kPieceFrames) * channels);
  std::vector<float> stereo;
  std::vector<float> resampled(static_cast<size_t>(kPieceFrames * ratio + 64) * kTLConvertChannels);
  std::vector<int16_t> samples;
  int status = kTLConvertOk;
  bool ended = false;
  while (!ended && status == kTLConvertOk) {
    const int64_t got = reader.ReadFloat(decoded.data(), kPieceFrames);
    if (got < 0) {
      status = kTLConvertNoAudio;
      break;
    }
    ended = got == 0;
    ToStereo(decoded, channels, got, stereo);
    // Without resampling the frames go out as they are; with it, each piece (and at the end the
    // resampler's tail) goes through libsamplerate until it has no more output.
    const float* out = stereo.data();
    int64_t outFrames = got;
    SRC_DATA data{};
    if (resampler != nullptr) {
      data.data_in = stereo.data();
      data.input_frames = static_cast<long>(got);
      data.data_out = resampled.data();
      data.output_frames = static_cast<long>(resampled.size() / kTLConvertChannels);
      data.src_ratio = ratio;
      data.end_of_input = ended ? 1 : 0;
    }
    do {
      if (resampler != nullptr) {
        if (src_process(resampler, &data) != 0) {
          status = kTLConvertNoAudio;
          break;
        }
        out = resampled.data();
        outFrames = data.output_frames_gen;
        data.data_in += data.input_frames_used * kTLConvertChannels;
        data.input_frames -= data.input_frames_used;
      }
      samples.resize(static_cast<size_t>(outFrames) * kTLConvertChannels);
      src_float_to_short_array(out, samples.data(), static_cast<int>(samples.size()));
      if (outFrames > 0 && !writer.WriteShort(samples.data(), outFrames)) {
        status = kTLConvertCannotWrite;
        break;
      }
    } while (resampler != nullptr && (data.input_frames > 0 || (ended && outFrames > 0)));
  }
  if (resampler != nullptr) src_delete(resampler);
  if (!writer.Close() && status == kTLConvertOk) status = kTLConvertCannotWrite;
  return status;
}

}  // namespace

int TLRewriteExtensibleWav(const TCHAR* source, const TCHAR* target) {
  FILE* in = File_Open(source, kFileReasonRead, true, 0);
  if (in == nullptr) return kTLConvertNotRiff;
  const int32_t sourceLength = File_GetSize(in);
  const std::u16string temporary = File_TemporaryPath(target);
  FILE* out = File_Open(temporary.c_str(), kFileReasonWrite, true, 0);
  if (out == nullptr) {
    File_Close(in);
    return kTLConvertCannotWrite;
  }
  int status = sourceLength < 0 ? kTLConvertTruncated : RewriteInto(in, out, sourceLength);
  File_Close(in);
  if (File_Close(out) != nullptr && status == kTLConvertOk) status = kTLConvertCannotWrite;
  if (status == kTLConvertOk) {
    const std::string from = SystemPath(temporary.c_str());
    const std::string to = SystemPath(target);
    if (from.empty() || to.empty() || std::rename(from.c_str(), to.c_str()) != 0)
      status = kTLConvertCannotWrite;
  }
  if (status != kTLConvertOk) File_Delete(temporary.c_str());
  return status;
}

int ConvertAudioFileToWav(const TCHAR* source, const TCHAR* target) {
  if (source == nullptr || target == nullptr) return kTLConvertNoAudio;
  std::u16string intermediate(target);
  intermediate += u".extensible";
  int status = DecodeToExtensible(SystemPath(source), SystemPath(intermediate.c_str()));
  if (status == kTLConvertOk) status = TLRewriteExtensibleWav(intermediate.c_str(), target);
  File_Delete(intermediate.c_str());
  return status;
}
