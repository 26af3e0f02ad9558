// The frame spectral pass on signals made here: one peak per frame for a steady tone, mains hum
// removed only when it is spread over the block, near-duplicates merged, gap filling, the peak
// limit of a single note, and the hand-over to the next block.
#include "analysis/frame/frame_spectral_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/context_setup.h"
#include "analysis_fixture.h"
#include "song/unit_conversion.h"

using analysis_test::MakeSignal;
using analysis_test::Partial;

namespace {

class FramePassTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(12); }
  void TearDown() override {
    TLFreeAnalysisContext(&ctx_);
    analysis_test::TearDownTrack();
  }
  void Start(uint16_t maxNotes) {
    TLFreeAnalysisContext(&ctx_);
    analysis_test::SetUpTrack(44100, maxNotes);
    ASSERT_TRUE(TLInitAnalysisContext(&ctx_));
  }
  bool Run(const std::vector<Partial>& partials, double noise = 0.0) {
    const auto x = MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, partials, noise, 11);
    TLLoadJob(&ctx_, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
    return TLFramePass(&ctx_);
  }
  std::vector<TLSpectralPeak> Peaks(int32_t frame) const {
    int32_t count = 0;
    const TLSpectralPeak* list = TLPeakList(&ctx_, frame, &count);
    return std::vector<TLSpectralPeak>(list, list + count);
  }
  int64_t FrameSample(int32_t frame) const { return static_cast<int64_t>(frame) * g_TLAnalysis.hop; }
  TLAnalysisContext ctx_;
};

// A section's first block compares its first frames with an empty previous frame, which reads as
// a broadband onset there; the tone is checked from the third frame on, and the hand-over test
// below checks that a following block has it from its first frame.
TEST_F(FramePassTest, SteadyToneGivesOnePeakPerFrame) {
  const double phase0 = 0.9;
  ASSERT_TRUE(Run({Partial{10000.0, 440.0, 0.0, phase0}}));
  for (int32_t t = ctx_.firstFrame + 2; t < ctx_.endFrame; ++t) {
    SCOPED_TRACE(t);
    const auto peaks = Peaks(t);
    ASSERT_GE(peaks.size(), 1u);
    const TLSpectralPeak& p = peaks.front();  // strongest first after the duplicate step
    EXPECT_NEAR(p.frequency, 440.0f, 0.1f);
    EXPECT_NEAR(p.amplitude, 10000.0, 100.0);
    EXPECT_NEAR(p.pitch, 69.0f, 0.01f);
    const double truePhase = phase0 + 2.0 * M_PI * 440.0 * FrameSample(t) / 44100.0;
    EXPECT_NEAR(analysis_test::PhaseError(p.summaries[0].phase, truePhase), 0.0, 0.02);
    // What else survives is leakage of the tone into side-lobe peaks, far weaker (2.7 % in the
    // steady state, up to 6 % near the onset of the section).
    for (size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i].amplitude, 0.06 * p.amplitude);
  }
  // The block's last frame is handed to the next block.
  EXPECT_EQ(ctx_.handoverPeakCount, Peaks(ctx_.endFrame - 1).size());
}

TEST_F(FramePassTest, NextBlockContinuesFromTheHandOver) {
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  const int64_t blockSamples = static_cast<int64_t>(fpb) * g_TLAnalysis.hop;
  const int64_t extra = static_cast<int64_t>(g_TLAnalysis.extraFrames) * g_TLAnalysis.hop;
  const auto x = MakeSignal(extra + 3 * blockSamples + g_TLAnalysis.jobSampleCount, 44100.0,
                            {Partial{10000.0, 440.0, 0.0, 0.2}});
  for (int block = 0; block < 2; ++block) {
    TLLoadJob(&ctx_, x.data() + block * blockSamples, g_TLAnalysis.jobSampleCount, block * fpb, block,
              block > 0);
    TLFramePass(&ctx_);
  }
  EXPECT_EQ(ctx_.previousPeakCount, Peaks(ctx_.firstFrame - 1).size());
  for (int32_t t = ctx_.firstFrame; t < ctx_.firstFrame + 3; ++t) {
    const auto peaks = Peaks(t);
    ASSERT_FALSE(peaks.empty()) << t;
    EXPECT_NEAR(peaks.front().frequency, 440.0f, 0.1f);
    EXPECT_NEAR(peaks.front().amplitude, 10000.0, 100.0);
  }
}

// Loading the same job again and rerunning gives the same peaks: nothing of the first run leaks
// into the second through the caches or the lists.
TEST_F(FramePassTest, RerunOfTheSameJobIsIdentical) {
  const std::vector<Partial> chord = {
      {6000.0, 261.63, 0.0, 0.1}, {5000.0, 329.63, 0.0, 0.2}, {4000.0, 392.0, 0.0, 0.3}};
  Run(chord, 50.0);
  std::vector<std::vector<TLSpectralPeak>> first;
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) first.push_back(Peaks(t));
  Run(chord, 50.0);
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) {
    const auto again = Peaks(t);
    const auto& before = first[static_cast<size_t>(t - ctx_.firstFrame)];
    ASSERT_EQ(again.size(), before.size()) << t;
    for (size_t i = 0; i < again.size(); ++i) {
      EXPECT_EQ(again[i].frequency, before[i].frequency);
      EXPECT_EQ(again[i].amplitude, before[i].amplitude);
      EXPECT_EQ(again[i].summaries[0].phase, before[i].summaries[0].phase);
    }
  }
}

// A NaN or infinite sample is read as 0: it must not wipe out the peaks of the whole block.
TEST_F(FramePassTest, NonFiniteSamplesDoNotSilenceTheBlock) {
  auto x = MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {Partial{10000.0, 440.0, 0.0, 0.4}});
  for (size_t i = 1000; i < x.size(); i += 5000) x[i] = std::nanf("");
  x[20000] = INFINITY;
  x[30000] = -INFINITY;
  TLLoadJob(&ctx_, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
  ASSERT_TRUE(TLFramePass(&ctx_));
  for (int32_t t = ctx_.firstFrame + 2; t < ctx_.endFrame; ++t) {
    const auto peaks = Peaks(t);
    ASSERT_FALSE(peaks.empty()) << t;
    EXPECT_NEAR(peaks.front().frequency, 440.0f, 0.5f) << t;
    EXPECT_NEAR(peaks.front().amplitude, 10000.0, 150.0) << t;
  }
}

TEST_F(FramePassTest, SilenceGivesNoPeaks) {
  EXPECT_FALSE(Run({}));
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) EXPECT_TRUE(Peaks(t).empty());
}

// Mains hum below 128 is removed from every frame when it is spread evenly over the block, and
// kept when it sits in the first third only.
TEST_F(FramePassTest, HumIsRemovedOnlyWhenSpreadOverTheBlock) {
  struct Case {
    const char* name;
    double humHz;
    bool firstThirdOnly;
    bool removed;
  };
  const Case cases[] = {
      {"50 Hz whole block", 50.0, false, true},
      {"60 Hz whole block", 60.0, false, true},
      {"50 Hz first third", 50.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t end =
        c.firstThirdOnly ? FrameSample(ctx_.firstFrame + g_TLAnalysis.framesPerBlock / 3) : -1;
    Run({Partial{100.0, c.humHz, 0.0, 0.0, 0, end}, Partial{5000.0, 660.0}});
    int humFrames = 0;
    for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) {
      for (const TLSpectralPeak& p : Peaks(t)) {
        if (std::fabs(p.frequency - c.humHz) < 5.0f) ++humFrames;
      }
    }
    if (c.removed) {
      EXPECT_EQ(humFrames, 0);
    } else {
      EXPECT_GT(humFrames, g_TLAnalysis.framesPerBlock / 4);
    }
  }
}

// Of two peaks closer than 7.5 Hz in one frame only the stronger remains.
TEST_F(FramePassTest, NearDuplicatesAreMerged) {
  Run({Partial{8000.0, 1200.0}, Partial{3000.0, 1205.0}});
  for (int32_t f = ctx_.firstFrame; f < ctx_.endFrame; ++f) {
    const auto peaks = Peaks(f);
    for (size_t i = 0; i < peaks.size(); ++i) {
      for (size_t j = i + 1; j < peaks.size(); ++j) {
        EXPECT_GE(std::fabs(peaks[i].frequency - peaks[j].frequency), 7.5f) << "frame " << f;
      }
    }
  }
}

class PlantedPeaksTest : public FramePassTest {
 protected:
  void SetUp() override {
    FramePassTest::SetUp();
    const std::vector<float> silence(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0.0f);
    TLLoadJob(&ctx_, silence.data(), static_cast<int64_t>(silence.size()), 0, 0, false);
  }
  void Plant(int32_t frame, float freqHz, double amplitude, float phase = 0.0f) {
    TLSpectralPeak* p = analysis_test::PlantPeak(&ctx_, frame, freqHz, amplitude);
    ASSERT_NE(p, nullptr);
    p->summaries[0] = TLPeakSummary{phase, freqHz, p->pitch, static_cast<float>(amplitude)};
  }
  double HopRadians(double freqHz) const { return 2.0 * M_PI * freqHz * g_TLAnalysis.hop / 44100.0; }
};

// A peak in frames t and t + 2 but not t + 1 gets a copy in t + 1 at the amplitude-weighted mean
// pitch, with the source's amplitude and its phase carried one hop forward.
TEST_F(PlantedPeaksTest, GapIsFilledForwardWithTheWeightedPitch) {
  const int32_t t = ctx_.firstFrame + 10;
  Plant(t, 440.0f, 3000.0, 1.0f);
  Plant(t + 2, 444.0f, 1000.0, 2.0f);
  TLFillPeakGaps(&ctx_);
  const auto gap = Peaks(t + 1);
  ASSERT_EQ(gap.size(), 1u);
  const float p440 = FrequencyToPitch(440.0f, 440.0f);
  const float p444 = FrequencyToPitch(444.0f, 440.0f);
  const float pitch = (p440 * 3000.0f + p444 * 1000.0f) / 4000.0f;
  EXPECT_NEAR(gap[0].pitch, pitch, 1e-5);
  EXPECT_NEAR(gap[0].frequency, PitchToFrequency(pitch, 440.0f), 1e-3);
  EXPECT_EQ(gap[0].amplitude, 3000.0);
  EXPECT_EQ(gap[0].measure, 0.0f);
  EXPECT_EQ(gap[0].summaries[0].frequency, gap[0].frequency);
  EXPECT_NEAR(gap[0].summaries[0].phase, WrapPhase(1.0 + HopRadians(440.0)), 1e-5);
  EXPECT_EQ(Peaks(t).size(), 1u);
  EXPECT_EQ(Peaks(t + 2).size(), 1u);
}

// The second pass fills the frame after the block (frame endFrame) from the one after it: the
// copy precedes its source, so its phase is carried one hop back.
TEST_F(PlantedPeaksTest, GapBeforeItsSourceGetsThePhaseCarriedBack) {
  const int32_t f1 = ctx_.endFrame;
  Plant(f1 + 1, 880.0f, 2000.0, 0.5f);
  Plant(f1 - 1, 880.0f, 1500.0, 0.1f);
  TLFillPeakGaps(&ctx_);
  const auto gap = Peaks(f1);
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(gap[0].amplitude, 2000.0);
  EXPECT_NEAR(gap[0].summaries[0].phase, WrapPhase(0.5 - HopRadians(880.0)), 1e-5);
}

// A linked peak in the gap frame is raised to the source's amplitude instead of getting a copy;
// peaks too far in pitch are neither links nor matches.
TEST_F(PlantedPeaksTest, LinkedPeakIsRaisedAndDistantPeaksAreLeftAlone) {
  const int32_t t = ctx_.firstFrame + 20;
  Plant(t, 1000.0f, 4000.0);
  Plant(t + 1, 1003.0f, 500.0);
  Plant(t + 2, 1001.0f, 3500.0);
  Plant(t + 10, 300.0f, 1000.0);
  Plant(t + 12, 600.0f, 1000.0);
  TLFillPeakGaps(&ctx_);
  const auto gap = Peaks(t + 1);
  ASSERT_EQ(gap.size(), 1u);
  EXPECT_EQ(gap[0].amplitude, 4000.0);
  EXPECT_EQ(gap[0].summaries[0].amplitude, 4000.0f);
  EXPECT_TRUE(Peaks(t + 11).empty());
}

TEST_F(PlantedPeaksTest, StrongerOfTwoNearbyPeaksRemains) {
  const int32_t t = ctx_.firstFrame + 5;
  Plant(t, 1000.0f, 500.0);
  Plant(t, 1005.0f, 800.0);
  Plant(t, 1012.0f, 300.0);
  Plant(t, 1019.0f, 200.0);
  TLRemoveDuplicatePeaksAndHum(&ctx_);
  const auto peaks = Peaks(t);
  ASSERT_EQ(peaks.size(), 2u);
  EXPECT_EQ(peaks[0].frequency, 1005.0f);
  EXPECT_EQ(peaks[1].frequency, 1019.0f);  // 1012 Hz lay within 7.5 Hz of 1005 Hz
}

// Hum below 128 in every frame: its level is the median times 5 dB, taken from every peak near
// 50 or 60 Hz; weak ones vanish, strong ones only lose that level. Hum in the first third only
// (its time centre below 0.35 of the block) is kept.
TEST_F(PlantedPeaksTest, HumLevelComesFromTheMedianAndNeedsAnEvenSpread) {
  const struct {
    const char* name;
    int32_t humFrames;
    bool removed;
  } cases[] = {{"whole block", g_TLAnalysis.framesPerBlock, true},
               {"first third", g_TLAnalysis.framesPerBlock / 3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    for (int32_t t = ctx_.firstFrame; t < ctx_.firstFrame + c.humFrames; ++t) {
      Plant(t, 50.5f, 100.0);
      Plant(t, 60.0f, 1000.0);
      Plant(t, 440.0f, 5000.0);
    }
    TLRemoveDuplicatePeaksAndHum(&ctx_);
    const double level = 100.0 * DbToGain(5);
    for (int32_t t = ctx_.firstFrame; t < ctx_.firstFrame + c.humFrames; ++t) {
      const auto peaks = Peaks(t);
      if (c.removed) {
        ASSERT_EQ(peaks.size(), 2u);
        EXPECT_EQ(peaks[0].frequency, 440.0f);
        EXPECT_EQ(peaks[0].amplitude, 5000.0);
        EXPECT_NEAR(peaks[1].amplitude, 1000.0 - level, 1e-6);
      } else {
        ASSERT_EQ(peaks.size(), 3u);
        EXPECT_EQ(peaks[2].amplitude, 100.0);
      }
    }
  }
}

TEST_F(FramePassTest, OneNoteLimitsPeakCreationTo16) {
  Start(1);
  ASSERT_EQ(g_TLMaxNotes, 1);
  std::vector<Partial> partials;
  for (int i = 0; i < 40; ++i) partials.push_back(Partial{2000.0, 300.0 + 97.0 * i, 0.0, 0.3 * i});
  Run(partials);
  size_t most = 0;
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) most = std::max(most, Peaks(t).size());
  // Gap filling may add a copy or two on top of the 16 created peaks.
  EXPECT_GE(most, 16u);
  EXPECT_LE(most, 20u);

  Start(12);
  Run(partials);
  most = 0;
  for (int32_t t = ctx_.firstFrame; t < ctx_.endFrame; ++t) most = std::max(most, Peaks(t).size());
  EXPECT_GE(most, 36u);
}

TEST(PitchMatchWeight, FollowsPitchAndFrequencyDistance) {
  EXPECT_FLOAT_EQ(TLGapPitchMatchWeight(69.0f, 69.0f, 440.0f, 440.0f), 1.0f);
  EXPECT_NEAR(TLGapPitchMatchWeight(69.5f, 69.0f, 452.9f, 440.0f), 1.0f - 0.5f / 0.95f, 1e-6);
  EXPECT_FLOAT_EQ(TLGapPitchMatchWeight(70.0f, 69.0f, 466.2f, 440.0f), 0.0f);
  // Below the limit a small frequency distance is enough.
  EXPECT_NEAR(TLGapPitchMatchWeight(41.0f, 40.0f, 90.0f, 85.0f), 1.0f - 5.0f / 10.1f, 1e-5);
}

TEST(SortBins, OrdersByDescendingLevelWithManyTies) {
  std::vector<TLBinPeak> bins(2048);
  for (size_t i = 0; i < bins.size(); i += 37) bins[i].level = static_cast<float>((i * 7919) % 1000);
  std::vector<int32_t> order(bins.size()), lo(bins.size() + 1), hi(bins.size() + 1);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int32_t>(i);
  TLSortBinsByLevel(order.data(), bins.data(), static_cast<int32_t>(order.size()), lo.data(), hi.data());
  for (size_t i = 1; i < order.size(); ++i) ASSERT_GE(bins[order[i - 1]].level, bins[order[i]].level);
  std::vector<int32_t> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) ASSERT_EQ(sorted[i], static_cast<int32_t>(i));
}

}  // namespace
