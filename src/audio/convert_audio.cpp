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

#include "audio/wave_format.h"
#include "audio/wave_header.h"
#include "platform/files/byte_reader.h"
#include "platform/files/files.h"
#include "platform/media/sound_files.h"
#include "platform/text/text.h"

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

// The intermediate opened for reading, closed on every path.
struct MmioReader {
  CMmFile* file = nullptr;
  ~MmioReader() { Mmio_Close(file, 0); }
};

// Reads the intermediate through the checked chunk walker and writes the plain form into `out`.
// A status.
int RewriteInto(const TCHAR* source, FILE* out) {
  MmioReader in;
  in.file = Mmio_Open(source, nullptr, kMmioRead | kMmioAllocBuffer);
  if (in.file == nullptr) return kTLConvertNotRiff;
  uint8_t head[12];
  const int64_t headBytes = Mmio_Read(in.file, head, sizeof(head));
  if (headBytes < 4 || std::memcmp(head, "RIFF", 4) != 0) return kTLConvertNotRiff;
  if (headBytes < 12 || std::memcmp(head + 8, "WAVE", 4) != 0) return kTLConvertNotWave;
  const int64_t sourceLength = Mmio_Seek(in.file, 0, kMmioSeekEnd);
  MmioChunkInfo riff{};
  riff.formType = Mmio_FourCC('W', 'A', 'V', 'E');
  if (sourceLength < 0 || Mmio_Seek(in.file, 0, kMmioSeekSet) != 0 ||
      Mmio_Descend(in.file, &riff, nullptr, kMmioFindRiff) != kMmioOk) {
    return kTLConvertTruncated;
  }

  MmioChunkInfo fmt{};
  fmt.id = Mmio_FourCC('f', 'm', 't', ' ');
  if (Mmio_Descend(in.file, &fmt, &riff, kMmioFindChunk) != kMmioOk) return kTLConvertTruncated;
  // The 18 bytes of a format block with its extra size, then the 22 extensible ones.
  uint8_t block[18 + kExtensibleExtraSize] = {};
  if (fmt.size < 18 || Mmio_Read(in.file, block, 18) != 18) return kTLConvertBadExtraSize;
  ByteReader fields(block, sizeof(block));
  TLWaveFormat format{};
  format.formatTag = kTLWaveTagPcm;
  fields.Skip(2);  // the extensible tag
  format.channels = fields.U16();
  format.sampleRate = fields.U32();
  format.bytesPerSecond = fields.U32();
  format.blockAlign = fields.U16();
  format.bitsPerSample = fields.U16();
  if (fields.U16() != kExtensibleExtraSize || fmt.size < sizeof(block)) return kTLConvertBadExtraSize;
  if (Mmio_Read(in.file, block + 18, kExtensibleExtraSize) != kExtensibleExtraSize)
    return kTLConvertTruncated;
  fields.Skip(6);  // valid bits and channel mask
  for (uint32_t word : kPcmGuidWords) {
    if (fields.U32() != word) return kTLConvertNotPcm;
  }
  // The plain form promises 16-bit frames of the stated channels.
  if (format.bitsPerSample != 16 || format.channels == 0 || format.blockAlign != format.channels * 2) {
    return kTLConvertNotPcm;
  }
  if (Mmio_Ascend(in.file, &fmt, 0) != kMmioOk) return kTLConvertTruncated;

  MmioChunkInfo data{};
  data.id = Mmio_FourCC('d', 'a', 't', 'a');
  if (Mmio_Descend(in.file, &data, &riff, kMmioFindChunk) != kMmioOk) return kTLConvertTruncated;
  // Never more than the file holds, and whole frames only.
  int64_t bytes = std::min<int64_t>(data.size, sourceLength - int64_t{data.dataOffset});
  bytes -= bytes % format.blockAlign;
  uint8_t body[sizeof(TLWaveFormat)];
  TLPackWaveFormat(format, body);
  const std::vector<uint8_t> header = TLWaveHeaderBytes(body, 18, nullptr, static_cast<uint32_t>(bytes));
  if (header.empty() || File_WriteBytes(out, header.data(), static_cast<int32_t>(header.size())) != nullptr) {
    return kTLConvertCannotWrite;
  }
  std::vector<uint8_t> piece(
      static_cast<size_t>(std::min<int64_t>(kCopyPieceBytes, std::max<int64_t>(bytes, 1))));
  for (int64_t left = bytes; left > 0;) {
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(piece.size())));
    if (Mmio_Read(in.file, piece.data(), count) != count) return kTLConvertTruncated;
    if (File_WriteBytes(out, piece.data(), count) != nullptr) return kTLConvertCannotWrite;
    left -= count;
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
  SoundFileReader reader;
  if (source.empty() || !reader.Open(source)) return kTLConvertNoAudio;
  const int channels = reader.Info().channels;
  const int rate = reader.Info().sampleRate;
  SoundFileWriter writer;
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
  std::u16string temporary;
  FILE* out = File_OpenReplacement(target, &temporary, true, 0);
  if (out == nullptr) return kTLConvertCannotWrite;
  int status = RewriteInto(source, out);
  if (!File_CommitReplacement(out, temporary, target, status == kTLConvertOk) && status == kTLConvertOk) {
    status = kTLConvertCannotWrite;
  }
  return status;
}

int ConvertAudioFileToWav(const TCHAR* source, const TCHAR* target) {
  if (source == nullptr || target == nullptr) return kTLConvertNoAudio;
  // The intermediate file is a fresh temporary beside the target, made exclusively (never a
  // name that a link could already stand at); the decoder then writes into that file.
  std::u16string intermediate;
  FILE* made = File_OpenReplacement(target, &intermediate, false, 0);
  if (made == nullptr) return kTLConvertCannotWrite;
  File_Close(made);
  int status = DecodeToExtensible(SystemPath(source), SystemPath(intermediate.c_str()));
  if (status == kTLConvertOk) status = TLRewriteExtensibleWav(intermediate.c_str(), target);
  File_Delete(intermediate.c_str());
  return status;
}
