// The re-measurement of partial tracks: a component's probe follows the track over the short
// measurement segment; with three measured components (the ripping worker's) a further component
// is moved onto the sinusoid that the earlier ones leave over before it is measured.
#include "analysis/partials/partial_remeasure.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis_fixture.h"
#include "analysis/analysis_globals.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/partials/candidate_linking.h"
#include "analysis/partials/partial_tracks.h"

namespace {

class WorkerRemeasureTest : public analysis_test::TrackContextTest {
 protected:
  void SetUp() override {
    TrackContextTest::SetUp();
    ASSERT_TRUE(TLInitPartialContext(&pc_, &ctx_));
    g_TLMeasuredComponents = 3;
    g_TLSharedComponents = 6;
  }
  void TearDown() override {
    g_TLMeasuredComponents = 1;
    g_TLSharedComponents = 1;
    TLFreePartialContext(&pc_);
    TrackContextTest::TearDown();
  }
  // One harmonic-1 track at `freqHz` over every frame of the block and its look-ahead.
  TLPartialTrack& AddSteadyTrack(float freqHz, float level) {
    TLPartialTrack& t = pc_.tracks[pc_.trackCount++];
    t = TLPartialTrack{};
    t.frames = TLAllocFrameArray(&pc_, 0);
    t.noteId = TLNextNoteId();
    t.partialId = TLNextPartialId();
    t.f0 = freqHz;
    t.frameCount = static_cast<uint16_t>(ctx_.endFrame + g_TLAnalysis.lookAheadFrames);
    for (int32_t f = 0; f < t.frameCount; ++f) {
      TLPartialFrame& r = t.frames[f];
      r.componentCount = 1;
      r.components[0].amplitude1 = r.components[0].amplitude2 = level;
      r.components[0].frequency1 = r.components[0].frequency2 = freqHz;
      r.fundamental = freqHz;
    }
    return t;
  }
  TLPartialContext pc_;
};

// A strong 440 Hz tone beating against a weaker one 6 Hz above: the second component finds the
// weaker tone, not the frequency of the first.
TEST_F(WorkerRemeasureTest, ASecondComponentFindsTheToneBesideTheFirst) {
  LoadSamples(analysis_test::MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0,
                                        {{8000.0, 440.0}, {3000.0, 446.0, 0.0, 1.0}}));
  const TLPartialTrack& t = AddSteadyTrack(440.0f, 8000.0f);
  TLRemeasurePartials(&pc_);
  int checked = 0;
  for (int32_t f = ctx_.firstFrame + 8; f < ctx_.endFrame - 8; f += 8) {
    SCOPED_TRACE(f);
    const TLPartialFrame& r = t.frames[f - t.firstFrame];
    ASSERT_GE(r.componentCount, 2);
    EXPECT_NEAR(r.components[0].frequency1, 440.0f, 1.5f);
    EXPECT_NEAR(r.components[1].frequency1, 446.0f, 1.5f);
    EXPECT_GT(r.components[1].amplitude1, 100.0f);
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// A steady 440 Hz tone whose track carries a stray 470 Hz estimate in the frames that the normal
// segment of a frame reaches but its short form does not: the probe starts at the frequency the
// track has in the short form and follows it from there, so the tone is measured at full level.
TEST_F(WorkerRemeasureTest, TheProbeFollowsTheTrackFromTheShortSegment) {
  LoadSamples(analysis_test::MakeSignal(g_TLAnalysis.jobSampleCount, 44100.0, {{8000.0, 440.0}}));
  TLPartialTrack& t = AddSteadyTrack(440.0f, 8000.0f);
  const int32_t g = ctx_.firstFrame + g_TLAnalysis.framesPerBlock / 2;
  const TLFrameRange normal = TLMeasureSegmentFrames(nullptr, g, 0, false, 440.0f).frames;
  const TLFrameRange brief = TLMeasureSegmentFrames(nullptr, g, 0, true, 440.0f).frames;
  ASSERT_LT(normal.first, brief.first);
  for (int32_t f = normal.first; f < brief.first; ++f) {
    TLPartialFrame& r = t.frames[f - t.firstFrame];
    r.components[0].frequency1 = r.components[0].frequency2 = r.fundamental = 470.0f;
  }
  TLRemeasurePartials(&pc_);
  const TLPartialFrame& r = t.frames[g - t.firstFrame];
  EXPECT_NEAR(r.components[0].amplitude1, 8000.0f, 160.0f);
}

}  // namespace
