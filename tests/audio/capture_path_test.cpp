// The capture path's pure pieces: the capture ring (its wrap back to the front after a take, an
// overrun counted), the alignment to whole analysis frames with its carry, the recording formats,
// the buffer size matched to whole frames, the meter level, the lead-in correction and the
// latency clamp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/capture_ring.h"
#include "audio/recording.h"

namespace {

std::vector<uint8_t> Counting(size_t n, uint8_t from = 0) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), from);
  return bytes;
}

TEST(CaptureRingTest, AppendsBehindTheHeldBytesTakesThemAllAndCountsWhatDidNotFit) {
  struct Step {
    int32_t append;   // bytes appended (> 0), or 0 for a take
    int32_t dropped;  // bytes the append refused
    int32_t length;   // held after the step
    int32_t taken;    // bytes the take gave (takes only)
  };
  struct Case {
    const char* what;
    int32_t capacity;
    std::vector<Step> steps;
    int64_t droppedTotal;
  };
  const Case cases[] = {
      {"appends fill it up to the capacity", 16, {{6, 0, 6, 0}, {10, 0, 16, 0}}, 0},
      {"an append past the capacity keeps what fits and reports the rest",
       16,
       {{10, 0, 10, 0}, {10, 4, 16, 0}},
       4},
      {"a take empties it and the next append starts at the front again",
       16,
       {{12, 0, 12, 0}, {0, 0, 0, 12}, {16, 0, 16, 0}, {0, 0, 0, 16}},
       0},
      {"a full ring refuses everything until taken",
       8,
       {{8, 0, 8, 0}, {5, 5, 8, 0}, {0, 0, 0, 8}, {5, 0, 5, 0}},
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLCaptureRing ring;
    ASSERT_TRUE(TLRingInit(&ring, c.capacity));
    std::vector<uint8_t> expected;  // the bytes the ring should hold, in order
    uint8_t next = 0;
    for (const Step& s : c.steps) {
      if (s.append > 0) {
        const std::vector<uint8_t> bytes = Counting(static_cast<size_t>(s.append), next);
        next = static_cast<uint8_t>(next + s.append);
        EXPECT_EQ(TLRingAppend(&ring, bytes.data(), s.append), s.dropped);
        expected.insert(expected.end(), bytes.begin(), bytes.begin() + (s.append - s.dropped));
      } else {
        std::vector<uint8_t> out(static_cast<size_t>(c.capacity), 0xEE);
        EXPECT_EQ(TLRingTake(&ring, out.data()), s.taken);
        out.resize(static_cast<size_t>(s.taken));
        EXPECT_EQ(out, expected);
        expected.clear();
      }
      EXPECT_EQ(TLRingLength(&ring), s.length);
    }
    EXPECT_EQ(ring.droppedBytes, c.droppedTotal);
    TLRingFree(&ring);
  }
  TLCaptureRing refused;
  EXPECT_FALSE(TLRingInit(&refused, 0));
}

TEST(CaptureRingTest, AlignmentKeepsWholeAnalysisFramesAndCarriesTheRestInOrder) {
  // 16-bit samples, frames of 4 samples (8 bytes).
  struct Case {
    const char* what;
    std::vector<uint32_t> chunks;   // bytes of each chunk, numbered on from the last
    std::vector<uint32_t> written;  // bytes written after each chunk
    std::vector<uint32_t> carried;  // bytes carried after each chunk
  };
  const Case cases[] = {
      {"whole frames pass straight through", {16, 8}, {16, 8}, {0, 0}},
      {"a chunk shorter than a frame is carried until one is whole", {2, 4, 2}, {0, 0, 8}, {2, 6, 0}},
      {"the tail of each chunk goes in front of the next", {10, 10, 4}, {8, 8, 8}, {2, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLFrameCarry carry;
    TLResetFrameCarry(&carry, 4, 16);
    EXPECT_EQ(carry.bytes.size(), 16u);  // two frames
    std::vector<uint8_t> all;            // everything captured, in order
    std::vector<uint8_t> out;            // everything written, in order
    uint8_t next = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      const std::vector<uint8_t> chunk = Counting(c.chunks[i], next);
      next = static_cast<uint8_t>(next + c.chunks[i]);
      all.insert(all.end(), chunk.begin(), chunk.end());
      std::vector<uint8_t> aligned;
      EXPECT_EQ(TLAlignToAnalysisFrames(&carry, chunk.data(), c.chunks[i], 4, 16, &aligned), c.written[i])
          << i;
      EXPECT_EQ(carry.count, c.carried[i]) << i;
      out.insert(out.end(), aligned.begin(), aligned.end());
    }
    ASSERT_LE(out.size(), all.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin()))
        << "written bytes are the captured ones in order";
  }
}

TEST(RecordingFormatsTest, EachIndexGivesItsRateWidthAndChannelsAndOnlyMonoBelow48kHzIsPresent) {
  TLInitRecordingFormats();
  struct Case {
    int32_t index;
    uint32_t rate;
    uint16_t bits, channels;
    bool present;
  };
  const Case cases[] = {
      {0, 48000, 8, 1, false},  {1, 48000, 16, 1, false}, {3, 48000, 16, 2, false}, {4, 44100, 8, 1, true},
      {5, 44100, 16, 1, true},  {6, 44100, 8, 2, false},  {7, 44100, 16, 2, false}, {9, 22050, 16, 1, true},
      {13, 11025, 16, 1, true}, {17, 8000, 16, 1, true},  {19, 8000, 16, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const TLWaveFormat f = TLRecordingFormatForIndex(c.index);
    EXPECT_EQ(f.formatTag, kTLWaveTagPcm);
    EXPECT_EQ(f.sampleRate, c.rate);
    EXPECT_EQ(f.bitsPerSample, c.bits);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.blockAlign, c.channels * c.bits / 8);
    EXPECT_EQ(f.bytesPerSecond, c.rate * f.blockAlign);
    EXPECT_EQ(g_TLRecordingFormatPresent[c.index] != 0, c.present);
  }
}

TEST(RecordingFormatsTest, TheDeviceBufferIsCutToWholeAnalysisFramesWithinItsRange) {
  struct Case {
    const char* what;
    uint32_t lowest, highest, inForce, bytesPerFrame, hop, bits, expected;
  };
  const Case cases[] = {
      {"512 frames of 16-bit mono become one 441-sample frame", 64, 4096, 512, 2, 441, 16, 441},
      {"already whole frames stay", 64, 4096, 882, 2, 441, 16, 882},
      {"a minimum above the cut grows it by whole frames", 600, 4096, 512, 2, 441, 16, 882},
      {"no whole size within the range leaves it", 600, 800, 512, 2, 441, 16, 512},
      {"power-of-two hop of a larger buffer", 64, 8192, 8192, 2, 441, 16, 7938},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TLMatchBufferFrames(c.lowest, c.highest, c.inForce, c.bytesPerFrame, c.hop, c.bits),
              c.expected);
  }
}

TEST(CaptureMeterTest, LevelsLeadInCorrectionAndLatencyFollowTheirScales) {
  auto level16 = [](double amplitude) {
    std::vector<uint8_t> bytes(2 * 4410);
    for (size_t i = 0; i < 4410; ++i) {
      const auto s = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 440.0 * i / 44100)));
      std::memcpy(bytes.data() + 2 * i, &s, 2);
    }
    return TLMeterLevel(bytes.data(), static_cast<uint32_t>(bytes.size()), 16, 255);
  };
  EXPECT_EQ(level16(0.0), 0u);
  EXPECT_EQ(level16(32767.0), 255u);                        // rms 23170 is above full scale: the top
  EXPECT_EQ(level16(23166.269 / 32 * std::sqrt(2.0)), 0u);  // rms at the floor
  const uint32_t quiet = level16(300.0);
  const uint32_t loud = level16(8000.0);
  EXPECT_GT(loud, quiet);
  EXPECT_GE(loud, kTLMeterLoudLevel);
  EXPECT_LT(quiet, kTLMeterLoudLevel);
  const std::vector<uint8_t> silent8(100, 128);
  EXPECT_EQ(TLMeterLevel(silent8.data(), 100, 8, 255), 0u);

  // 2.0 s of count-in at 44100 Hz, 16 bits; the first chunk of 0.1 s arrives 0.3 s after the
  // metronome started: 0.2 s of audio never reached the ring.
  EXPECT_EQ(TLLeadInCorrection(8820, 0.3, 44100, 16), 17640);
  EXPECT_EQ(177280 - TLLeadInCorrection(8820, 0.3, 44100, 16), 159640);

  struct Latency {
    float in, out;
  };
  for (const Latency& l :
       {Latency{1.0f, 1.8f}, Latency{7.0f, 5.0f}, Latency{2.04f, 2.0f}, Latency{2.05f, 2.1f},
        Latency{2.15f, 2.2f}, Latency{1.85f, 1.9f}, Latency{3.0f, 3.0f}}) {
    EXPECT_FLOAT_EQ(TLClampLatency(l.in), l.out) << l.in;
  }
}

}  // namespace
