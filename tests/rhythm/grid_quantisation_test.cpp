// Quantisation of note times to the thirty-second grid and tuplet beats.
#include "rhythm/grid_quantisation.h"

#include <gtest/gtest.h>

#include "rhythm_test_track.h"

namespace {

using rhythm_test::NoteSpec;

class GridQuantisationTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 4, 2.0f);
  }
  GridEndIndexes ends_;
};

TEST_F(GridQuantisationTest, StartAndEndIndexes) {
  SetNotes({{0.53f, 0.9f}, {0.57f, 1.0f}, {1.0f, 2.0f}, {3.0f, 9.0f}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).gridStartIndex, 8);  // 0.53 x 32 / 2 = 8.48
  EXPECT_EQ(Note(1).gridStartIndex, 9);
  EXPECT_EQ(Note(2).gridStartIndex, 16);
  EXPECT_EQ(ends_[2], 32u);               // an end on a bar line closes its bar
  EXPECT_EQ(Note(3).gridStartIndex, -1);  // ends after the last bar line
  EXPECT_EQ(ends_.size(), 4u);
}

TEST_F(GridQuantisationTest, NoteBeforeTheScoreStartTakesTheBarsFirstStep) {
  Track().gridOrigin = 0.5f;
  SetNotes({{0.4f, 1.0f}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).gridStartIndex, 0);
}

TEST_F(GridQuantisationTest, TripletOnABeat) {
  SetNotes({{0.5f, 0.667f, 60}, {0.667f, 0.833f, 62}, {0.833f, 1.0f, 64}, {1.0f, 1.5f, 65}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).tupletFlags, kTupletStarts);
  EXPECT_EQ(Note(1).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(2).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(3).tupletFlags, kTupletEnds);
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.5f + 0.5f / 3);
  EXPECT_FLOAT_EQ(Note(2).chordStart, 0.5f + 1.0f / 3);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.5f + 0.5f / 3);
  EXPECT_EQ(Note(1).gridStartIndex, -1);
  // Straight eighths on the same beat are no triplet.
  SetNotes({{0.5f, 0.75f}, {0.75f, 1.0f}, {1.0f, 1.5f}});
  QuantiseNotesToGrid(ends_);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(Note(n).tupletFlags, 0) << n;
}

TEST_F(GridQuantisationTest, DupletInCompoundMetre) {
  SetGrid(6, 8, 2, 1.5f);
  SetNotes({{0.0f, 0.375f, 60}, {0.375f, 0.75f, 62}, {0.75f, 1.5f, 64}});
  QuantiseNotesToGrid(ends_);
  EXPECT_EQ(Note(0).tupletFlags, kTupletStarts);
  EXPECT_EQ(Note(1).tupletFlags, kTupletInside);
  EXPECT_EQ(Note(2).tupletFlags, kTupletEnds);
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.375f);
}

TEST_F(GridQuantisationTest, SyncopationLevelsPerBeat) {
  struct Case {
    int32_t beat;
    bool compound;
    int32_t levels;
  };
  for (const Case& c : {Case{8, false, 2}, Case{16, false, 3}, Case{4, false, 1}, Case{2, false, 0},
                        Case{12, true, 2}, Case{6, true, 1}, Case{4, true, 0}}) {
    EXPECT_EQ(SyncopationLevels(c.beat, c.compound), c.levels) << c.beat;
  }
}

TEST_F(GridQuantisationTest, GridTimesWrittenBackAndGridExtended) {
  SetNotes({{0.53f, 0.9f}, {0.57f, 0.58f}, {1.0f, 1.3f}});
  QuantiseNotesToGrid(ends_);
  Note(2).gridStartIndex = 4 * 32 + 8;  // a shift moved it into bar 4, past the grid
  ends_[2] = kNoGridIndex;
  ApplyGridTimes(ends_);
  EXPECT_FLOAT_EQ(Note(0).chordStart, 0.5f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.9f);  // its end index lies above the start: kept
  EXPECT_FLOAT_EQ(Note(1).chordStart, 0.5625f);
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 0.625f);  // one grid step
  EXPECT_EQ(Track().barCount, 5u);
  EXPECT_FLOAT_EQ(Track().barTimes[4], 10.0f);
  EXPECT_FLOAT_EQ(Note(2).chordStart, 8.5f);
}

TEST_F(GridQuantisationTest, IndexBeyondTheCapacityKeepsTheShownTimes) {
  SetGrid(4, 4, kTLMaxBars, 1.0f);
  SetNotes({{0.5f, 0.6f}});
  Note(0).gridStartIndex = static_cast<int32_t>(kTLMaxBars * 32 + 5);
  Note(0).chordStart = 7.0f;
  GridEndIndexes ends(1, kNoGridIndex);
  ApplyGridTimes(ends);
  EXPECT_EQ(Track().barCount, kTLMaxBars);
  EXPECT_FLOAT_EQ(Note(0).chordStart, 0.5f);
  EXPECT_FLOAT_EQ(Note(0).chordEnd, 0.6f);
  EXPECT_EQ(Note(0).voice, 4);
}

}  // namespace
