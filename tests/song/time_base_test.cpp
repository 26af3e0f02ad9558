// Track time base: the figures each sample rate gets, frame conversions, the recording flag and
// the level tables.
#include "song/time_base.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/test_support.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"

namespace {

// These stand at namespace scope so that the lambdas installed as time base services can use them
// without a capture.
bool g_recording = false;
uint8_t g_playbackMode = 0;
int g_playbackResets = 0;
TLWaveFormat g_currentFormat = {};

class TimeBaseTest : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    g_recording = false;
    g_playbackMode = 0;
    g_playbackResets = 0;
  }
  void TearDown() override { melo_test::ResetEngine(); }

  // Makes `count` empty tracks (records cleared) at the given rate; track 0 is current.
  static void MakeTracks(uint32_t count, uint32_t sampleRate) {
    // Writes the table directly instead of calling TLAddTrack. Only the rate and the sample width
    // are set, so on a second call within a test the other fields keep their earlier values.
    g_TLTrackCount = count;
    g_TLCurrentTrack = 0;
    for (uint32_t t = 0; t < count; ++t) {
      g_TLTracks[t].waveFormat.sampleRate = sampleRate;
      g_TLTracks[t].waveFormat.bitsPerSample = 16;
    }
  }
};

TEST_F(TimeBaseTest, FiguresForEachSampleRate) {
  struct Case {
    uint32_t rate;
    uint32_t frameLength;
    double periodMs;
    uint32_t bins;  // analysis bins u: frequency step = rate / 2 / u
    int32_t framesPerBlock;
    // Half the sample rate, but no more than 24000: a rate of 96000 gives 24000, not 48000.
    float highestHz;
  };
  // The frame length grows with the rate, which keeps the period between 8 and 12 ms: 512 / 44100
  // is 11.61 ms and 64 / 8000 is 8 ms. In each row the bins are twice the frame length.
  const Case cases[] = {
      {44100, 512, 11.6100, 1024, 64, 22050.0f}, {48000, 512, 10.6667, 1024, 64, 24000.0f},
      {8000, 64, 8.0, 128, 64, 4000.0f},         {96000, 1024, 10.6667, 2048, 64, 24000.0f},
      {22050, 256, 11.6100, 512, 64, 11025.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // Clears the figures of the previous rate, so that each row is worked out from the start.
    TLResetTimeBaseGlobals();
    MakeTracks(1, c.rate);
    // -1 means the current track, which MakeTracks has set to 0.
    TLInitTrackAnalysis(-1);
    const TLTrack& t = g_TLTracks[0];
    EXPECT_EQ(t.frameLength, c.frameLength);
    EXPECT_EQ(t.analysisLength, c.frameLength);
    EXPECT_DOUBLE_EQ(t.framePeriod, static_cast<double>(c.frameLength) / c.rate);
    EXPECT_NEAR(t.framePeriod * 1000.0, c.periodMs, 0.001);
    EXPECT_FLOAT_EQ(t.frequencyStep, c.rate / 2.0f / c.bins);
    EXPECT_EQ(g_TLFramesPerBlock, c.framesPerBlock);
    EXPECT_EQ(g_TLExtraFrames, c.framesPerBlock);
    EXPECT_EQ(g_TLBlockExponent, 7);
    EXPECT_FLOAT_EQ(t.bandStep, c.rate / 2.0f / c.frameLength / c.framesPerBlock);
    EXPECT_FLOAT_EQ(t.highestFrequency, c.highestHz);
    EXPECT_FLOAT_EQ(TLUpperAnalysisFrequency, c.highestHz);
    EXPECT_FLOAT_EQ(t.lowestFrequency, 20.6f);
    EXPECT_FLOAT_EQ(g_TLAnalysisWindowTime, 1.0f / 64.0f);
  }
  // The worked figures at 44.1 kHz.
  TLResetTimeBaseGlobals();
  MakeTracks(1, 44100);
  TLInitTrackAnalysis(0);
  // 22050 / 1024 bins is 21.53 Hz; the band step divides 22050 by 512 and then by 64, giving 0.673
  // Hz.
  EXPECT_NEAR(g_TLTracks[0].frequencyStep, 21.53f, 0.01f);
  EXPECT_NEAR(g_TLTracks[0].bandStep, 0.673f, 0.001f);
  // A block is 64 frames of 512 samples, 32768 in all, and at 16 bits each sample takes two bytes.
  // The overlap is the same size because the extra frames are also 64.
  EXPECT_EQ(TLGetBlockSamples(), 32768);
  EXPECT_EQ(TLGetBlockBytes(), 65536);
  EXPECT_EQ(TLGetOverlapSamples(), 32768);
}

TEST_F(TimeBaseTest, RangesAndDefaults) {
  TLSetAnalysisRange(-1);  // no track
  EXPECT_FLOAT_EQ(TLUpperAnalysisFrequency, 22050.0f);
  EXPECT_EQ(g_TLShownFrequencyRange[0], 20);
  EXPECT_EQ(g_TLShownFrequencyRange[1], 4434);
  EXPECT_FLOAT_EQ(g_TLNoteFrequencyRange[0], 21.0f);
  EXPECT_FLOAT_EQ(g_TLNoteFrequencyRange[1], 4186.0f);
  // The pitches are MIDI note numbers, 69 + 12 log2(f / 440): 21 Hz gives 16.33 and 4186 Hz gives
  // 108.
  EXPECT_NEAR(g_TLNotePitchRange[0], 16.33f, 0.01f);
  EXPECT_NEAR(g_TLNotePitchRange[1], 108.0f, 0.01f);
  float window = 0.0f;
  TLDefaultWindowTime(&window);
  EXPECT_FLOAT_EQ(window, 0.015625f);

  // A track without a rate gets 44100 Hz.
  MakeTracks(1, 0);
  TLInitTrackAnalysis(0);
  EXPECT_EQ(g_TLTracks[0].waveFormat.sampleRate, 44100u);
  EXPECT_EQ(g_TLTracks[0].frameLength, 512u);

  // A track with frames but no rate (a damaged project) must not get an infinite period.
  g_TLTracks[0].frameCount = 100;
  g_TLTracks[0].waveFormat.sampleRate = 0;
  TLInitTrackAnalysis(0);
  EXPECT_TRUE(std::isfinite(g_TLTracks[0].framePeriod));
  // A period of 0 would also count as finite, so the sign is checked separately.
  EXPECT_GT(g_TLTracks[0].framePeriod, 0.0);

  // Invalid tracks change nothing.
  TLInitTrackAnalysis(5);
  EXPECT_EQ(TLGetFrameCount(5), 0u);
  EXPECT_EQ(TLGetFrameCount(-3), 0u);
}

TEST_F(TimeBaseTest, ATrackInitialisedWhileRecordingIsMarked) {
  g_TLTimeBaseServices.isRecording = [] { return g_recording; };
  g_TLTimeBaseServices.playbackMode = [] { return g_playbackMode; };
  g_TLTimeBaseServices.resetPlaybackMode = [] { ++g_playbackResets; };
  MakeTracks(1, 48000);
  // The old flag must go: the mark replaces the flags instead of being added to them, so the
  // result is exactly 0x02.
  g_TLTracks[0].flags = 0x04;
  g_recording = true;
  g_playbackMode = 0x03;
  TLInitTrackAnalysis(0);
  EXPECT_EQ(g_TLTracks[0].flags, 0x02);
  EXPECT_EQ(g_playbackResets, 1);

  g_recording = false;
  TLInitTrackAnalysis(0);
  EXPECT_EQ(g_TLTracks[0].flags, 0x00);
  // Still 1, because an initialisation outside a recording does not reset the playback mode.
  EXPECT_EQ(g_playbackResets, 1);

  // A track that already has frames keeps its flags.
  g_recording = true;
  g_TLTracks[0].frameCount = 10;
  TLInitTrackAnalysis(0);
  EXPECT_EQ(g_TLTracks[0].flags, 0x00);
}

TEST_F(TimeBaseTest, FrameConversions) {
  MakeTracks(2, 44100);
  TLInitTrackAnalysis(0);
  TLInitTrackAnalysis(1);
  g_TLTracks[0].frameCount = 1000;
  const double period = 512.0 / 44100.0;

  double snapped = -1.0;
  // 1.0 s is 86.13 frames, so the frame is 86, and its start lies at 86 * 512 / 44100 = 0.99846 s.
  EXPECT_EQ(TLSnapToFrame(1.0, &snapped), 86);
  EXPECT_NEAR(snapped, 0.99846, 0.00001);
  // Times before the start are held at frame 0.
  EXPECT_EQ(TLSnapToFrame(-3.0, &snapped), 0);
  EXPECT_DOUBLE_EQ(snapped, 0.0);

  struct Case {
    int32_t frame;
    double seconds;
    double endTime;
  };
  // The end time is that of the following frame, held at the duration: frame 999 ends at 1000
  // periods, and frame 5000 gives the same.
  const Case cases[] = {
      {0, 0.0, period},
      {10, 10 * period, 11 * period},
      {999, 999 * period, 1000 * period},
      {5000, 1000 * period, 1000 * period},  // beyond the frames: the duration
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(TLFramesToSeconds(c.frame, -1), c.seconds) << c.frame;
    EXPECT_DOUBLE_EQ(TLFrameEndTime(c.frame, 0), c.endTime) << c.frame;
  }
  // Track 1 has no frames: every conversion gives 0.
  EXPECT_DOUBLE_EQ(TLFramesToSeconds(10, 1), 0.0);
  EXPECT_DOUBLE_EQ(TLFrameEndTime(10, 1), 0.0);

  EXPECT_DOUBLE_EQ(TLGetTrackDuration(-1), 1000 * period);
  EXPECT_DOUBLE_EQ(TLGetTrackDuration(-7), 1000 * period);  // other negatives read track 0
  EXPECT_DOUBLE_EQ(TLGetTrackDuration(1), 0.0);
  EXPECT_DOUBLE_EQ(TLFrameSpanSeconds(3), 3 * period);

  EXPECT_EQ(TLFrameToSample(10, 0), 5120);
  EXPECT_EQ(TLSampleToFrame(5120, 0), 10);
  // Half a millisecond is about 22 samples at 44100 Hz: 5119 + 22 passes 5120 and counts as frame
  // 10, while 5000 + 22 does not. The remainder is dropped, not rounded.
  EXPECT_EQ(TLSampleToFrame(5119, 0), 10);  // the half-millisecond allowance
  EXPECT_EQ(TLSampleToFrame(5000, 0), 9);
  EXPECT_EQ(TLSampleToFrame(5120, 7), 0);
}

TEST_F(TimeBaseTest, BlockBytesFollowTheCurrentWaveFormat) {
  MakeTracks(1, 44100);
  TLInitTrackAnalysis(0);
  g_currentFormat = {};
  g_currentFormat.bitsPerSample = 24;
  g_TLTimeBaseServices.currentWaveFormat = [] { return static_cast<const TLWaveFormat*>(&g_currentFormat); };
  // The track itself has 16 bits, so three bytes per sample show that the format from the service
  // is the one used.
  EXPECT_EQ(TLGetBlockBytes(), 32768 * 3);
  EXPECT_EQ(TLGetOverlapBytes(), 32768 * 3);
  g_TLCurrentTrack = -1;
  // Without a current track there is no frame length to multiply, and the result is 0.
  EXPECT_EQ(TLGetBlockSamples(), 0);
}

TEST_F(TimeBaseTest, LevelTables) {
  TLBuildLevelTables();
  // Level 0 has no logarithm, so the table holds a floor of -90 dB there. 16384 is half of 32768,
  // which is -6.0206 dB.
  EXPECT_FLOAT_EQ(g_TLLevelDbTable[0], -90.0f);
  EXPECT_NEAR(g_TLLevelDbTable[16384], -6.0206f, 0.0001f);
  EXPECT_NEAR(g_TLLevelDbTable[32767], 0.0f, 0.001f);
  EXPECT_FLOAT_EQ(g_TLDbGainTable[0], 32767.0f);
  // The index counts 128 steps to a decibel: 768 is 6 dB down and 11520 is 90 dB down. From the
  // next step on the gain is exactly 0.
  EXPECT_NEAR(g_TLDbGainTable[768], 16422.0f, 1.0f);
  EXPECT_NEAR(g_TLDbGainTable[11520], 32767.0f * std::pow(10.0f, -90.0f / 20.0f), 0.01f);
  EXPECT_FLOAT_EQ(g_TLDbGainTable[11521], 0.0f);
  EXPECT_FLOAT_EQ(g_TLDbGainTable[23040], 0.0f);
  // 1000 Hz is the reference and keeps gain 1 at every level; below 20 Hz the gain is 0.
  for (int row = 0; row < kTLLoudnessRows; ++row) {
    EXPECT_NEAR(g_TLLoudnessTable[row][1000], 1.0f, 1e-6f) << row;
    EXPECT_FLOAT_EQ(g_TLLoudnessTable[row][19], 0.0f) << row;
  }
  // At 20 Hz (a contour row) and 60 dB: 10^((C2 L^2 + C1 L + C0 - L) / 20).
  const float level = 60.0f;
  const float atTwenty =
      std::pow(10.0f, (-0.00927f * level * level + 3.669f * level - 217.2f - level) / 20.0f);
  // Row 30 holds the level of 60 dB. The exponent is -90.432 / 20, so the gain is only about
  // 0.00003 and the tolerance has to be relative.
  EXPECT_NEAR(g_TLLoudnessTable[30][20], atTwenty, atTwenty * 1e-4f);
  // Half-way between 1000 and 1500 Hz the coefficients are the mean of both rows.
  const float c0 = 0.7f, c1 = 0.972f, c2 = 0.0003f;
  // The exponent is (1.08 + 58.32 + 0.7 - 60) / 20 = 0.005, a gain of about 1.012.
  const float mid = std::pow(10.0f, (c2 * level * level + c1 * level + c0 - level) / 20.0f);
  EXPECT_NEAR(g_TLLoudnessTable[30][1250], mid, mid * 1e-4f);
  EXPECT_GT(g_TLLoudnessTable[30][14999], 0.0f);
}

}  // namespace
