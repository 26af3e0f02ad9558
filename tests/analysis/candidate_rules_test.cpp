// Pure rules of the candidate search: pitch and weight helpers, the harmonic fits and the
// harmonic amplitude sharing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/candidates/candidate_scoring.h"
#include "analysis/candidates/candidate_types.h"
#include "analysis/candidates/harmonic_fit.h"
#include "song/unit_conversion.h"

namespace {

TEST(CandidatePitchTest, SemitoneWidthAndSamePitch) {
  EXPECT_FLOAT_EQ(TLSemitoneWidth(1, 100.0f), 10.1f);
  EXPECT_FLOAT_EQ(TLSemitoneWidth(-1, 100.0f), 10.1f);
  EXPECT_NEAR(TLSemitoneWidth(1, 1000.0f), 1000.0 / 16.817154, 1e-3);
  EXPECT_NEAR(TLSemitoneWidth(-1, 1000.0f), 1000.0 / 17.817154, 1e-3);

  struct Case {
    float pitchA, pitchB, freqA, freqB, tolerance, limit;
    bool same;
  };
  const Case cases[] = {
      {69.0f, 69.4f, 440.0f, 450.3f, 0.5f, 6.0f, true},   // within the tolerance
      {69.0f, 70.0f, 440.0f, 466.2f, 0.5f, 6.0f, false},  // a semitone, 26 Hz
      {31.0f, 33.2f, 49.0f, 55.0f, 0.5f, 6.5f, true},     // 6 Hz apart in the bass
      {31.0f, 33.2f, 49.0f, 55.0f, 0.5f, -1.0f, false},   // negative limit: 6 Hz, not below it
      {33.2f, 31.0f, 55.0f, 49.0f, 0.5f, 6.5f, true},     // either order
      {69.0f, 69.0f + 1.0f / 256, 440.0f, 441.0f, 1.0f / 128, 0.5f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TLIsSamePitch(c.pitchA, c.pitchB, c.freqA, c.freqB, c.tolerance, c.limit), c.same)
        << c.pitchA << " " << c.pitchB;
  }
}

TEST(CandidatePitchTest, ApproximatePitchStaysWithinItsBound) {
  // Across the analysed range (and about the powers of two and their square roots, where the
  // approximation changes its reduction), far inside the bound the search decides with.
  double worst = 0.0;
  for (double f = 1.0; f < 30000.0; f *= 1.0007) {
    worst = std::max(worst, std::fabs(static_cast<double>(TLApproxPitch(f)) - FrequencyToPitch(f, 440.0)));
  }
  for (const double f : {27.5, 32.0, 45.254834, 45.2548339959, 64.0, 440.0, 1024.0, 1448.1546878, 16384.0}) {
    for (const double nudge : {-1e-9, 0.0, 1e-9}) {
      worst = std::max(worst, std::fabs(static_cast<double>(TLApproxPitch(f + nudge)) -
                                        FrequencyToPitch(f + nudge, 440.0)));
    }
  }
  EXPECT_LT(worst, kTLApproxPitchError / 100.0);
  // Frequencies with no finite pitch give the exact answer.
  EXPECT_EQ(TLApproxPitch(0.0), FrequencyToPitch(0.0, 440.0));
  EXPECT_TRUE(std::isnan(TLApproxPitch(-5.0)));
  EXPECT_EQ(TLApproxPitch(INFINITY), FrequencyToPitch(INFINITY, 440.0));
}

TEST(CandidatePitchTest, MatchAndSpreadWeights) {
  // At or above the limit only the pitch distance counts.
  EXPECT_NEAR(TLPitchMatchWeight(69.0f, 69.475f, 440.0f, 452.0f), 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(TLPitchMatchWeight(69.0f, 71.0f, 440.0f, 493.9f), 0.0f);
  // Below it a small frequency distance keeps the weight up although the pitches lie apart.
  EXPECT_NEAR(TLPitchMatchWeight(40.0f, 39.0f, 82.0f, 77.0f), 1.0f - 5.0f / 10.1f, 1e-5);
  EXPECT_NEAR(TLPitchSpreadWeight(40.0f, 39.0f, 170.0f, 165.0f, 2.0f), 1.0f - 5.0f / 10.1f, 1e-5);
  EXPECT_NEAR(TLPitchSpreadWeight(60.0f, 59.0f, 175.0f, 170.0f, 2.0f), 0.5f, 1e-5);
  EXPECT_NEAR(TLPitchProximity(60.0f, 60.6f, 1.2f), 0.5f, 1e-5);
  EXPECT_DOUBLE_EQ(TLPanWeight(0, 0), 1.0);
  EXPECT_NEAR(TLPanWeight(-32767, 32767), 1.0 - (65534 - 28672) / 36862.0, 1e-12);
}

TEST(CandidatePitchTest, HarmonicRangeFollowsTheStretchedSeries) {
  int low = 0;
  int high = 0;
  TLHarmonicRangeAt(&low, &high, 200.0f, 1000.0f, 200.0f, 0.0f);
  EXPECT_EQ(low, 5);  // nu 5, span 0.5
  EXPECT_EQ(high, 6);
  TLHarmonicRangeAt(&low, &high, 800.0f, 1000.0f, 100.0f, 0.0f);
  EXPECT_EQ(low, 8);  // span capped at 2
  EXPECT_EQ(high, 12);
  // Stretched: harmonic 20 of 55 Hz with B = 1e-4 lies at 20 x 55 x (1 + 399e-4).
  const float b = 1e-4f;
  const float f = 20.0f * 55.0f * (1.0f + 399.0f * b);
  TLHarmonicRangeAt(&low, &high, 27.5f, f, 55.0f, b);
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 20);
}

TEST(CandidatePitchTest, OverlapExcessIsWhatTheSecondClaimLeaves) {
  // Both claim the upper half only: the excess is the difference of the claims.
  EXPECT_DOUBLE_EQ(TLOverlapExcess(100.0, 0.5, 0.0, 50.0, 0.5, 0.0), 25.0);
  EXPECT_DOUBLE_EQ(TLOverlapExcess(100.0, 0.5, 0.0, 300.0, 0.5, 0.0), 0.0);
  // Claims on different halves do not compete.
  EXPECT_DOUBLE_EQ(TLOverlapExcess(100.0, 0.5, 0.0, 300.0, 0.0, 0.5), 50.0);
  // A full claim (both halves) against an upper-half claim keeps its lower half.
  EXPECT_DOUBLE_EQ(TLOverlapExcess(100.0, 0.5, 0.5, 100.0, 0.5, 0.0), 50.0);
}

// Harmonics 1..8 of f0 stretched by b, every amplitude `amplitude` over a floor of 0.
struct Series {
  float freq[8] = {};
  double amp[8] = {};
  double floor[8] = {};
};

Series Stretched(double f0, double b, double amplitude, int count = 8) {
  Series s;
  for (int k = 1; k <= count; ++k) {
    s.freq[k - 1] = static_cast<float>(k * f0 * (1.0 + b * (k * k - 1.0)));
    s.amp[k - 1] = amplitude;
  }
  return s;
}

TEST(HarmonicFitTest, WeighsStrongHarmonicsOrEveryOneWhenNoneIsStrong) {
  Series s = Stretched(200.0, 0.0, 1000.0, 3);
  s.freq[2] = 660.0f;  // harmonic 3 at 220 Hz per harmonic
  int strong = -1;
  EXPECT_NEAR(TLHarmonicFit(s.freq, s.amp, s.floor, &strong), (200.0 + 200.0 + 220.0) / 3.0, 1e-3);
  EXPECT_EQ(strong, 3);
  s.floor[2] = 2000.0;  // harmonic 3 no longer strong
  EXPECT_NEAR(TLHarmonicFit(s.freq, s.amp, s.floor, &strong), 200.0, 1e-3);
  EXPECT_EQ(strong, 2);
  for (double& f : s.floor) f = 5000.0;
  EXPECT_NEAR(TLHarmonicFit(s.freq, s.amp, s.floor, &strong), (200.0 + 200.0 + 220.0) / 3.0, 1e-3);
  EXPECT_EQ(strong, 0);
}

TEST(HarmonicFitTest, InharmonicFitCases) {
  // Three strong harmonics around 500 Hz are too few: B = 0 and a free slot gets the mean.
  Series three = Stretched(500.0, 0.0, 1000.0, 3);
  float f0 = 0.0f;
  EXPECT_EQ(TLInharmonicFit(&f0, three.freq, three.amp, three.floor, false), 0.0f);
  EXPECT_NEAR(f0, 500.0f, 1e-3);

  // A stretched series of 200 Hz: fixed and free fits find B; the free slot stays 0 when B != 0.
  const Series stretched = Stretched(200.0, 2e-4, 1000.0);
  float fixed = 200.0f;
  EXPECT_NEAR(TLInharmonicFit(&fixed, stretched.freq, stretched.amp, stretched.floor, true), 2e-4, 1e-5);
  EXPECT_EQ(fixed, 200.0f);
  float free = 0.0f;
  EXPECT_NEAR(TLInharmonicFit(&free, stretched.freq, stretched.amp, stretched.floor, true), 2e-4, 1e-5);
  EXPECT_EQ(free, 0.0f);

  // At 100 Hz the bound allows no inharmonicity at all.
  const Series low = Stretched(100.0, 1e-4, 1000.0);
  float lowF0 = 0.0f;
  EXPECT_EQ(TLInharmonicFit(&lowF0, low.freq, low.amp, low.floor, true), 0.0f);
  EXPECT_GT(lowF0, 100.0f);  // the plain harmonic fit of the stretched series
  float unbound = 100.0f;
  EXPECT_NEAR(TLInharmonicFit(&unbound, low.freq, low.amp, low.floor, false), 1e-4, 1e-5);
  EXPECT_EQ(TLHighPitchPenalty(100.0), 0.0);
  EXPECT_NEAR(TLMinInharmonicity(440.0), 1.0 / (1108.2979 * 575.0), 1e-15);
}

class SharingTest : public ::testing::Test {
 protected:
  void SetUp() override { TLResetAnalysisGlobals(); }
  void TearDown() override { TLResetAnalysisGlobals(); }
  // Shares `a` (count = its size) at 200 Hz with orders 2 to `highest`.
  std::vector<double> Share(std::vector<double> a, int highest = 48, float f0 = 200.0f,
                            std::vector<double>* limits = nullptr) {
    const int count = static_cast<int>(a.size());
    a.resize(kTLSeriesHarmonics, 0.0);
    std::vector<double> out(kTLSeriesHarmonics, -1.0);
    if (limits != nullptr) limits->assign(kTLSeriesHarmonics, -1.0);
    TLShareHarmonicAmplitudes(TLReadAnalysisSettings(), a.data(), out.data(), nullptr, count, nullptr, f0,
                              nullptr, limits != nullptr ? limits->data() : nullptr, 2, highest);
    return out;
  }
};

TEST_F(SharingTest, EmptyAndSingleHarmonicSeries) {
  std::vector<double> limits;
  const auto zero = Share({0.0, 0.0, 0.0}, 48, 200.0f, &limits);
  for (int i = 0; i < kTLSeriesHarmonics; ++i) {
    EXPECT_EQ(zero[i], 0.0);
    EXPECT_EQ(limits[i], i == 0 ? 32767.0 : 0.0);
  }
  EXPECT_EQ(Share({750.0})[0], 750.0);
  EXPECT_EQ(Share({750.0})[1], 0.0);
}

TEST_F(SharingTest, OctaveStepGivesHarmonicTwoBackFromTheBudget) {
  struct Case {
    std::vector<double> a;
    float f0;
    double second;  // expected share of harmonic 2
  };
  const double k = 4.466835922;
  const double bass = std::pow(10.0, 15.0 / 20.0);
  const Case cases[] = {
      {{1000.0, 3000.0}, 200.0f, 3000.0},                         // back up to the measured value
      {{1000.0, 6000.0}, 200.0f, 1000.0 + (k - 1.0) * 1000.0},    // limited by the budget
      {{1000.0, 6000.0}, 50.0f, 1000.0 + (bass - 1.0) * 1000.0},  // a larger budget in the bass
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Share(c.a, 48, c.f0)[1], c.second, 1e-6) << c.a[1] << " at " << c.f0;
  }
}

TEST_F(SharingTest, StrongOddHarmonicsReturnTheEvenOnesWeakOnesDoNot) {
  // Harmonic 2 stands far above its neighbours: limited to 1600 by the envelope, then given back.
  const auto strongOdd = Share({1000.0, 5000.0, 500.0, 100.0});
  EXPECT_DOUBLE_EQ(strongOdd[1], 5000.0);
  // Only one weak odd harmonic: the even ones stay near the envelope, far below their measure.
  const auto weakOdd = Share({100.0, 5000.0, 0.0, 5000.0, 0.0, 5000.0});
  EXPECT_LT(weakOdd[1], 500.0);
  EXPECT_EQ(weakOdd[3], 0.0);
  EXPECT_EQ(weakOdd[5], 0.0);
  for (const auto& series : {strongOdd, weakOdd}) {
    for (double v : series) EXPECT_GE(v, 0.0);
  }
}

TEST_F(SharingTest, TwelfthIsSharedOnlyWithHigherOrdersAndEnoughNotes) {
  // Harmonic 3 far above its neighbours: the envelope limits it to 4000; order 3 gives 1000 back.
  const std::vector<double> a = {1000.0, 1000.0, 10000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1000.0};
  EXPECT_DOUBLE_EQ(Share(a)[2], 5000.0);
  EXPECT_DOUBLE_EQ(Share(a, 2)[2], 4000.0);
  g_TLMaxNotes = 2;
  EXPECT_DOUBLE_EQ(Share(a)[2], 4000.0);
}

TEST_F(SharingTest, LimitsBoundTheShares) {
  std::vector<double> limits;
  const auto shared = Share({1000.0, 5000.0, 500.0, 100.0, 800.0}, 48, 200.0f, &limits);
  EXPECT_EQ(limits[0], 32767.0);
  for (int i = 1; i < 5; ++i) EXPECT_GE(limits[i] + 1e-9, shared[i]) << i;
  EXPECT_GT(limits[5], 0.0);  // computed two harmonics past the count
  EXPECT_EQ(shared[5], 0.0);
}

}  // namespace
