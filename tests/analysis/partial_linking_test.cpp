// Pure rules of the candidate linking: the frequency tolerance of a semitone step, the closeness of
// two frequencies, and the number of partial tracks a candidate of each kind gets.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_fixture.h"
#include "analysis/analysis_globals.h"
#include "analysis/partials/candidate_linking.h"

namespace {

// The tolerances of step t (semitones) at f, as the ratios of equal temperament give them.
double UpwardHz(double freqHz, double t) { return freqHz * (std::pow(2.0, t / 12.0) - 1.0); }
double DownwardHz(double freqHz, double t) { return freqHz * (1.0 - std::pow(2.0, -t / 12.0)); }

TEST(LinkingRulesTest, ToleranceSnapsToTheNearestStepTheSmallerOnATie) {
  struct Case {
    float semitones;
    double step;  // the step it snaps to
  };
  const Case cases[] = {
      {0.0f, 1.0 / 128},                                                    // at or below the smallest step
      {-2.0f, 1.0 / 128},                                                   // a negative request too
      {0.05f, 1.0 / 16},  {0.55f, 0.5},   {0.6f, 2.0 / 3.0}, {1.75f, 1.5},  // half way between 1.5 and 2
      {2.5f, 2.0},                                                          // half way between 2 and 3
      {1.25f, 1.0},                                                         // half way between 1 and 1.5
      {5.0f, 4.0},                                                          // half way between 4 and 6
      {7.1f, 8.0},        {100.0f, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.semitones);
    float down = 0.0f;
    float up = 0.0f;
    TLFrequencyTolerance(&down, &up, 440.0f, c.semitones, 0.0f);
    EXPECT_NEAR(up, UpwardHz(440.0, c.step), 1e-3);
    EXPECT_NEAR(down, DownwardHz(440.0, c.step), 1e-3);
    float used = 0.0f;
    TLFrequenciesClose(440.0f, 440.0f, c.semitones, 0.0f, &used);
    EXPECT_NEAR(used, c.step, 1e-6);
  }
  // Each side is at least the minimum.
  float down = 0.0f;
  float up = 0.0f;
  TLFrequencyTolerance(&down, &up, 1000.0f, 1.0f, 57.0f);
  EXPECT_NEAR(up, UpwardHz(1000.0, 1.0), 1e-3);  // 59.46 Hz, above the minimum
  EXPECT_FLOAT_EQ(down, 57.0f);                  // 56.13 Hz raised to it
}

TEST(LinkingRulesTest, FrequenciesAreCloseInsideTheToleranceOfTheTrackFrequency) {
  const double up = UpwardHz(440.0, 0.5);
  const double down = DownwardHz(440.0, 0.5);
  struct Case {
    float track, candidate, semitones, minimum;
    bool close;
  };
  const Case cases[] = {
      {440.0f, static_cast<float>(440.0 + up - 0.01), 0.5f, 6.0f, true},
      {440.0f, static_cast<float>(440.0 + up + 0.01), 0.5f, 6.0f, false},
      {440.0f, static_cast<float>(440.0 - down + 0.01), 0.5f, 6.0f, true},
      {440.0f, static_cast<float>(440.0 - down - 0.01), 0.5f, 6.0f, false},
      // The downward tolerance is the smaller one: 12.7 Hz above is close, 12.7 Hz below is not.
      {440.0f, 452.7f, 0.5f, 6.0f, true},
      {440.0f, 427.3f, 0.5f, 6.0f, false},
      // A negative minimum stands for 6 Hz, which rules at low frequencies.
      {100.0f, 105.9f, 1.0f / 128, -1.0f, true},
      {100.0f, 106.1f, 1.0f / 128, -1.0f, false},
      {100.0f, 94.1f, 1.0f / 128, -1.0f, true},
      {100.0f, 93.9f, 1.0f / 128, -1.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.track << " " << c.candidate);
    EXPECT_EQ(TLFrequenciesClose(c.track, c.candidate, c.semitones, c.minimum), c.close);
  }
}

class LinkingKindsTest : public ::testing::Test {
 protected:
  void SetUp() override { analysis_test::SetUpTrack(44100); }
  void TearDown() override { analysis_test::TearDownTrack(); }
};

TEST_F(LinkingKindsTest, HarmonicKindsGetFortyEightTracksABandOneTrackPerBin) {
  for (int kind = 1; kind <= 3; ++kind) EXPECT_EQ(TLHarmonicsForKind(kind), 48u) << kind;
  ASSERT_GE(g_TLBandTable.size(), 3u);
  const TLFrequencyBand& first = g_TLBandTable[0];
  const TLFrequencyBand& second = g_TLBandTable[1];
  EXPECT_EQ(TLHarmonicsForKind(first.id), static_cast<uint32_t>(first.binCount));
  EXPECT_EQ(TLHarmonicsForKind(second.id), static_cast<uint32_t>(second.binCount));
  EXPECT_NE(first.binCount, second.binCount);  // each band its own count
  // An id beyond the table, and the unused kind 0, have no tracks.
  EXPECT_EQ(TLHarmonicsForKind(static_cast<int>(g_TLBandTable.size()) + 10), 0u);
  EXPECT_EQ(TLHarmonicsForKind(0), 0u);
}

}  // namespace
