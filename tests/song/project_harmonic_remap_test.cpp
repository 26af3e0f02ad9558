// Re-spreading harmonic amplitudes after a pitch edit.
#include "song/project_fixture.h"

namespace song_test {
namespace {

class HarmonicRemapTest : public ProjectTest {
 protected:
  // Two frames, four harmonics of one component with amplitudes 1000, 2000, 3000, 4000.
  static TLNoteAnalysis* Analysis(float ratio) {
    TLNoteAnalysis* a = MakeAnalysis(2, 4, 200.0f);
    for (int32_t h = 0; h < 4; ++h) {
      for (int32_t f = 0; f < 2; ++f) a->harmonics[h]->amplitudes[f] = static_cast<uint16_t>(1000 * (h + 1));
    }
    for (int32_t f = 0; f < 2; ++f) {
      a->detectedFundamental[f] = 200.0f;
      a->fundamental[f] = 200.0f * ratio;
    }
    return a;
  }
  static int Level(const TLNoteAnalysis* a, int32_t h, int32_t f) { return a->harmonics[h]->amplitudes[f]; }
};

TEST_F(HarmonicRemapTest, RatiosGatherTheirWindowOfOldHarmonics) {
  struct Case {
    float ratio;
    float gain;
    int fundamental;  // expected amplitude of harmonic 1, stored to the nearest unit
  };
  const Case cases[] = {
      {1.0f, 0.0f, 1000},        // skipped
      {0.99f, 0.0f, 990},        // inside harmonic 1: 0.99 x 1000
      {1.01f, 0.0f, 1000 + 10},  // harmonic 1 whole, 0.005 of harmonic 2
      {0.99f, 2.0f, 1980},       // gain doubles the gathered amplitude
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    TLNoteAnalysis* a = Analysis(c.ratio);
    TLRemapHarmonicsForPitch(a, false, c.gain);
    EXPECT_EQ(Level(a, 0, 0), c.fundamental);
    EXPECT_EQ(Level(a, 0, 1), c.fundamental);
    FreeAnalysis(a);
  }
}

TEST_F(HarmonicRemapTest, OctaveUpTakesEveryOtherHarmonicAndStopsAtTheLast) {
  TLNoteAnalysis* a = Analysis(2.0f);
  TLRemapHarmonicsForPitch(a, true, 0.0f);
  // New harmonic 2 (j = 1) sits at old 3 with a window of width 2: halves of 2 and 4, all of 3.
  EXPECT_EQ(Level(a, 1, 0), 0.5 * 2000 + 3000 + 0.5 * 4000);
  // New harmonic 4 (j = 3) gathers old harmonics 6 to 8, which do not exist.
  EXPECT_EQ(Level(a, 3, 0), 0);
  // Copied back: a second call changes nothing.
  const int before = Level(a, 1, 0);
  TLRemapHarmonicsForPitch(a, true, 0.0f);
  EXPECT_EQ(Level(a, 1, 0), before);
  EXPECT_EQ(a->detectedFundamental[0], a->fundamental[0]);
  FreeAnalysis(a);
}

TEST_F(HarmonicRemapTest, WithoutCopyBackTwoCallsRemapTwice) {
  TLNoteAnalysis* a = Analysis(0.99f);
  TLRemapHarmonicsForPitch(a, false, 0.0f);
  TLRemapHarmonicsForPitch(a, false, 0.0f);
  EXPECT_EQ(Level(a, 0, 0), 980);  // 0.99 x 990
  EXPECT_EQ(a->detectedFundamental[0], 200.0f);
  FreeAnalysis(a);
}

}  // namespace
}  // namespace song_test
