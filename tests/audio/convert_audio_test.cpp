// Conversion of other audio files: AIFF and FLAC fixtures made here with libsndfile convert to
// 44100 Hz stereo 16-bit WAVs of the 46-byte form; the extensible rewrite refuses each defect
// with its status.
#include "audio/convert_audio.h"

#include <sndfile.h>
#include <sys/resource.h>

#include "audio_test_support.h"
#include "common/written_files.h"

namespace {

using namespace audio_test;

// Makes source files on disk, converts them and inspects the result as bytes and as sound.
// MakeSoundFile writes tones through libsndfile, while Extensible builds WAV headers by hand so
// that single fields can be wrong. CheckPlainForm first compares the fixed header offsets of a
// converted file and then decodes it for its length and peak. The failure tests check the status
// and, where they name a target, that none is left behind. Sources and targets share the audio
// folder, which the base fixture empties before each test.
class ConvertAudioTest : public AudioTest {};

// Writes a sine of `seconds` at `freqHz` and amplitude 0.5 in the given format.
fs::path MakeSoundFile(const std::string& name, int format, int rate, int channels, double seconds,
                       double freqHz = 440.0) {
  const fs::path path = Folder() / name;
  SF_INFO info{};
  // For writing, libsndfile takes the rate, channel count and format from this record; the zeroed
  // rest is not needed.
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  const int frames = static_cast<int>(rate * seconds);
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      // Every channel gets the same value, so the peak is 0.5 in each of them and can be compared
      // whatever the channel count.
      samples[static_cast<size_t>(f) * channels + c] =
          static_cast<float>(0.5 * std::sin(2 * M_PI * freqHz * f / rate));
    }
  }
  // The count is in frames, not samples: one second of 44100 Hz stereo is 44100 here, with 88200
  // floats in the buffer.
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
  return path;
}

struct Converted {
  int64_t frames = 0;
  // The largest absolute sample over all channels, as a fraction of 32767.
  double peak = 0.0;
};

// The 46 bytes are 12 for RIFF and WAVE, 8 + 18 for the format chunk with its zero extra size, and
// 8 for the data chunk's header. The RIFF size leaves out the first 8 bytes, and the data size
// leaves out all 46, so nothing may follow the samples.
Converted CheckPlainForm(const fs::path& path) {
  const auto bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 46u);
  // EXPECT does not stop the function, and the reads below go up to byte 45, so a short file has
  // to leave here. The zero frame count returned then fails the caller's length check too.
  if (bytes.size() < 46) return {};
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le32(bytes, 16), 18u);
  EXPECT_EQ(Le16(bytes, 20), 1);
  EXPECT_EQ(Le16(bytes, 22), 2);
  EXPECT_EQ(Le32(bytes, 24), 44100u);
  EXPECT_EQ(Le16(bytes, 32), 4);
  EXPECT_EQ(Le16(bytes, 34), 16);
  EXPECT_EQ(Le16(bytes, 36), 0);
  EXPECT_EQ(std::string(bytes.begin() + 38, bytes.begin() + 42), "data");
  EXPECT_EQ(Le32(bytes, 42), bytes.size() - 46);

  SF_INFO info{};
  // Opening for reading fills in info, which gives the frame and channel counts that size the
  // buffer below.
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
  if (file == nullptr) return {};
  Converted result;
  result.frames = info.frames;
  std::vector<short> samples(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_short(file, samples.data(), info.frames);
  for (short s : samples) result.peak = std::max(result.peak, std::abs(s) / 32767.0);
  sf_close(file);
  return result;
}

// The cases cover a source already at the target rate, rates above and below it, mono and stereo,
// and 16, 24 and 32 bits. For mono, the peak of 0.5 also shows that spreading it over two channels
// keeps its level.
TEST_F(ConvertAudioTest, AiffAndFlacConvertTo44100HzStereo) {
  struct Case {
    const char* name;
    int format;
    int rate;
    int channels;
  };
  const std::vector<Case> cases = {
      {"tone.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 44100, 2},
      {"tone_mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 44100, 1},
      {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2},
      {"tone32.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 22050, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = MakeSoundFile(c.name, c.format, c.rate, c.channels, 1.0);
    const auto target = Folder() / (std::string(c.name) + ".wav");
    ASSERT_EQ(ConvertAudioFileToWav(Wide(source).c_str(), Wide(target).c_str()), kTLConvertOk);
    const Converted converted = CheckPlainForm(target);
    // One second at 44100 Hz, whatever the source rate (the resampler may round by a frame).
    EXPECT_NEAR(converted.frames, 44100, 2);
    EXPECT_NEAR(converted.peak, 0.5, 0.02);
    EXPECT_TRUE(melo_test::TemporariesIn(Folder()).empty());
  }
}

// The extension promises AIFF but the content is five letters, so the outcome rests on the
// content.
TEST_F(ConvertAudioTest, AFileWithoutAudioFailsWithoutATarget) {
  const auto source = WriteFile("text.aiff", {'h', 'e', 'l', 'l', 'o'});
  const auto target = Folder() / "text.wav";
  EXPECT_EQ(ConvertAudioFileToWav(Wide(source).c_str(), Wide(target).c_str()), kTLConvertNoAudio);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(ConvertAudioTest, ARateTheResamplerCannotReachFailsBeforeSizingItsBuffers) {
  // 1 Hz would need 44100 output frames per input frame: the buffer for one piece alone would
  // take gigabytes.
  const auto source = MakeSoundFile("slow.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1, 8.0);
  const auto target = Folder() / "slow.out.wav";
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  EXPECT_EQ(ConvertAudioFileToWav(Wide(source).c_str(), Wide(target).c_str()), kTLConvertNoAudio);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the peak of the whole process, so the difference is how far the conversion raised
  // it. The limit is 256 MB, far below the gigabytes such a buffer would need.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
  EXPECT_FALSE(fs::exists(target));
}

// An extensible 16-bit stereo header with the given pieces changed.
std::vector<uint8_t> Extensible(const char* riff, const char* wave, uint16_t extra, uint32_t subFormat,
                                const std::vector<uint8_t>& data, bool withData = true) {
  Bytes fmt;
  // 176400 is 44100 frames of 4 bytes. Only the extra size field follows the parameter: the 22
  // bytes after it are written in any case, so the chunk body stays at 40 bytes.
  fmt.U16(0xFFFE).U16(2).U32(44100).U32(176400).U16(4).U16(16).U16(extra);
  // Valid bits, a mask for front left and right, then the sub-format GUID as four little-endian
  // words. The first word tells PCM (1) from float (3); the other three are the same for both.
  fmt.U16(16).U32(3).U32(subFormat).U32(0x00100000).U32(0xAA000080).U32(0x719B3800);
  Bytes chunks;
  // The fact chunk gives 2 frames, matching the 8 data bytes used below. It stands before the
  // data, so the data chunk does not directly follow the format.
  chunks.Chunk("fmt ", fmt.Data()).Chunk("fact", Bytes().U32(2).Data());
  if (withData) chunks.Chunk("data", data);
  Bytes file;
  file.Id(riff).U32(static_cast<uint32_t>(chunks.Size() + 4)).Id(wave).Raw(chunks.Data());
  return file.Data();
}

// Each failing case differs from the good one in a single respect, apart from the empty file,
// which has no RIFF id to find. The good result is 46 + 8 = 54 bytes, which leaves no room for the
// fact chunk.
TEST_F(ConvertAudioTest, ExtensibleRewriteStatuses) {
  const std::vector<uint8_t> data = {1, 0, 2, 0, 3, 0, 4, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {"good", Extensible("RIFF", "WAVE", 22, 1, data), kTLConvertOk},
      {"not_riff", Extensible("RIFX", "WAVE", 22, 1, data), kTLConvertNotRiff},
      {"not_wave", Extensible("RIFF", "AVI ", 22, 1, data), kTLConvertNotWave},
      {"extra_size", Extensible("RIFF", "WAVE", 0, 1, data), kTLConvertBadExtraSize},
      {"float_sub_format", Extensible("RIFF", "WAVE", 22, 3, data), kTLConvertNotPcm},
      {"no_data", Extensible("RIFF", "WAVE", 22, 1, data, false), kTLConvertTruncated},
      {"empty", {}, kTLConvertNotRiff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto source = WriteFile(std::string(c.name) + ".extensible", c.bytes);
    const auto target = Folder() / (std::string(c.name) + ".wav");
    EXPECT_EQ(TLRewriteExtensibleWav(Wide(source).c_str(), Wide(target).c_str()), c.status);
    // A target may exist only after success, so a refused source must not leave a partial file.
    EXPECT_EQ(fs::exists(target), c.status == kTLConvertOk);
    if (c.status == kTLConvertOk) {
      const auto bytes = ReadFile(target);
      ASSERT_EQ(bytes.size(), 46u + data.size());
      EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 46, bytes.end()), data);
      EXPECT_EQ(Le32(bytes, 42), data.size());
    }
  }
}

TEST_F(ConvertAudioTest, OpenConvertedFileReportsAFailure) {
  // Just the four-byte id that opens an AIFF file, with nothing behind it.
  const auto source = WriteFile("broken.aif", {'F', 'O', 'R', 'M'});
  EXPECT_EQ(TLOpenConvertedAudioFile(Wide(source).c_str()), kTLConvertNoAudio);
  const auto texts = AlertTexts();
  // The fixture starts without alerts, so exactly one means that the failure was reported once.
  // Its text is compared with the looked-up message, not with fixed wording.
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], KeyText("ER_TLOpeningErrOnMac"));
}

}  // namespace
