// Wave playback: the play range in blocks, priming, the fill's output through the file back end
// (against an offline render of the same range), a stop while the fill waits for its lock, the
// null back end without a device, and the clipping of the buffer conversion.
#include "audio/wave_playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/audio_globals.h"
#include "audio/note_synthesis.h"
#include "audio/synth_fixture.h"
#include "common/wait_until.h"
#include "host/audio_output.h"
#include "host/clock.h"
#include "platform/files/preferences.h"
#include "platform/tasks/tasks.h"
#include "song/time_base.h"

namespace {

using namespace synth_test;
namespace out = host::audio;

std::atomic<int> g_stops{0};
void CountStop(CWavePlayback*) { ++g_stops; }

class WavePlaybackTest : public SynthTest {
 protected:
  void SetUp() override {
    SynthTest::SetUp();
    g_stops = 0;
    g_TLWavePlaybackStopped = CountStop;
    wav_ = audio_test::Folder() / "played.wav";
  }
  void TearDown() override {
    host::Clock_UseReal();
    SynthTest::TearDown();
  }
  // A track of three notes over 1.2 s; the file back end writes `wav_`.
  void MakeSong(out::OutputPacing pacing) {
    MakeTrack();
    for (int n = 0; n < 3; ++n) {
      Tone tone;
      tone.start = 0.05 + 0.4 * n;
      tone.frames = 35;
      tone.harmonics = 6;
      tone.frequency = 220.0 * (n + 2) / 2.0;
      tone.level = 4000.0;
      AddNote(tone);
    }
    g_TLTracks[0].frameCount = 120;  // 1.2 s
    out::Output_SelectBackend(out::OutputBackend::kFile, wav_.string(), pacing);
  }
  std::vector<int16_t> Played() const {
    const std::vector<uint8_t> bytes = audio_test::ReadFile(wav_);
    std::vector<int16_t> samples(bytes.size() < 44 ? 0 : (bytes.size() - 44) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
  }
  audio_test::fs::path wav_;
};

TEST_F(WavePlaybackTest, OpenChecksTheRangeAndCountsItInBlocks) {
  MakeSong(out::OutputPacing::kAsFastAsPossible);
  struct Case {
    float start;
    float end;
    bool opens;
    uint32_t startBlock;
    uint32_t endBlock;
  };
  const uint32_t trackEnd = static_cast<uint32_t>(TLGetTrackDuration(0) * 44100 + 0.5) / 512;
  const Case cases[] = {
      {2.0f, 2.0f, false, 0, 0},   // empty
      {1.0f, 0.5f, false, 0, 0},   // reversed
      {2.0f, -1.0f, false, 0, 0},  // from beyond the track's end to its end: empty
      {0.5f, -1.0f, true, 43, trackEnd}, {-1.0f, 0.3f, true, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CWavePlayback playback;
    EXPECT_EQ(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, c.start, c.end), c.opens);
    if (!c.opens) continue;
    EXPECT_EQ(playback.StartBlock(), c.startBlock);
    EXPECT_EQ(playback.EndBlock(), c.endBlock);
    playback.Dispose();
  }
  g_TLCurrentTrack = 3;  // no such track
  CWavePlayback playback;
  EXPECT_FALSE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, -1.0f, -1.0f));
  EXPECT_TRUE(audio_test::AlertTexts().empty());
}

// A range shorter than one buffer: one buffer is primed (an eighth of a second in whole blocks,
// 5,120 frames), it reaches the end block and the queue stops after it; its frames past the end
// block are silent.
TEST_F(WavePlaybackTest, ARangeShorterThanABufferPrimesOneBuffer) {
  MakeSong(out::OutputPacing::kAsFastAsPossible);
  CWavePlayback playback;
  ASSERT_TRUE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, 0.1f, 0.15f));
  ASSERT_TRUE(playback.PrimeBuffers());
  EXPECT_EQ(playback.BufferBytes(), 10240u);
  EXPECT_EQ(playback.BufferCount(), 1);
  ASSERT_TRUE(playback.Start(true));
  ASSERT_TRUE(melo_test::WaitUntil([] { return g_stops == 1; }, 5000));
  playback.Dispose();
  const std::vector<int16_t> samples = Played();
  ASSERT_EQ(samples.size(), 5120u);
  const size_t rangeFrames = (playback.EndBlock() - playback.StartBlock()) * 512;
  int peak = 0;
  for (size_t i = 0; i < rangeFrames; ++i) peak = std::max(peak, std::abs(int{samples[i]}));
  EXPECT_GT(peak, 1000);
  for (size_t i = rangeFrames; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

// Buffer by buffer, the played audio is the offline render of the whole range with both range
// edges, converted to 16 bits.
TEST_F(WavePlaybackTest, PlayedAudioIsTheRenderOfTheRange) {
  MakeSong(out::OutputPacing::kAsFastAsPossible);
  CWavePlayback playback;
  ASSERT_TRUE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, -1.0f, -1.0f));
  ASSERT_TRUE(playback.PrimeBuffers());
  EXPECT_EQ(playback.BufferCount(), 3);
  ASSERT_TRUE(playback.Start(true));
  EXPECT_TRUE(playback.IsRunning());
  EXPECT_TRUE(playback.IsPlayingTrack());
  ASSERT_TRUE(melo_test::WaitUntil([] { return g_stops == 1; }, 10000));
  const int64_t played = playback.PlayedFrames();
  playback.Dispose();
  const std::vector<int16_t> samples = Played();
  const int32_t rangeFrames = static_cast<int32_t>(playback.EndBlock() * 512);
  EXPECT_EQ(static_cast<int64_t>(samples.size()), played);
  ASSERT_EQ(samples.size(), static_cast<size_t>((rangeFrames + 5119) / 5120 * 5120));

  g_TLChunkAtRangeStart = 1;
  g_TLChunkAtRangeEnd = 1;
  const std::vector<float> expected = Render(0, rangeFrames, true);
  int worst = 0;
  for (int32_t i = 0; i < rangeFrames; ++i) {
    const auto value = static_cast<int16_t>(std::clamp(expected[i], -32768.0f, 32767.0f));
    worst = std::max(worst, std::abs(samples[i] - value));
  }
  EXPECT_LE(worst, 1);
  EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 3000);
}

// With the clock held, the fill of the first returned buffer waits for its lock; a stop then ends
// the fill within its 10 ms tries, nothing more is enqueued and the stop does not hang.
TEST_F(WavePlaybackTest, AStopWhileTheFillWaitsForItsLockEndsIt) {
  host::Clock_InstallManual(5'000'000);
  MakeSong(out::OutputPacing::kClock);
  CWavePlayback playback;
  ASSERT_TRUE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, -1.0f, -1.0f));
  ASSERT_TRUE(playback.PrimeBuffers());
  ASSERT_TRUE(playback.Start(true));
  ASSERT_EQ(Mutex_Lock(&WaveFillLock, kWaitForever), 0);
  host::Clock_Advance(int64_t{5120} * 1'000'000 / 44100 + 1000);  // the first buffer has played
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(playback.Stop());
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count(), 1.0);
  Mutex_Unlock(&WaveFillLock);
  EXPECT_EQ(g_stops.load(), 1);
  EXPECT_EQ(playback.State(), 3);
  EXPECT_EQ(playback.PlayedFrames(), 5120);
  playback.Dispose();
  EXPECT_EQ(Played().size(), 5120u);  // the later buffers never played
}

// Without any output device the play is reported once and still runs at real time to its end.
TEST_F(WavePlaybackTest, WithoutADeviceThePlayIsReportedOnceAndRunsAtRealTime) {
  MakeSong(out::OutputPacing::kClock);
  out::Output_SelectBackend(out::OutputBackend::kNull);
  CWavePlayback playback;
  ASSERT_TRUE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, 0.0f, 0.3f));
  ASSERT_EQ(audio_test::AlertTexts().size(), 1u);
  EXPECT_EQ(audio_test::AlertTexts()[0].find(u"Device could not be opened."), 0u);
  ASSERT_TRUE(playback.PrimeBuffers());
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(playback.Start(true));
  ASSERT_TRUE(melo_test::WaitUntil([] { return g_stops == 1; }, 5000));
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 0.3);
  EXPECT_EQ(playback.PlayedFrames(), 3 * 5120);
  playback.Dispose();
  EXPECT_EQ(audio_test::AlertTexts().size(), 1u);
}

// A device named in the settings that no longer exists: the device error box, and nothing plays.
TEST_F(WavePlaybackTest, AMissingDeviceFromTheSettingsIsReportedAndNothingPlays) {
  MakeSong(out::OutputPacing::kClock);
  out::Output_SelectBackend(out::OutputBackend::kAlsa);
  ASSERT_TRUE(Reg_SetString(1, u"TL Output Audio Device", u"melograver_gone_device", 1));
  CWavePlayback playback;
  EXPECT_FALSE(playback.Open(nullptr, &g_TLPlaybackFormat, nullptr, true, -1.0f, -1.0f));
  EXPECT_FALSE(playback.PrimeBuffers());
  EXPECT_FALSE(playback.Start(true));
  ASSERT_EQ(audio_test::AlertTexts().size(), 1u);
  EXPECT_EQ(audio_test::AlertTexts()[0],
            u"Device could not be opened.\n\nPlease try selecting an alternative playback device from "
            u"Veyra>Preferences...");
  EXPECT_TRUE(Reg_SetString(1, u"TL Output Audio Device", u"", 1));  // the default device again
}

TEST(WavePlaybackConversion, SamplesAreClippedAndTruncatedTowardZero) {
  const float chunk[] = {40000.0f, -40000.0f, 1.9f, -1.9f, 32767.4f, -32768.0f};
  int16_t buffer[8];
  std::memset(buffer, 0x55, sizeof buffer);
  EXPECT_EQ(TLConvertChunkToBuffer(chunk, 6, 0, 8, 1, buffer), 16u);
  const int16_t expected[] = {32767, -32768, 1, -1, 32767, -32768, 0, 0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer[i], expected[i]) << i;
  // From an offset inside the chunk.
  EXPECT_EQ(TLConvertChunkToBuffer(chunk, 6, 4, 3, 1, buffer), 6u);
  EXPECT_EQ(buffer[0], 32767);
  EXPECT_EQ(buffer[2], 0);
}

}  // namespace
