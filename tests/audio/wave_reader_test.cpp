// The wave reader: one table of files, each built chunk by chunk to show one layout or defect,
// with the exact code and fields the reader must give.
#include "audio_test_support.h"

namespace {

using namespace audio_test;

constexpr uint32_t kUnknown = kTLWaveUnknown;

struct ReaderCase {
  const char* name;
  std::vector<uint8_t> bytes;
  int code;
  uint32_t dataSize;  // checked when the code is 0
  uint32_t sampleCount;
  uint32_t factPosition;
  uint16_t extraSize;
};

std::vector<uint8_t> Data(size_t bytes) { return std::vector<uint8_t>(bytes, 0x11); }

std::vector<ReaderCase> Cases() {
  std::vector<ReaderCase> cases;
  {  // The plain 16-byte "fmt ": a 20-byte block whose extra size reads 0.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 2, 44100, 16)).Chunk("data", Data(40));
    cases.push_back({"fmt16", Riff(c), 0, 40, 10, kUnknown, 0});
  }
  {  // A LIST chunk between "fmt " and "data" is stepped over.
    Bytes list;
    list.Id("INFO").Chunk("INAM", {'a', 'b', 'c'});
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 48000, 16)).Chunk("LIST", list.Data()).Chunk("data", Data(20));
    cases.push_back({"list_before_data", Riff(c), 0, 20, 10, kUnknown, 0});
  }
  {  // Two data chunks: the first wins.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 8000, 16)).Chunk("data", Data(8)).Chunk("data", Data(100));
    cases.push_back({"two_data", Riff(c), 0, 8, 4, kUnknown, 0});
  }
  {  // Extensible tag with "fact": opens with the stored count.
    Bytes c;
    c.Chunk("fmt ", FmtBody(0xFFFE, 2, 44100, 16, 22, std::vector<uint8_t>(22, 0)))
        .Chunk("fact", Bytes().U32(7).Data())
        .Chunk("data", Data(28));
    cases.push_back({"extensible_with_fact", Riff(c), 0, 28, 7, 12 + 8 + 40 + 8, 22});
  }
  {  // Extensible tag without "fact": refused (12).
    Bytes c;
    c.Chunk("fmt ", FmtBody(0xFFFE, 2, 44100, 16, 22, std::vector<uint8_t>(22, 0))).Chunk("data", Data(28));
    cases.push_back({"extensible_no_fact", Riff(c), kTLWaveUnsupported, 0, 0, 0, 0});
  }
  {  // A 24-bit file without "fact": count from data size / block align.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 2, 44100, 24)).Chunk("data", Data(60));
    cases.push_back({"missing_fact_24", Riff(c), 0, 60, 10, kUnknown, 0});
  }
  {  // ADPCM (tag 2) without "fact": refused.
    Bytes c;
    c.Chunk("fmt ", FmtBody(2, 1, 22050, 4)).Chunk("data", Data(64));
    cases.push_back({"adpcm_no_fact", Riff(c), kTLWaveUnsupported, 0, 0, 0, 0});
  }
  {  // A trailing chunk past the RIFF end after "fmt " and "data" is ignored.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 44100, 16)).Chunk("data", Data(10)).Id("junk").U32(1000).U32(0);
    auto bytes = Riff(c, 4 + 24 + 18);
    cases.push_back({"trailing_garbage", bytes, 0, 10, 5, kUnknown, 0});
  }
  {  // The same overrun before "data": 8.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 44100, 16)).Id("junk").U32(1000).U32(0);
    cases.push_back({"overrun_before_data", Riff(c, 4 + 24 + 12), kTLWaveChunkOverrun, 0, 0, 0, 0});
  }
  {  // Truncated data: the claimed size is kept; readers of samples bound themselves.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 44100, 16)).Id("data").U32(1000).Raw(Data(10));
    cases.push_back({"truncated_data", Riff(c, 4 + 24 + 8 + 1000), 0, 1000, 500, kUnknown, 0});
  }
  {  // 0 channels, block align 0, no "fact": never divided by, refused.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 0, 44100, 16)).Chunk("data", Data(10));
    cases.push_back({"zero_channels", Riff(c), kTLWaveUnsupported, 0, 0, 0, 0});
  }
  {  // No "fmt ".
    Bytes c;
    c.Chunk("data", Data(10));
    cases.push_back({"no_fmt", Riff(c), kTLWaveNoFormat, 0, 0, 0, 0});
  }
  {  // A "fmt " cut short by the end of the file.
    Bytes c;
    c.Id("fmt ").U32(16).U16(1);
    cases.push_back({"short_fmt", Riff(c, 100), kTLWaveCannotOpen, 0, 0, 0, 0});
  }
  {  // Not a WAVE at all.
    cases.push_back(
        {"not_riff", {'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0}, kTLWaveCannotOpen, 0, 0, 0, 0});
  }
  {  // No "data": opens empty.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 1, 44100, 16));
    cases.push_back({"no_data", Riff(c), 0, 0, 0, kUnknown, 0});
  }
  {  // ADPCM (tag 2) with neither "fact" nor "data": nothing counts its samples, refused (12).
    Bytes c;
    c.Chunk("fmt ", FmtBody(2, 1, 22050, 4));
    cases.push_back({"adpcm_no_fact_no_data", Riff(c), kTLWaveUnsupported, 0, 0, 0, 0});
  }
  {  // The same with a "fact" count: opens empty with the stored count.
    Bytes c;
    c.Chunk("fmt ", FmtBody(2, 1, 22050, 4)).Chunk("fact", Bytes().U32(0).Data());
    cases.push_back({"adpcm_fact_no_data", Riff(c), 0, 0, 0, 12 + 8 + 16 + 8, 0});
  }
  {  // PCM whose block align is 0 but with no "data": nothing to divide, opens empty.
    Bytes c;
    c.Chunk("fmt ", FmtBody(1, 0, 44100, 16));
    cases.push_back({"zero_channels_no_data", Riff(c), 0, 0, 0, kUnknown, 0});
  }
  return cases;
}

class WaveReaderTest : public AudioTest {};

TEST_F(WaveReaderTest, TableOfFiles) {
  for (const ReaderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const auto path = WriteFile(std::string(c.name) + ".wav", c.bytes);
    TLWaveReader reader{};
    const int code = TLOpenWaveReader(&reader, Wide(path).c_str());
    EXPECT_EQ(code, c.code);
    if (code != kTLWaveOk) {
      EXPECT_EQ(reader.file, nullptr);
      EXPECT_EQ(reader.format, nullptr);
      continue;
    }
    EXPECT_EQ(reader.dataSize, c.dataSize);
    EXPECT_EQ(reader.sampleCount, c.sampleCount);
    EXPECT_EQ(reader.factPosition, c.factPosition);
    EXPECT_EQ(reader.format->extraSize, c.extraSize);
    EXPECT_GE(reader.formatBytes, 20u);
    if (c.dataSize != 0) {
      EXPECT_EQ(reader.dataSizePosition, reader.dataOffset - 4);
    }
    EXPECT_EQ(TLCloseWaveReader(&reader), 0);
  }
}

TEST_F(WaveReaderTest, MissingFileAndNoReader) {
  TLWaveReader reader{};
  EXPECT_EQ(TLOpenWaveReader(&reader, u"/nonexistent/x.wav"), kTLWaveCannotOpen);
  EXPECT_EQ(TLOpenWaveReader(nullptr, u"/x.wav"), kTLWaveNoReader);
  EXPECT_EQ(TLCloseWaveReader(nullptr), kTLWaveNoReader);
}

TEST_F(WaveReaderTest, ReadableFramesAreBoundedByTheData) {
  // "fact" claims a million frames, the data holds 5.
  Bytes c;
  c.Chunk("fmt ", FmtBody(1, 1, 44100, 16))
      .Chunk("fact", Bytes().U32(1000000).Data())
      .Chunk("data", Data(10));
  const auto path = WriteFile("fact_lies.wav", Riff(c));
  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(path).c_str()), 0);
  EXPECT_EQ(reader.sampleCount, 1000000u);
  EXPECT_EQ(TLWaveReadableFrames(&reader), 5u);
  TLCloseWaveReader(&reader);
}

TEST_F(WaveReaderTest, ReadableFramesStopAtTheEndOfATruncatedFile) {
  // The data chunk claims 1000 bytes (500 frames); the file ends after 7 of them: 3 whole frames.
  Bytes c;
  c.Chunk("fmt ", FmtBody(1, 1, 44100, 16)).Id("data").U32(1000).Raw(std::vector<uint8_t>(7, 0x22));
  const auto path = WriteFile("truncated_frames.wav", Riff(c, 4 + 24 + 8 + 1000));
  TLWaveReader reader{};
  ASSERT_EQ(TLOpenWaveReader(&reader, Wide(path).c_str()), 0);
  EXPECT_EQ(reader.sampleCount, 500u);
  const int64_t before = Mmio_Seek(reader.file, 0, kMmioSeekCur);
  EXPECT_EQ(TLWaveReadableFrames(&reader), 3u);
  EXPECT_EQ(Mmio_Seek(reader.file, 0, kMmioSeekCur), before);
  TLCloseWaveReader(&reader);
}

}  // namespace
