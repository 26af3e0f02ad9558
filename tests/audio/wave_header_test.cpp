// The one builder of wave headers: the exact bytes of every form the writers use (the 16-bit
// copy, the MP3 decoder's output, the converted audio and working wave files), pad bytes, the
// 32-bit limit, and whole files from the working wave writer and the extensible rewrite.
#include "audio/wave_header.h"

#include "audio/convert_audio.h"
#include "audio_test_support.h"

namespace {

using namespace audio_test;

class WaveHeaderTest : public AudioTest {};

std::vector<uint8_t> Packed(const TLWaveFormat& format) {
  std::vector<uint8_t> body(sizeof(TLWaveFormat));
  TLPackWaveFormat(format, body.data());
  return body;
}

// The expected header: a RIFF of the given size around "fmt " with `fmtBody`, "fact" with
// `fact` when given, and the "data" header claiming `dataBytes`.
std::vector<uint8_t> Expected(uint32_t riffSize, const std::vector<uint8_t>& fmtBody, const uint32_t* fact,
                              uint32_t dataBytes) {
  Bytes chunks;
  chunks.Chunk("fmt ", fmtBody);
  if (fact != nullptr) chunks.Chunk("fact", Bytes().U32(*fact).Data());
  chunks.Chunk("data", {}, dataBytes);
  return Riff(chunks, riffSize);
}

TEST_F(WaveHeaderTest, EveryFormTheWritersUse) {
  const TLWaveFormat stereo = TLPcm16WaveFormat(2, 44100);
  const TLWaveFormat mono = TLPcm16WaveFormat(1, 22050);
  const TLWaveFormat odd = {3, 1, 48000, 192000, 4, 32, 1, {0x5A, 0}};
  const uint32_t placeholder = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    TLWaveFormat format;
    uint32_t fmtBytes;
    const uint32_t* fact;
    uint32_t dataBytes;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"16-bit copy: 44 bytes", stereo, 16, nullptr, 8,
       Expected(36 + 8, {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0}, nullptr, 8)},
      {"MP3 and converted audio: 46 bytes", mono, 18, nullptr, 6,
       Expected(38 + 6, {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 0, 0}, nullptr, 6)},
      {"working wave file: 60 bytes", stereo, 20, &placeholder, 0,
       Expected(52, {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0, 0, 0}, &placeholder,
                0)},
      {"odd format block and odd data: pad bytes", odd, 21, &placeholder, 3,
       Expected(54 + 3 + 1,
                {3, 0, 1, 0, 0x80, 0xBB, 0, 0, 0x00, 0xEE, 2, 0, 4, 0, 32, 0, 1, 0, 0x5A, 0, 0x5A},
                &placeholder, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> body = Packed(c.format);
    body.resize(c.fmtBytes, 0x5A);  // the caller's longer block
    EXPECT_EQ(TLWaveHeaderBytes(body.data(), c.fmtBytes, c.fact, c.dataBytes), c.expected);
  }
}

TEST_F(WaveHeaderTest, ARiffSizeBeyond32BitsGivesNoHeader) {
  const std::vector<uint8_t> body = Packed(TLPcm16WaveFormat(2, 44100));
  const std::vector<uint8_t> largest = TLWaveHeaderBytes(body.data(), 16, nullptr, 0xFFFFFFFFu - 37);
  ASSERT_EQ(largest.size(), 44u);
  EXPECT_EQ(Le32(largest, 4), 0xFFFFFFFEu);
  EXPECT_TRUE(TLWaveHeaderBytes(body.data(), 16, nullptr, 0xFFFFFFFFu - 35).empty());
  EXPECT_TRUE(TLWaveHeaderBytes(body.data(), 16, nullptr, 0xFFFFFFFFu - 36).empty());  // its pad byte
  EXPECT_TRUE(TLWaveHeaderBytes(body.data(), 18, nullptr, 0xFFFFFFFFu - 37).empty());
}

TEST_F(WaveHeaderTest, WorkingWaveWriterFinishesTheHeaderItWrote) {
  const TLWaveFormat format = TLPcm16WaveFormat(1, 44100);
  const std::vector<uint8_t> samples = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* name;
    size_t sampleBytes;
  };
  for (const Case& c : {Case{"empty", 0}, Case{"three samples", 6}, Case{"odd byte count", 5}}) {
    SCOPED_TRACE(c.name);
    const auto path = Folder() / "working.fw";
    TLWaveWriter writer;
    TLWaveWriterInit(&writer);
    TLWaveWriterOpen(&writer, Wide(path).c_str(), &format, kTLWaveWriterModeWrite);
    ASSERT_NE(writer.file, nullptr);
    // Recording writes its samples straight into the buffer taken after the header.
    ASSERT_GE(writer.bufferInfo.endWrite - writer.bufferInfo.next, static_cast<ptrdiff_t>(c.sampleBytes));
    std::memcpy(writer.bufferInfo.next, samples.data(), c.sampleBytes);
    writer.bufferInfo.next += c.sampleBytes;
    TLWaveWriterClose(&writer);
    EXPECT_EQ(writer.file, nullptr);
    TLWaveWriterDestroy(&writer);

    const std::vector<uint8_t> data(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(c.sampleBytes));
    Bytes chunks;
    chunks.Chunk("fmt ", Packed(format)).Chunk("fact", Bytes().U32(0).Data()).Chunk("data", data);
    EXPECT_EQ(ReadFile(path), Riff(chunks));
  }
}

TEST_F(WaveHeaderTest, ExtensibleRewriteWritesThePlain46ByteForm) {
  Bytes fmt;
  fmt.U16(0xFFFE).U16(2).U32(44100).U32(176400).U16(4).U16(16).U16(22);
  fmt.U16(16).U32(3).U32(1).U32(0x00100000).U32(0xAA000080).U32(0x719B3800);
  const std::vector<uint8_t> data = {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6};  // one byte short of 3 frames
  Bytes chunks;
  chunks.Chunk("fmt ", fmt.Data()).Chunk("LIST", {'a', 'b', 'c'}).Chunk("data", data);
  const auto source = WriteFile("rewrite.extensible", Riff(chunks));
  const auto target = Folder() / "rewrite.wav";
  ASSERT_EQ(TLRewriteExtensibleWav(Wide(source).c_str(), Wide(target).c_str()), kTLConvertOk);

  Bytes plain;
  plain.Chunk("fmt ", FmtBody(1, 2, 44100, 16, 0)).Chunk("data", {1, 0, 2, 0, 3, 0, 4, 0});
  EXPECT_EQ(ReadFile(target), Riff(plain));
}

}  // namespace
