// Analysis parameters: the maximum-notes word, spectrum size and derived frame counts, and the
// reset of the process-wide records.
#include "analysis/analysis_globals.h"

#include <gtest/gtest.h>

#include "analysis/analysis_context.h"
#include "analysis/context_setup.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis_fixture.h"

namespace {

// Checks how the maximum-notes word and the sample rate become the process-wide analysis settings,
// how a context keeps its own copy of them, and how a measurement segment shrinks beside noisy
// frames. Each test builds its track with SetUpTrack, which resets the globals first, so nothing
// carries over from an earlier case, and ends with TearDownTrack. In the table here, 12 and 0xFE00
// differ only in the full-preset flag, and 0xFF01 is the one word whose two upper limits differ,
// 4300 and 1800 Hz.
TEST(AnalysisGlobals, MaximumNotesWordSetsCountFlagsAndRange) {
  const struct {
    uint16_t word;
    int notes;
    bool reduced, partial, full, midRange, twoNotes;
    float lowest, highest, highestAlt;
  } cases[] = {
      {12, 12, false, false, false, false, false, 31.0f, 4300.0f, 4300.0f},
      {1, 1, true, true, false, false, false, 31.0f, 4300.0f, 4300.0f},
      {0, 0, true, true, false, false, false, 31.0f, 4300.0f, 4300.0f},
      {0xFE00, 12, false, false, true, false, false, 31.0f, 4300.0f, 4300.0f},
      {0xFF00, 8, true, false, false, true, false, 80.0f, 1100.0f, 1100.0f},
      {0xFF01, 8, true, false, false, false, false, 40.0f, 4300.0f, 1800.0f},
      {0xFF02, 2, true, false, false, false, true, 31.0f, 550.0f, 550.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    analysis_test::SetUpTrack(44100, c.word);
    EXPECT_EQ(g_TLMaxNotes, c.notes);
    EXPECT_EQ(g_TLReducedPolyphony, c.reduced);
    EXPECT_EQ(g_TLPartialPolyphony, c.partial);
    EXPECT_EQ(g_TLPresetFull, c.full);
    EXPECT_EQ(g_TLPresetMidRange, c.midRange);
    EXPECT_EQ(g_TLPresetTwoNotes, c.twoNotes);
    EXPECT_EQ(g_TLLowestFundamental, c.lowest);
    EXPECT_EQ(g_TLHighestFundamental, c.highest);
    EXPECT_EQ(g_TLHighestFundamentalAlt, c.highestAlt);
    analysis_test::TearDownTrack();
  }
}

// A worker's context carries the option as the run's set-up mapped it; the globals changing while
// the run goes on (the shell setting the option for the next one) do not reach its passes.
TEST(AnalysisGlobals, ContextKeepsTheRunsMaximumNotesSettings) {
  // The rows have no column for the full preset because none of them uses 0xFE00; the flag is
  // expected to be false throughout.
  const struct {
    uint16_t word;
    int notes;
    bool reduced, partial, midRange, twoNotes;
    float lowest, highest, highestAlt;
  } cases[] = {
      {1, 1, true, true, false, false, 31.0f, 4300.0f, 4300.0f},
      {0xFF00, 8, true, false, true, false, 80.0f, 1100.0f, 1100.0f},
      {0xFF01, 8, true, false, false, false, 40.0f, 4300.0f, 1800.0f},
      {0xFF02, 2, true, false, false, true, 31.0f, 550.0f, 550.0f},
  };
  for (const auto& c : cases) {
    // The trace prints the word in decimal, so a failure in the 0xFF01 row is reported as 65281.
    SCOPED_TRACE(c.word);
    analysis_test::SetUpTrack(44100, c.word);
    TLAnalysisContext ctx;
    ASSERT_TRUE(TLInitAnalysisContext(&ctx));
    // The overwriting must come after the context is initialised and before its settings are read.
    // The note count and the limits written here occur in no row, so a setting that still followed
    // the globals would fail the comparison.
    g_TLMaxNotes = 12;
    g_TLReducedPolyphony = g_TLPartialPolyphony = g_TLPresetMidRange = g_TLPresetTwoNotes = false;
    g_TLLowestFundamental = 20.0f;
    g_TLHighestFundamental = g_TLHighestFundamentalAlt = 8000.0f;
    const TLAnalysisSettings& s = ctx.settings;
    EXPECT_EQ(s.maxNotes, c.notes);
    EXPECT_EQ(s.reducedPolyphony, c.reduced);
    EXPECT_EQ(s.partialPolyphony, c.partial);
    EXPECT_FALSE(s.presetFull);
    EXPECT_EQ(s.presetMidRange, c.midRange);
    EXPECT_EQ(s.presetTwoNotes, c.twoNotes);
    EXPECT_EQ(s.lowestFundamental, c.lowest);
    EXPECT_EQ(s.highestFundamental, c.highest);
    EXPECT_EQ(s.highestFundamentalAlt, c.highestAlt);
    TLFreeAnalysisContext(&ctx);
    analysis_test::TearDownTrack();
  }
}

TEST(AnalysisGlobals, DerivedCountsAt44100) {
  analysis_test::SetUpTrack(44100);
  const TLAnalysisParams& a = g_TLAnalysis;
  EXPECT_EQ(a.hop, 512);
  EXPECT_EQ(a.framesPerBlock, 64);
  // Three blocks of 64 frames at 512 samples each, 98304 samples in all.
  EXPECT_EQ(a.jobSampleCount, (2 * 64 + 64) * 512);
  // At 44100 / 512 = 86.13 frames per second, 0.075 s is 6.46 frames and gives 6; the 0.0125 s
  // below is 1.08 frames and gives 1.
  EXPECT_EQ(a.spectrumLeadInFrames, 6);  // 0.075 s
  EXPECT_EQ(a.regionMarginFrames, 1);    // 0.0125 s
  EXPECT_EQ(g_TLHarmonicInNoiseSearchBlocks, 1);
  EXPECT_EQ(a.confirmationFrames, 3);
  EXPECT_EQ(a.lookAheadFrames, a.confirmationFrames + a.lookBackFrames);
  EXPECT_GT(a.tailFrames, a.lookBackFrames);
  EXPECT_LE(a.tailFrames, a.extraFrames);
  EXPECT_EQ(g_TLMeasureWindow.size(), static_cast<size_t>(2 * 6 * 512));  // 0.065 s = 5.6 frames
  // Half of the 44100 Hz rate, although SetUpTrack passes 20000 to the set-up.
  EXPECT_EQ(g_TLAnalysis.maxAnalysisFrequency, 22050.0f);
  // Called directly so that the emptied tables can be checked. `a` refers to the global record
  // itself, so its values have to be compared before this call.
  TLResetAnalysisGlobals();
  EXPECT_TRUE(g_TLSineTable.empty());
  EXPECT_TRUE(g_TLBandTable.empty());
  EXPECT_EQ(g_TLMaxNotes, 12);
  analysis_test::TearDownTrack();
}

// The measurement segment of a frame stops short of a neighbouring frame with strong competing
// energy near the frequency; without a context it is the plain window around the frame's centre.
TEST(AnalysisGlobals, MeasurementSegmentAvoidsStrongNeighbours) {
  analysis_test::SetUpTrack(44100);
  TLAnalysisContext ctx;
  ASSERT_TRUE(TLInitAnalysisContext(&ctx));
  // Silence over the whole job leaves the levels planted below as the only competing energy.
  const std::vector<float> silence(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0.0f);
  TLLoadJob(&ctx, silence.data(), static_cast<int64_t>(silence.size()), 0, 0, false);
  const int32_t hop = g_TLAnalysis.hop;
  const int32_t t = ctx.firstFrame + 20;
  const float f = 440.0f;
  const TLSegment plain = TLMeasureSegment(nullptr, t, 0, false, f);
  const int w = TLAnalysisWindowLength(false, f);
  // The window is centred on the middle of frame t, 256 samples after its first sample at a hop of
  // 512.
  EXPECT_EQ(plain.start, t * hop + hop / 2 - w / 2);
  EXPECT_EQ(plain.end, plain.start + w);
  for (int32_t g = ctx.rowFirstFrame; g < ctx.rowFirstFrame + ctx.rowCount; ++g) {
    TLSpectrumBin* bins = TLSpectrumRow(&ctx, 1, g);
    for (int i = 0; i < g_TLAnalysis.binsUsed; ++i)
      std::fill(bins[i].nearCache, bins[i].nearCache + 5, -1.0f);
  }
  // Competing noise near 440 Hz in frames t - 2 and t + 2, level of amplitude 100.
  for (int32_t g : {t - 2, t + 2}) {
    // The stored level is on the spectrum's scale, so the amplitude of 100 is multiplied by twice
    // the spectrum size and by 1/sqrt(2).
    TLSpectrumRow(&ctx, 1, g)[TLFrequencyToBin(f)].noiseLevel =
        static_cast<float>(100.0 * 2.0 * g_TLAnalysis.spectrumSize * 0.7071067812);
  }
  // The expected level is 562.34, the planted amplitude raised by the factor 5.623413, which shows
  // that the planted value is found before the segment relies on it.
  EXPECT_NEAR(TLNeighbourLevel(&ctx, t + 2, 0, 0, f), 100.0f * 5.623413f, 0.01f);
  const TLSegment narrowed = TLMeasureSegment(&ctx, t, 0, false, f);
  // The end is exclusive, so the segment keeps frames t - 1, t and t + 1, or 1536 samples, and
  // touches neither of the noisy frames.
  EXPECT_EQ(narrowed.start, (t - 1) * hop);
  EXPECT_EQ(narrowed.end, (t + 2) * hop);
  TLFreeAnalysisContext(&ctx);
  analysis_test::TearDownTrack();
}

}  // namespace
