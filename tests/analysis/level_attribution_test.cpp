// Level attribution between coinciding partials of different notes, the note-model tools it
// measures with, and the limiting of short level bumps of low partials after the re-measurement.
#include "analysis/partials/level_attribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectral_levels.h"
#include "analysis/partials/partial_remeasure.h"
#include "analysis/partials/partial_tracks.h"
#include "analysis_fixture.h"

namespace {

TEST(LevelAttributionTools, PhaseContinuityLimitFollowsTheLevels) {
  // One frame apart at 100 Hz: the advance test reduces to f x P x 2 |dphase| against the limit.
  const double p = 0.01;
  struct Case {
    float a, b;
    double limit;  // pi / max(4, (A + B) / 32)
  };
  for (const Case& c : {Case{60.0f, 60.0f, M_PI / 4.0}, Case{160.0f, 160.0f, M_PI / 10.0}}) {
    const double lhsPerPhase = 100.0 * p * 2.0;
    const float inside = static_cast<float>(c.limit / lhsPerPhase * 0.99);
    const float outside = static_cast<float>(c.limit / lhsPerPhase * 1.01);
    EXPECT_TRUE(TLIsPhaseContinuous(100.0f, 100.0f, 0.0f, inside, c.a, c.b, p)) << c.a + c.b;
    EXPECT_FALSE(TLIsPhaseContinuous(100.0f, 100.0f, 0.0f, outside, c.a, c.b, p)) << c.a + c.b;
  }
  EXPECT_FALSE(TLIsPhaseContinuous(0.0f, 100.0f, 0.0f, 0.0f, 1.0f, 1.0f, p));
}

TEST(LevelAttributionTools, EnvelopeCutsAHarmonicStandingOutButNeverTheFirst) {
  const double levels[5] = {5000.0, 9000.0, 1000.0, 800.0, 0.0};
  double envelope[5];
  TLHarmonicEnvelope(levels, envelope, 5);
  EXPECT_EQ(envelope[0], 5000.0);  // harmonic 1 is never cut
  EXPECT_EQ(envelope[1], 5000.0);  // cut to the larger neighbour
  EXPECT_EQ(envelope[2], 1000.0);
  EXPECT_EQ(envelope[4], 0.0);
  const double loud[2] = {30000.0, 10.0};
  TLHarmonicEnvelope(loud, envelope, 2);
  EXPECT_EQ(envelope[0], 30000.0);
}

TEST(LevelAttributionTools, PickComponentTakesTheSmallestAboveTheAmountFirst) {
  TLPartialFrame r;
  r.componentCount = 2;
  r.components[0].amplitude1 = 4.0f;
  r.components[1].amplitude1 = 12.0f;
  bool used[kTLComponentSlots] = {};
  EXPECT_EQ(TLPickComponent(&r, 0, used, 10.0f), 1);
  EXPECT_EQ(TLPickComponent(&r, 0, used, 10.0f), 0);
  EXPECT_EQ(TLPickComponent(&r, 0, used, 10.0f), -1);
}

TEST(LevelAttributionTools, MergeOpensTheLastSlotOnlyForALargeAmountAndInvalidatesTheNote) {
  TLPartialFrame source;
  source.componentCount = 1;
  source.components[0] = {0.5f, 0.5f, 3000.0f, 3000.0f, 440.0f, 440.0f};
  source.pan = 7;
  TLPartialFrame destination;  // no components; with measured slots only one slot is allowed
  TLPartialFrame neighbour;
  neighbour.linkCost = 10.0f;
  neighbour.ownShare[0] = 0.5f;
  neighbour.room[0] = 3.0f;
  TLPartialFrame* records[2] = {&destination, &neighbour};
  float amplitude = 0.0f;
  EXPECT_EQ(TLMergeIntoComponent(&destination, 0, &source, 0, records, 0, 64.0f + 255.0f, 64.0f, 0, 1, true,
                                 &amplitude),
            255);
  EXPECT_EQ(destination.componentCount, 0);
  EXPECT_EQ(neighbour.room[0], 3.0f);
  EXPECT_EQ(TLMergeIntoComponent(&destination, 0, &source, 0, records, 0, 64.0f + 256.0f, 64.0f, 0, 1, true,
                                 &amplitude),
            0);
  EXPECT_EQ(destination.componentCount, 1);
  EXPECT_EQ(destination.pan, 7);
  EXPECT_FLOAT_EQ(amplitude, 320.0f);
  EXPECT_FLOAT_EQ(destination.components[0].frequency1, 440.0f);
  EXPECT_EQ(neighbour.linkCost, -1.0f);
  EXPECT_EQ(neighbour.ownShare[0], -1.0f);
  EXPECT_EQ(neighbour.room[0], -1.0f);
}

// Hand-made partial tracks in one worker's partial context on a 44100 Hz track.
class PartialContextTest : public analysis_test::TrackContextTest {
 protected:
  void SetUp() override {
    TrackContextTest::SetUp();
    ASSERT_TRUE(TLInitPartialContext(&pc_, &ctx_));
    ctx_.firstFrame = g_TLAnalysis.leadFrames;
    ctx_.endFrame = ctx_.firstFrame + g_TLAnalysis.framesPerBlock;
  }
  void TearDown() override {
    TLFreePartialContext(&pc_);
    TrackContextTest::TearDown();
  }
  // One track per harmonic 1..levels.size() of a steady note; level(h, frame) gives amplitudes.
  template <typename Level>
  void AddNote(uint32_t id, float f0, int harmonics, int32_t first, int32_t count, Level level) {
    for (int h = 1; h <= harmonics; ++h) {
      TLPartialTrack& t = pc_.tracks[pc_.trackCount++];
      t.frames = TLAllocFrameArray(&pc_, count);
      ASSERT_NE(t.frames, nullptr);
      t.firstFrame = static_cast<int16_t>(first);
      t.frameCount = static_cast<uint16_t>(count);
      t.noteId = id;
      t.partialId = pc_.trackCount;
      t.f0 = f0;
      t.harmonic = static_cast<uint8_t>(h);
      for (int32_t j = 0; j < count; ++j) {
        TLPartialFrame& r = t.frames[j];
        r = TLPartialFrame{};
        r.componentCount = 1;
        r.fundamental = f0;
        const float a = level(h, first + j);
        r.components[0] = {0.0f, 0.0f, a, a, f0 * h, f0 * h};
        r.slotFlags[0] = kTLFrameFinal;
      }
    }
  }
  TLPartialTrack& Track(uint32_t id, int h) {
    for (uint32_t i = 0; i < pc_.trackCount; ++i) {
      if (pc_.tracks[i].noteId == id && pc_.tracks[i].harmonic == h) return pc_.tracks[i];
    }
    return pc_.tracks[0];
  }
  float LevelAt(uint32_t id, int h, int32_t frame) {
    TLPartialTrack& t = Track(id, h);
    return t.frames[frame - t.firstFrame].components[0].amplitude1;
  }
  TLPartialContext pc_;
};

// Lower note A (220 Hz) whose 2nd harmonic stands far above its neighbours; upper note B an
// octave higher, starting later, whose fundamental is weak against its own series.
float OctaveA(int h, int32_t) {
  const float levels[4] = {2000.0f, 6000.0f, 1500.0f, 1000.0f};
  return levels[h - 1];
}
float OctaveB(int h, int32_t) {
  const float levels[3] = {300.0f, 1200.0f, 600.0f};
  return levels[h - 1];
}

TEST_F(PartialContextTest, ALoneNoteKeepsItsLevels) {
  const int32_t s = ctx_.firstFrame;
  AddNote(1, 220.0f, 4, s - 10, g_TLAnalysis.framesPerBlock + 20, OctaveA);
  TLAttributeSharedLevels(&pc_, s, ctx_.endFrame);
  for (int h = 1; h <= 4; ++h) {
    for (int32_t f = s; f < ctx_.endFrame; f += 7)
      EXPECT_EQ(LevelAt(1, h, f), OctaveA(h, f)) << h << " " << f;
  }
}

TEST_F(PartialContextTest, AnOctaveAboveTakesTheExcessOfTheLowerNotesSecondHarmonic) {
  const int32_t s = ctx_.firstFrame;
  const int32_t start = s + 20;
  AddNote(1, 220.0f, 4, s - 10, g_TLAnalysis.framesPerBlock + 20, OctaveA);
  AddNote(2, 440.0f, 3, start, 40, OctaveB);
  TLBuildFramePartialLists(&pc_, false);
  TLShareCoincidingLevels(&pc_, s, ctx_.endFrame, false);
  const int32_t f = start + 20;
  const float a2 = LevelAt(1, 2, f);
  const float b1 = LevelAt(2, 1, f);
  EXPECT_NEAR(a2 + b1, 6300.0f, 1.0f);   // level moves, none is made
  EXPECT_NEAR(a2, 2000.0f, 100.0f);      // down to the lower note's envelope
  EXPECT_GT(b1, 4000.0f);                // the excess went to the octave's fundamental
  EXPECT_EQ(LevelAt(1, 3, f), 1500.0f);  // partials without a coinciding one keep theirs
  EXPECT_EQ(LevelAt(2, 2, f), 1200.0f);
  EXPECT_EQ(LevelAt(1, 2, start - 5), 6000.0f);  // before the upper note nothing moves
}

TEST_F(PartialContextTest, ASurplusTheFrameBeforeAnOnsetStartsTheReceivingNoteEarlier) {
  const int32_t s = ctx_.firstFrame;
  const int32_t start = s + 20;
  // The lower note's 2nd harmonic carries the upper note's attack one frame early.
  AddNote(1, 220.0f, 4, s - 10, g_TLAnalysis.framesPerBlock + 20, [&](int h, int32_t f) {
    if (h != 2) return OctaveA(h, f);
    return f < start - 1 ? 2000.0f : f == start - 1 ? 5000.0f : 6000.0f;
  });
  AddNote(2, 440.0f, 3, start, 40, OctaveB);
  TLBuildFramePartialLists(&pc_, false);
  TLShareCoincidingLevels(&pc_, s, ctx_.endFrame, false);
  const TLPartialTrack& b1 = Track(2, 1);
  ASSERT_EQ(b1.firstFrame, start - 1);
  EXPECT_EQ(b1.frameCount, 41);
  EXPECT_NE(b1.frames[0].flags() & kTLFramePrepended, 0);
  const float moved = b1.frames[0].components[0].amplitude1;
  EXPECT_GT(moved, 64.0f);
  EXPECT_NEAR(LevelAt(1, 2, start - 1) + moved, 5000.0f, 1.0f);
  // The whole note moved: its other partials start there too, with no level of their own.
  EXPECT_EQ(Track(2, 2).firstFrame, start - 1);
  EXPECT_EQ(Track(2, 2).frames[0].componentCount, 0);
  EXPECT_EQ(Track(2, 2).frames[1].components[0].amplitude1, 1200.0f);
}

TEST_F(PartialContextTest, SmoothingLevelsComeFromBothChannelsOfAStereoAnalysis) {
  // Both channel signals analysed: the partial lies three times louder on the right. The mean
  // level over the smoothing window, written into both channels, is that of the two together.
  g_TLAnalysisChannels = 3;
  const int32_t s = ctx_.firstFrame;
  AddNote(1, 220.0f, 1, s, 10, [](int, int32_t) { return 0.0f; });
  TLPartialTrack& t = Track(1, 1);
  for (int32_t j = 0; j < t.frameCount; ++j) {
    TLPartialFrame& r = t.frames[j];
    r.slotFlags[0] = 0;
    r.components[0].amplitude1 = 1000.0f;
    r.components[0].amplitude2 = 3000.0f;
    r.components[0].phase1 = r.components[0].phase2 = 1.0f;
  }
  TLSmoothPartialTracks(pc_.tracks.data(), pc_.trackCount, true);
  for (int32_t j = 0; j < t.frameCount; ++j) {
    const TLPartialComponent& c = t.frames[j].components[0];
    EXPECT_FLOAT_EQ(c.amplitude1, 2000.0f) << j;
    EXPECT_FLOAT_EQ(c.amplitude2, 2000.0f) << j;
    EXPECT_EQ(c.phase1, 0.0f) << j;
    EXPECT_FLOAT_EQ(t.frames[j].fundamental, 220.0f) << j;
  }
}

TEST_F(PartialContextTest, AShortBumpOfALowPartialIsLimitedToTheLevelAfterIt) {
  // Steady energy at 200 Hz in every frame's spectrum, so the partial stands clear of the noise.
  LoadSamples(std::vector<float>(static_cast<size_t>(g_TLAnalysis.jobSampleCount), 0.0f));
  const int32_t s = ctx_.firstFrame;
  ctx_.endFrame = s + g_TLAnalysis.framesPerBlock;
  for (int32_t g = ctx_.rowFirstFrame; g < ctx_.rowFirstFrame + ctx_.rowCount; ++g) {
    TLSpectrumBin* bins = TLSpectrumRow(&ctx_, 1, g);
    for (int i = 0; i < g_TLAnalysis.binsUsed; ++i)
      std::fill(bins[i].nearCache, bins[i].nearCache + 5, -1.0f);
    bins[TLFrequencyToBin(200.0f)].level =
        static_cast<float>(1000.0 * 2.0 * g_TLAnalysis.spectrumSize * 0.7071067812);
  }
  const int32_t bump = s + 30;
  const int32_t hold = TLFramesRounded(0.05);
  AddNote(1, 200.0f, 1, s, 80, [&](int, int32_t f) {
    if (f < bump) return 1000.0f;
    if (f < bump + 3) return 3000.0f;  // a rise and a fall within 0.05 s
    return 1500.0f;
  });
  ASSERT_GE(TLNeighbourLevel(&ctx_, bump, 0, 3, 200.0f), 8.0f);
  TLLimitLowPartialDecays(&pc_, pc_.tracks.data(), pc_.trackCount);
  for (int32_t f = bump; f < bump + 3; ++f) EXPECT_FLOAT_EQ(LevelAt(1, 1, f), 1500.0f) << f;
  EXPECT_FLOAT_EQ(LevelAt(1, 1, bump - 1), 1000.0f);  // below the later level already
  EXPECT_FLOAT_EQ(LevelAt(1, 1, bump + hold + 5), 1500.0f);
  EXPECT_FLOAT_EQ(Track(1, 1).frames[bump - s].components[0].amplitude2, 1500.0f);
}

}  // namespace
