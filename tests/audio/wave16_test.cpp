// The 16-bit copy: the sample conversions with exact vectors, the header, the bound on crafted
// files, and every copy accepted by libsndfile.
#include <sndfile.h>
#include <sys/resource.h>

#include "audio_test_support.h"

namespace {

using namespace audio_test;

// Builds small wave files in memory, converts them to 16-bit and checks the result byte by byte.
// The first tests call the four sample conversions directly; the later ones write a source file,
// open it with TLOpenWaveReader, hand the reader to TLWriteWave16 and close it. Successful copies
// are then read back and compared with values worked out by hand. A copy needs a reader that
// opened successfully, so each test asserts the open first; a refused copy must return -1.
class Wave16Test : public AudioTest {};

// Copies the floats' memory as it stands, so the bytes follow the host's byte order. Wave data is
// little-endian, so the tests rely on a little-endian host.
std::vector<uint8_t> FloatBytes(const std::vector<float>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

TEST_F(Wave16Test, ConversionVectors) {
  int16_t out[4] = {};
  const uint8_t eight[] = {0x00, 0x80, 0xFF, 0x7F};
  // Unsigned 8-bit samples are centred on 0x80: subtracting 128 and multiplying by 256 turns 0xFF
  // into 127 * 256 = 32512 and 0x7F into -256. Full positive scale therefore never reaches 32767.
  TLSamples8To16(eight, out, 4);
  EXPECT_EQ(out[0], -32768);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 32512);
  EXPECT_EQ(out[3], -256);

  // The low byte is dropped without rounding.
  const uint8_t twentyFour[] = {0x80, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80};
  // The first sample is 0x123480 in little-endian order. Its dropped byte is 0x80, so rounding
  // would give 0x1235 instead of 0x1234.
  TLSamples24To16(twentyFour, out, 3);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], -1);
  EXPECT_EQ(out[2], -32768);

  // Integer 32-bit samples keep their upper 16 bits (never read as floats).
  const uint8_t thirtyTwo[] = {0xFF, 0xFF, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80};
  TLSamples32To16(thirtyTwo, out, 2);
  EXPECT_EQ(out[0], 0x1234);
  EXPECT_EQ(out[1], -32768);

  // Halves away from zero; out-of-range and NaN limited.
  const auto floats = FloatBytes({1.0f, -0.5f, 2.0f, std::nanf("")});
  // The scale is 32767, so -0.5 becomes -16383.5 and rounds to -16384, while 2.0 is held at 32767
  // and NaN becomes 0.
  TLFloatSamplesTo16(floats.data(), out, 4);
  EXPECT_EQ(out[0], 32767);
  EXPECT_EQ(out[1], -16384);
  EXPECT_EQ(out[2], 32767);
  EXPECT_EQ(out[3], 0);
}

// Runs of samples longer than the conversions read at once: every sample of each width keeps its
// upper 16 bits (or its scaled value), the ones past the first blocks too.
TEST_F(Wave16Test, LongRunsConvertEverySample) {
  constexpr uint32_t kCount = 2500;
  // Spreads the levels over the 16-bit range, repeatably: the unsigned product wraps at 32 bits
  // and its upper half becomes the level. For i = 1 that half is 0x9E37, or -25033.
  const auto level = [](uint32_t i) { return static_cast<int16_t>(i * 2654435761u >> 16); };
  struct RunCase {
    const char* name;
    void (*convert)(const uint8_t*, int16_t*, uint32_t);
    std::vector<uint8_t> (*sample)(int16_t level);  // the bytes of one sample of that level
    // What the conversion must return for that level, which need not be the level itself: 8-bit
    // input keeps only the upper byte, so 0x9E37 comes back as 0x9E00.
    int16_t (*expected)(int16_t level);
  };
  const RunCase cases[] = {
      {"u8", TLSamples8To16,
       [](int16_t v) { return std::vector<uint8_t>{static_cast<uint8_t>((v >> 8) + 128)}; },
       [](int16_t v) { return static_cast<int16_t>(v & ~0xFF); }},
      {"s24", TLSamples24To16,
       [](int16_t v) {
         // The low byte 0xA5 is filler that must vanish; being above 0x7F, it would also expose a
         // conversion that rounds.
         return std::vector<uint8_t>{0xA5, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
       },
       [](int16_t v) { return v; }},
      {"s32", TLSamples32To16,
       [](int16_t v) {
         return std::vector<uint8_t>{0x5A, 0xFF, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
       },
       [](int16_t v) { return v; }},
      {"float", TLFloatSamplesTo16, [](int16_t v) { return FloatBytes({v / 32768.0f}); },
       [](int16_t v) { return static_cast<int16_t>(std::lround(v / 32768.0 * 32767.0)); }},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> in;
    for (uint32_t i = 0; i < kCount; ++i) {
      const std::vector<uint8_t> bytes = c.sample(level(i));
      in.insert(in.end(), bytes.begin(), bytes.end());
    }
    // One extra element holds the marker 7, to show a write past the requested count.
    std::vector<int16_t> out(kCount + 1, 7);
    c.convert(in.data(), out.data(), kCount);
    uint32_t wrong = 0;
    // Mismatches are counted, so a broken conversion gives one failure per width instead of
    // thousands.
    for (uint32_t i = 0; i < kCount; ++i) wrong += out[i] != c.expected(level(i));
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(out[kCount], 7);  // nothing written past the count
  }
}

struct CopyCase {
  const char* name;
  // 1 means integer samples and 3 means float; only this separates the two 32-bit cases.
  uint16_t tag;
  uint16_t bits;
  std::vector<uint8_t> data;  // two stereo frames
  std::vector<int16_t> expected;
};

TEST_F(Wave16Test, CopiesEveryWidthIntoA44ByteWaveThatLibsndfileReads) {
  const std::vector<CopyCase> cases = {
      {"u8", 1, 8, {0x00, 0xFF, 0x80, 0x81}, {-32768, 32512, 0, 256}},
      {"s24", 1, 24, {0x80, 0x34, 0x12, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0, 0, 0}, {0x1234, -32768, -1, 0}},
      {"s32",
       1,
       32,
       {0, 0, 0x34, 0x12, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F},
       {0x1234, -32768, 0, 32767}},
      {"float", 3, 32, FloatBytes({1.0f, -0.5f, 0.25f, -1.0f}), {32767, -16384, 8192, -32767}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes chunks;
    chunks.Chunk("fmt ", FmtBody(c.tag, 2, 44100, c.bits)).Chunk("data", c.data);
    const auto source = WriteFile(std::string(c.name) + ".wav", Riff(chunks));
    const auto copy = Folder() / (std::string(c.name) + ".16.wav");
    TLWaveReader reader{};
    ASSERT_EQ(TLOpenWaveReader(&reader, Wide(source).c_str()), 0);
    ASSERT_EQ(TLWriteWave16(&reader, Wide(copy).c_str()), 0);
    TLCloseWaveReader(&reader);

    const auto bytes = ReadFile(copy);
    ASSERT_EQ(bytes.size(), 44u + 8u);
    // The RIFF size leaves out the file's first 8 bytes: 36 remaining header bytes plus 8 of data
    // make 44 in a 52-byte file.
    EXPECT_EQ(Le32(bytes, 4), 8u + 36u);
    EXPECT_EQ(Le32(bytes, 16), 16u);
    EXPECT_EQ(Le16(bytes, 20), 1);
    EXPECT_EQ(Le16(bytes, 22), 2);
    EXPECT_EQ(Le32(bytes, 24), 44100u);
    // Byte rate and block align must describe the 16-bit output, 2 channels * 2 bytes, whatever
    // the source width.
    EXPECT_EQ(Le32(bytes, 28), 44100u * 4);
    EXPECT_EQ(Le16(bytes, 32), 4);
    EXPECT_EQ(Le16(bytes, 34), 16);
    EXPECT_EQ(Le32(bytes, 40), 8u);

    SF_INFO info{};
    SNDFILE* file = sf_open(copy.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, 2);
    std::vector<int16_t> samples(4);
    // Counts frames, not samples: two stereo frames fill all four elements.
    EXPECT_EQ(sf_readf_short(file, samples.data(), 2), 2);
    EXPECT_EQ(samples, c.expected);
    sf_close(file);
  }
}

TEST_F(Wave16Test, ACraftedFactCountNeverReadsPastTheData) {
  // "fact" claims 100000 frames and the data size 4 MB; the file holds two 24-bit frames.
  Bytes chunks;
  chunks.Chunk("fmt ", FmtBody(1, 1, 8000, 24))
      .Chunk("fact", Bytes().U32(100000).Data())
      .Id("data")
      .U32(4000000)
      .Raw({0, 1, 0, 0, 2, 0});
  // The RIFF size includes the claimed 4000000 bytes, so it agrees with the false data size and
  // the bound has to come from the file's real length.
  const auto source = WriteFile("crafted.wav", Riff(chunks, 4 + 24 + 12 + 8 + 4000000));
  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(source).c_str()), 0);
  const auto copy = Folder() / "crafted.16.wav";
  ASSERT_EQ(TLWriteWave16(&reader, Wide(copy).c_str()), 0);
  TLCloseWaveReader(&reader);
  const auto bytes = ReadFile(copy);
  ASSERT_EQ(bytes.size(), 44u + 4u);
  EXPECT_EQ(Le32(bytes, 40), 4u);
  EXPECT_EQ(Le16(bytes, 44), 1);
  EXPECT_EQ(Le16(bytes, 46), 2);
}

TEST_F(Wave16Test, RefusesWhatItCannotConvert) {
  struct Refusal {
    const char* name;
    std::vector<uint8_t> fmt;
  };
  // Each file carries a "fact" count because the reader itself refuses some of these formats
  // without one. With it they open, and the refusal comes from TLWriteWave16.
  const std::vector<Refusal> refusals = {
      {"zero_channels", FmtBody(1, 0, 8000, 24)}, {"adpcm", FmtBody(2, 1, 8000, 8)},
      {"float64", FmtBody(3, 1, 8000, 64)},       {"float16", FmtBody(3, 1, 8000, 16)},
      {"bits12", FmtBody(1, 1, 8000, 12)},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    Bytes chunks;
    chunks.Chunk("fmt ", r.fmt)
        .Chunk("fact", Bytes().U32(2).Data())
        .Chunk("data", std::vector<uint8_t>(16, 0));
    const auto source = WriteFile(std::string(r.name) + ".wav", Riff(chunks));
    TLWaveReader reader{};
    ASSERT_EQ(TLOpenWaveReader(&reader, Wide(source).c_str()), 0);
    const auto copy = Folder() / (std::string(r.name) + ".16.wav");
    EXPECT_EQ(TLWriteWave16(&reader, Wide(copy).c_str()), -1);
    TLCloseWaveReader(&reader);
    // A refusal must leave no file behind, not even a bare header.
    EXPECT_FALSE(fs::exists(copy));
  }
}

TEST_F(Wave16Test, AnUnwritableTargetGivesMinusOne) {
  const auto source = WriteFile("ok.wav", PcmWave(1, 8000, 8, 4, [](uint32_t, uint16_t) { return 0; }));
  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(source).c_str()), 0);
  // The source is valid, so only the missing target folder can cause the failure.
  EXPECT_EQ(TLWriteWave16(&reader, u"/nonexistent-folder/x.wav"), -1);
  TLCloseWaveReader(&reader);
}

TEST_F(Wave16Test, AHeaderClaimingManyChannelsSizesNothingBeyondTheFile) {
  // 8-bit, 65535 channels (block align 65535), one frame: a file of 64 KB. Its copy must not
  // take buffers sized for a full piece of such frames (gigabytes).
  const uint16_t channels = 65535;
  // 0x80 is 8-bit silence and converts to 0; the single 0xFF marks the first channel and must come
  // out as 32512.
  std::vector<uint8_t> frame(channels, 0x80);
  frame[0] = 0xFF;
  Bytes chunks;
  chunks.Chunk("fmt ", FmtBody(1, channels, 8000, 8)).Chunk("data", frame);
  const auto source = WriteFile("many_channels.wav", Riff(chunks));
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(source).c_str()), 0);
  const auto copy = Folder() / "many_channels.16.wav";
  ASSERT_EQ(TLWriteWave16(&reader, Wide(copy).c_str()), 0);
  TLCloseWaveReader(&reader);
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  // ru_maxrss is the process's peak, which never falls, so the difference is how far the copy
  // raised it; the limit equals 256 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024);  // kilobytes
  const auto bytes = ReadFile(copy);
  ASSERT_EQ(bytes.size(), 44u + 2u * channels);
  EXPECT_EQ(Le16(bytes, 44), 32512);
  EXPECT_EQ(Le16(bytes, 46), 0);
}

}  // namespace
