// Peak regions and noise levels (resolution 2 low tones, resolution 1 onsets) and the
// harmonic-in-noise table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/harmonic_in_noise.h"
#include "analysis/frame/peak_regions.h"
#include "analysis_fixture.h"
#include "song/unit_conversion.h"

using analysis_test::MakeSignal;
using analysis_test::Partial;

namespace {

class RegionsTest : public analysis_test::TrackContextTest {
 protected:
  void Build(const std::vector<float>& x) {
    LoadSamples(x);
    const TLAnalysisParams& a = g_TLAnalysis;
    for (int32_t f = ctx_.firstFrame - a.spectrumLeadInFrames;
         f < ctx_.endFrame + a.tailFrames + a.spectrumLeadInFrames; ++f) {
      TLComputeFrameSpectra(&ctx_, 0, static_cast<int64_t>(f) * a.hop);
    }
    TLBuildPeakRegions(&ctx_);
  }
  // Largest level / noise level of resolution-2 bins within reachHz of f over frames [from, to).
  float Res2Max(float freqHz, bool noise, int32_t from, int32_t to, double reachHz = 10.0) {
    const double bw = 44100.0 / (4.0 * g_TLAnalysis.spectrumSize);
    float best = 0.0f;
    for (int32_t t = from; t < to; ++t) {
      const TLSpectrumBin* bins = TLSpectrumRow(&ctx_, 2, t);
      for (int i = 0; i < g_TLAnalysis.binsUsed; ++i) {
        if (std::fabs((i + 1) * bw - freqHz) > reachHz) continue;
        best = std::max(best, noise ? bins[i].noiseLevel : bins[i].level);
      }
    }
    return best;
  }
  int64_t Samples(int32_t frames) const { return static_cast<int64_t>(frames) * g_TLAnalysis.hop; }
};

TEST_F(RegionsTest, SustainedLowToneIsRemovedAndShortOneKeptAsNoise) {
  Build(MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {Partial{3000.0, 80.0}}));
  EXPECT_EQ(Res2Max(80.0f, false, ctx_.firstFrame, ctx_.endFrame), 0.0f);
  EXPECT_EQ(Res2Max(80.0f, true, ctx_.firstFrame, ctx_.endFrame), 0.0f);

  const int32_t mid = ctx_.firstFrame + 30;
  Build(MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0,
                   {Partial{3000.0, 80.0, 0.0, 0.0, Samples(mid), Samples(mid + 1)}}));
  // One frame of tone spreads over about 40 Hz and over the eight frames its windows cover.
  EXPECT_GT(Res2Max(80.0f, true, mid - 8, mid + 8, 40.0), 0.0f);
}

// The resolution-2 frame handed to the next block is taken once regions, centroids and marks are
// built and before removed bins are cleared: a sustained low tone arrives there as a removed
// region (mark 0) with its level, which the next block's continuation can follow. The
// resolution-1 frame is handed over with its raw levels.
TEST_F(RegionsTest, HandedOverFramesKeepRegionsAndRawLevels) {
  Build(MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {Partial{3000.0, 80.0}, Partial{3000.0, 700.0}}));
  const TLSpectrumBin* saved = ctx_.handoverSaved2.data();
  int found = -1;
  for (int i = 0; i < g_TLAnalysis.binsUsed; ++i) {
    if (saved[i].level > 0.0f && std::fabs(saved[i].centroid - 80.0f) < 3.0f) found = i;
  }
  ASSERT_GE(found, 0);
  EXPECT_EQ(saved[found].mark, 0);
  EXPECT_LE(saved[found].regionFirst, found);
  EXPECT_GE(saved[found].regionLast, found);
  // In the block's own table the same frame has the tone removed.
  EXPECT_EQ(TLSpectrumRow(&ctx_, 2, ctx_.endFrame - 1)[found].level, 0.0f);
  // Resolution 1: the raw level of the 700 Hz tone, which the table itself no longer holds.
  const int bin700 = TLFrequencyToBin(700.0f);
  EXPECT_GT(ctx_.handoverSaved1[bin700].level, 1000.0f * g_TLAnalysis.spectrumSize);
  EXPECT_EQ(TLSpectrumRow(&ctx_, 1, ctx_.endFrame - 1)[bin700].level, 0.0f);
}

TEST_F(RegionsTest, NoRegionAbove250HzRemains) {
  Build(MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {Partial{3000.0, 400.0}, Partial{500.0, 120.0}}));
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) {
    const TLSpectrumBin* bins = TLSpectrumRow(&ctx_, 2, t);
    for (int i = 0; i < g_TLAnalysis.binsUsed; ++i) {
      if (bins[i].centroid > 250.0f) {
        ASSERT_EQ(bins[i].level, 0.0f) << t << " " << i;
      }
    }
  }
}

TEST_F(RegionsTest, BroadLowBandIsKeptAsNoiseEvenWhenItLasts) {
  std::vector<Partial> band;
  for (double f = 40.0; f <= 180.0; f += 4.0) band.push_back(Partial{800.0, f, 0.0, f * 0.37});
  Build(MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, band));
  EXPECT_GT(Res2Max(100.0f, true, ctx_.firstFrame, ctx_.endFrame), 0.0f);
}

// A click raises most bins below 1000 Hz by far more than 10 dB: their noise level is set in the
// onset frame; frames well before it stay at 0.
TEST_F(RegionsTest, BroadbandClickSetsTheNoiseLevel) {
  std::vector<float> x(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0.0f);
  const int32_t click = ctx_.firstFrame + 30;
  for (int i = 0; i < 8; ++i) x[static_cast<size_t>(Samples(click) + i)] = 30000.0f;
  Build(x);
  const int bin500 = TLFrequencyToBin(500.0f);
  float during = 0.0f;
  for (int32_t t = click - 4; t <= click + 2; ++t)
    during = std::max(during, TLSpectrumRow(&ctx_, 1, t)[bin500].level);
  EXPECT_GT(during, 0.0f);
  EXPECT_EQ(TLSpectrumRow(&ctx_, 1, click - 12)[bin500].level, 0.0f);
  // The tables hold only noise levels now, each bin its own region, caches empty.
  const TLSpectrumBin& b = TLSpectrumRow(&ctx_, 1, click)[bin500];
  EXPECT_EQ(b.regionFirst, bin500);
  EXPECT_EQ(b.regionLast, bin500);
  EXPECT_EQ(b.nearCache[0], -1.0f);
}

// The regions of one frame are those that starting from every non-zero bin in descending level
// (equal levels in bin order) gives, also with many equal levels, plateaus and empty bins.
TEST(FrameRegions, EqualStartingFromEveryBinInLevelOrder) {
  const auto reference = [](std::vector<TLSpectrumBin>& bins, double binWidth) {
    const auto k = static_cast<int32_t>(bins.size());
    std::vector<int32_t> order;
    for (int32_t i = 0; i < k; ++i) {
      bins[i].regionLevel = 0.0f;
      bins[i].regionFirst = 0xFFFF;
      bins[i].regionLast = 0;
      if (bins[i].level != 0.0f) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
      return bins[x].level > bins[y].level || (bins[x].level == bins[y].level && x < y);
    });
    const double floorGain = DbToGain(-10);
    for (int32_t g : order) {
      if (bins[g].level == 0.0f) continue;
      const double peak = bins[g].level;
      double sum = peak;
      double weighted = (g + 1) * binWidth * peak;
      int32_t first = g;
      int32_t last = g;
      for (const int32_t step : {1, -1}) {
        int32_t& edge = step > 0 ? last : first;
        double smallest = peak;
        for (int32_t i = g + step; i >= 0 && i < k && bins[i].level != 0.0f && bins[i].level <= smallest;
             i += step) {
          smallest = bins[i].level;
          sum += bins[i].level;
          weighted += (i + 1) * binWidth * bins[i].level;
          if (bins[i].level > peak * floorGain) edge = i;
          bins[i].level = 0.0f;
          bins[i].regionFirst = 0xFFFF;
          bins[i].regionLast = 0;
        }
      }
      bins[g].level = static_cast<float>(sum);
      bins[g].centroid = static_cast<float>(weighted / sum);
      bins[g].regionFirst = static_cast<uint16_t>(first);
      bins[g].regionLast = static_cast<uint16_t>(last);
    }
    for (int32_t g = 0; g < k; ++g) {
      if (bins[g].level == 0.0f || bins[g].regionFirst > bins[g].regionLast) continue;
      for (int32_t i = bins[g].regionFirst; i <= bins[g].regionLast; ++i) bins[i].regionLevel = bins[g].level;
    }
  };
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const int32_t k = 1 + static_cast<int32_t>(random() % 300);
    const int levels = 1 + static_cast<int>(random() % (round % 3 == 0 ? 4 : 60));
    std::vector<TLSpectrumBin> bins(static_cast<size_t>(k));
    for (TLSpectrumBin& b : bins) {
      const int step = static_cast<int>(random() % static_cast<unsigned>(levels + 1));
      b.level = step == 0 && random() % 4 == 0 ? 0.0f : 100.0f + 37.5f * static_cast<float>(step);
    }
    std::vector<TLSpectrumBin> expected = bins;
    reference(expected, 5.3833);
    std::vector<int32_t> order;
    TLBuildFrameRegions(bins.data(), k, 5.3833, order);
    for (int32_t i = 0; i < k; ++i) {
      SCOPED_TRACE(testing::Message() << "round " << round << " bin " << i);
      EXPECT_EQ(std::memcmp(&bins[i].level, &expected[i].level, sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&bins[i].regionLevel, &expected[i].regionLevel, sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(&bins[i].centroid, &expected[i].centroid, sizeof(float)), 0);
      EXPECT_EQ(bins[i].regionFirst, expected[i].regionFirst);
      EXPECT_EQ(bins[i].regionLast, expected[i].regionLast);
    }
  }
}

TEST(LowToneThresholds, FallFrom128To48) {
  EXPECT_DOUBLE_EQ(TLLowToneThresholds(100.0, 1.0).upper, 128.0);
  EXPECT_DOUBLE_EQ(TLLowToneThresholds(200.0, 2.0).upper, 96.0);
  EXPECT_NEAR(TLLowToneThresholds(100.0, 1.0).lower, 128.0 * std::pow(10.0, -1.5), 1e-9);
  EXPECT_DOUBLE_EQ(TLLowToneThresholds(300.0, 1.0).lower,
                   48.0 * std::pow(10.0, -1.5) > 4.0 ? 48.0 * std::pow(10.0, -1.5) : 4.0);
}

class NoiseTableTest : public ::testing::Test {
 protected:
  void TearDown() override {
    TLFreeAnalysisContext(&ctx_);
    analysis_test::TearDownTrack();
  }
  TLAnalysisContext ctx_;
};

TEST_F(NoiseTableTest, StrongSineStandsOutRawButNotAfterSmoothing) {
  analysis_test::SetUpTrack(44100);
  ASSERT_TRUE(TLInitAnalysisContext(&ctx_));
  // A sine exactly on a band bin.
  const float freq = TLBandBinFrequency(g_TLBandTable[0].id, 10);
  ASSERT_GT(freq, 0.0f);
  const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {Partial{5000.0, freq}}, 10.0, 3);
  TLLoadJob(&ctx_, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
  TLBuildNoiseTable(&ctx_, true);
  const int32_t m = g_TLHarmonicInNoiseSearchBlocks;
  const int32_t t = ctx_.firstFrame + 20;
  const TLNoiseProbe* slots =
      ctx_.noise.data() + static_cast<size_t>(t - ctx_.firstFrame + m) * kTLNoiseSlots;
  const TLNoiseProbe& probe = slots[9];
  EXPECT_EQ(probe.frequency, freq);
  EXPECT_EQ(probe.valid, 1);
  EXPECT_EQ(probe.bandId, static_cast<uint8_t>(g_TLBandTable[0].id));
  EXPECT_NEAR(probe.level, 5000.0f, 50.0f);
  EXPECT_LT(probe.amplitudeLeft, 100.0f);
  // The level near f is the smaller of the raw levels beside it: the noise, not the tone.
  EXPECT_GT(TLNoiseLevelNear(&ctx_, t, freq), 0.0f);
  EXPECT_LT(TLNoiseLevelNear(&ctx_, t, freq), 50.0f);
  EXPECT_EQ(TLNoiseLevelNear(&ctx_, t, 25000.0f), -1.0f);
  EXPECT_EQ(TLNoiseLevelNear(&ctx_, ctx_.firstFrame - 1, freq), 0.0f);
}

TEST_F(NoiseTableTest, FramesHoldAtMost464Slots) {
  analysis_test::SetUpTrack(44100);
  TLSetupAnalysis(44100, 1024, 32, 20.6f, 20000.0f, 12);  // band bins of 21.5 Hz: over 900 bins
  TLBuildFilterBank();
  ASSERT_TRUE(TLInitAnalysisContext(&ctx_));
  const std::vector<float> x(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0.0f);
  TLLoadJob(&ctx_, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
  TLBuildNoiseTable(&ctx_, false);
  const int32_t frames = g_TLAnalysis.framesPerBlock + 2 * g_TLHarmonicInNoiseSearchBlocks;
  for (int32_t i = 0; i < frames; ++i) EXPECT_EQ(ctx_.noiseCounts[i], kTLNoiseSlots);
  const TLNoiseProbe* slots = ctx_.noise.data();
  EXPECT_LT(slots[kTLNoiseSlots - 1].frequency, 11000.0f);
}

TEST(BandTable, BinsFollowTheHopAndEndWithZeros) {
  analysis_test::SetUpTrack(44100);
  const double b = 44100.0 / 1024.0;
  ASSERT_GE(g_TLBandTable.size(), 3u);
  EXPECT_EQ(g_TLBandTable[0].id, 4);
  EXPECT_NEAR(g_TLBandTable[0].lowEdge, 0.5 * b, 1e-3);
  EXPECT_EQ(g_TLBandTable[0].binCount, static_cast<int>(std::floor((1500.0 - 0.5 * b) / b + 0.5001)));
  for (size_t i = 0; i + 2 < g_TLBandTable.size(); ++i) {
    EXPECT_FLOAT_EQ(g_TLBandTable[i + 1].lowEdge, g_TLBandTable[i].highEdge);
    EXPECT_LE(g_TLBandTable[i].binCount, 48);
  }
  EXPECT_EQ(g_TLBandTable.back().binCount, 0);
  EXPECT_EQ(TLFindBand(4 + 256), &g_TLBandTable[0]);
  EXPECT_EQ(TLFindBand(200), nullptr);
  EXPECT_EQ(TLBandBinFrequency(4, 1), g_TLBandTable[0].lowEdge);
  EXPECT_EQ(TLBandBinFrequency(4, g_TLBandTable[0].binCount + 1), 0.0f);
  analysis_test::TearDownTrack();
}

}  // namespace
