// A note's time stretch: its shown duration over its analysed one.
#include <gtest/gtest.h>

#include "song/note_analysis.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_fixture.h"

namespace {

// Checks GetNoteTimeStretch against a table of notes whose times and frame counts give known
// ratios. Each pass builds a note through Note(), which keeps its analysis record in analysis_,
// compares the result, then frees the record before the next pass.
class TimeStretchTest : public song_test::TrackStoreTest {
 protected:
  void SetUp() override {
    TrackStoreTest::SetUp();
    AddTracks(2);
    // The periods differ so that a result shows which track was used: 80 frames last 0.8 s here
    // and 1.6 s on track 1.
    g_TLTracks[0].framePeriod = 0.01;
    g_TLTracks[1].framePeriod = 0.02;
  }
  void TearDown() override {
    delete analysis_;
    TrackStoreTest::TearDown();
  }
  // A note shown over [start, end], detected over [detectedStart, detectedEnd], with an analysis
  // record of `frames` frames (none when negative). Only the frame range of the record is read.
  TLNote Note(float start, float end, float detectedStart, float detectedEnd, int32_t frames) {
    TLNote note{};
    note.start = start;
    note.end = end;
    note.detectedStart = detectedStart;
    note.detectedEnd = detectedEnd;
    if (frames >= 0) {
      // Overwrites the pointer, so the caller must have freed the previous record.
      analysis_ = new TLNoteAnalysis{};
      // Starting above 0 makes the length depend on both ends: 80 frames run from 3 to 83.
      analysis_->firstFrame = 3;
      analysis_->endFrame = 3 + frames;
      note.partCount = 1;
      note.parts[0].analysis = analysis_;
    }
    return note;
  }
  TLNoteAnalysis* analysis_ = nullptr;
};

TEST_F(TimeStretchTest, ShownOverAnalysedDuration) {
  struct Case {
    const char* what;
    float start, end, detectedStart, detectedEnd;
    int32_t frames;
    int32_t track;
    float expected;
  };
  const Case cases[] = {
      {"as analysed (80 frames of 10 ms)", 1.0f, 1.8f, 0.0f, 0.0f, 80, 0, 1.0f},
      {"shown twice as long", 1.0f, 2.6f, 0.0f, 0.0f, 80, 0, 2.0f},
      {"shown a quarter as long", 1.0f, 1.2f, 0.0f, 0.0f, 80, 0, 0.25f},
      {"the analysis wins over the detected span", 1.0f, 2.6f, 1.0f, 2.6f, 80, 0, 2.0f},
      {"the track's own frame period (20 ms)", 1.0f, 2.6f, 0.0f, 0.0f, 80, 1, 1.0f},
      {"-1: the current track", 1.0f, 2.6f, 0.0f, 0.0f, 80, -1, 2.0f},
      {"within 1e-4 of 1 is exactly 1", 1.0f, 1.80005f, 0.0f, 0.0f, 80, 0, 1.0f},
      {"an analysis of no frames", 1.0f, 2.0f, 0.0f, 0.0f, 0, 0, 1.0f},
      {"no analysis: over the detected span", 1.0f, 2.0f, 4.0f, 4.5f, -1, 0, 2.0f},
      {"no analysis, no detected span", 1.0f, 2.0f, 4.0f, 4.0f, -1, 0, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TLNote note = Note(c.start, c.end, c.detectedStart, c.detectedEnd, c.frames);
    // The tolerance is 4 float steps, so 0.80005 / 0.8 = 1.00006 passes as 1 only if it is
    // snapped.
    EXPECT_FLOAT_EQ(GetNoteTimeStretch(&note, c.track), c.expected);
    delete analysis_;
    // Without this, TearDown would free the last record twice.
    analysis_ = nullptr;
  }
  EXPECT_EQ(GetNoteTimeStretch(nullptr, 0), 1.0f);
}

}  // namespace
