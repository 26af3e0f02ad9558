// Decimation filter bank: stage edges per sample rate, the FIR design, and the split of a job's
// samples into delay-corrected, positive-sign bands.
#include "analysis/frame/filter_bank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/context_setup.h"
#include "analysis_fixture.h"

namespace {

struct BankCase {
  int32_t rate;
  int32_t baseFactor;
  float nominal[4][2];  // lower, upper edge per stage
};

TEST(FilterBank, StageEdgesFollowTheSampleRate) {
  const BankCase cases[] = {
      {44100, 1, {{9923, 22050}, {4410, 11025}, {1654, 5512}, {0, 2756}}},
      {48000, 1, {{10800, 24000}, {4800, 12000}, {1800, 6000}, {0, 3000}}},
      {96000, 2, {{9600, 24000}, {3600, 12000}, {600, 6000}, {0, 3000}}},
      {192000, 4, {{7200, 24000}, {1200, 12000}, {0, 6000}, {0, 3000}}},
  };
  for (const BankCase& c : cases) {
    SCOPED_TRACE(c.rate);
    analysis_test::SetUpTrack(c.rate);
    EXPECT_EQ(TLFilterBankBaseFactor(c.rate), c.baseFactor);
    ASSERT_EQ(g_TLDecimationBands.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      const TLDecimationBand& b = g_TLDecimationBands[k];
      EXPECT_EQ(b.decimation, c.baseFactor << k);
      EXPECT_EQ(b.nominalLowEdge, c.nominal[k][0]);
      EXPECT_EQ(b.nominalHighEdge, c.nominal[k][1]);
      EXPECT_FLOAT_EQ(b.stageRate, static_cast<float>(c.rate) / b.decimation);
      EXPECT_EQ(b.stageHop, g_TLAnalysis.hop / b.decimation);
      EXPECT_EQ(b.stageTaps, 256 / b.decimation);
      EXPECT_EQ(b.stageJobSamples, g_TLAnalysis.jobSampleCount / b.decimation);
      // Effective edges lie inside the nominal band (on the 512-point grid).
      EXPECT_GE(b.effectiveLowEdge, b.nominalLowEdge);
      EXPECT_LE(b.effectiveHighEdge, b.nominalHighEdge + c.rate / 512.0f);
      EXPECT_GE(b.effectiveHighEdge, b.effectiveLowEdge);
      // At 44.1 and 48 kHz every stage reaches unit gain somewhere; at high rates the 257-tap
      // bottom stages are too short to, and the band choice passes them over.
      if (c.rate <= 48000) {
        EXPECT_GT(b.effectiveHighEdge, b.effectiveLowEdge);
      }
      EXPECT_EQ(b.response.size(), 512u);
    }
    analysis_test::TearDownTrack();
  }
}

TEST(FilterBank, UpperEdgeAtNyquistGivesAPureHighPass) {
  std::vector<double> taps(257), scratch(257), padded(512, 0.0);
  TLDesignFir(256, 1, taps.data(), scratch.data(), 44100.0, 22050.0, 5000.0);
  double dc = 0.0;
  for (double t : taps) dc += t;
  EXPECT_NEAR(dc, 0.0, 1e-9);
  std::copy(taps.begin(), taps.end(), padded.begin());
  std::vector<TLComplex> response(512);
  TLRealFft(response.data(), padded.data(), 512, nullptr);
  const int high = static_cast<int>(15000.0 / (44100.0 / 512));
  EXPECT_NEAR(TLMagnitude(response[high].re, response[high].im), 1.0, 1e-3);

  // A low-pass has unit gain at 0 Hz; a band-pass is inverted in sign in its pass band.
  TLDesignFir(256, 1, taps.data(), nullptr, 44100.0, 2000.0, 0.0);
  dc = 0.0;
  for (double t : taps) dc += t;
  EXPECT_NEAR(dc, 1.0, 1e-9);
  TLDesignFir(256, 1, taps.data(), scratch.data(), 44100.0, 8000.0, 2000.0);
  std::fill(padded.begin(), padded.end(), 0.0);
  std::copy(taps.begin(), taps.end(), padded.begin());
  TLRealFft(response.data(), padded.data(), 512, nullptr);
  const int mid = static_cast<int>(5000.0 / (44100.0 / 512));
  // Linear phase with a delay of 128 samples: undo it and the gain is -1.
  const double delay = 2.0 * M_PI * mid * 128 / 512.0;
  const double re = response[mid].re * std::cos(delay) - response[mid].im * std::sin(delay);
  EXPECT_NEAR(re, -1.0, 1e-3);
}

TEST(FilterBank, FreeingClearsTheCacheKeySoTheBankIsRebuilt) {
  analysis_test::SetUpTrack(44100);
  const float* before = reinterpret_cast<const float*>(g_TLDecimationBands.data());
  ASSERT_TRUE(TLBuildFilterBank());  // same key: reused
  EXPECT_EQ(reinterpret_cast<const float*>(g_TLDecimationBands.data()), before);
  TLFreeFilterBank();
  EXPECT_TRUE(g_TLDecimationBands.empty());
  ASSERT_TRUE(TLBuildFilterBank());
  EXPECT_EQ(g_TLDecimationBands.size(), 4u);
  analysis_test::TearDownTrack();
}

// Each band buffer holds the part of the signal in its pass band, at its own rate, in time with
// the full-rate samples and with positive sign.
TEST(FilterBank, SplitKeepsEachToneInItsBandInTimeAndSign) {
  analysis_test::SetUpTrack(44100);
  TLAnalysisContext ctx;
  ASSERT_TRUE(TLInitAnalysisContext(&ctx));
  const struct {
    double freqHz;
    int band;
  } tones[] = {{440.0, 3}, {3000.0, 2}, {7000.0, 1}, {15000.0, 0}};
  for (const auto& tone : tones) {
    SCOPED_TRACE(tone.freqHz);
    const auto x =
        analysis_test::MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {{10000.0, tone.freqHz, 0.0, 0.7}});
    TLLoadJob(&ctx, x.data(), static_cast<int64_t>(x.size()), 0, 0, false);
    const TLDecimationBand& band = g_TLDecimationBands[tone.band];
    const std::vector<float>& out = ctx.stageSamples[tone.band];
    double maxError = 0.0;
    for (int64_t j = 60 * band.stageHop; j < 120 * band.stageHop; ++j) {
      maxError = std::max<double>(maxError, std::fabs(out[j] - x[j * band.decimation]));
    }
    EXPECT_LT(maxError, 20.0);  // 0.2 % of the amplitude
    EXPECT_EQ(ctx.workingSamples, ctx.samples);
  }
  TLFreeAnalysisContext(&ctx);
  analysis_test::TearDownTrack();
}

// Without a bank the measurements read the full-rate working copy, so every job load must still
// refresh it: it may not keep zeros or the previous job's samples.
TEST(FilterBank, WithoutABankTheWorkingCopyStillFollowsEachJob) {
  analysis_test::SetUpTrack(44100);
  TLFreeFilterBank();
  TLAnalysisContext ctx;
  ASSERT_TRUE(TLInitAnalysisContext(&ctx));
  const int64_t n = g_TLAnalysis.jobSampleCount;
  for (double freqHz : {440.0, 1000.0}) {
    const auto x = analysis_test::MakeSignal(n, 44100.0, {{10000.0, freqHz, 0.0, 0.3}});
    TLLoadJob(&ctx, x.data(), n, 0, 0, false);
    EXPECT_EQ(ctx.workingSamples, ctx.samples) << freqHz;
  }
  TLFreeAnalysisContext(&ctx);
  analysis_test::TearDownTrack();
}

}  // namespace
