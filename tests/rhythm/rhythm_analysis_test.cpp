// Preparation steps of the rhythm analysis pass on a 4/4 track with 2 s bars.
#include "rhythm/rhythm_analysis.h"

#include <gtest/gtest.h>

#include "rhythm_test_track.h"

namespace {

class RhythmAnalysisTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    SetGrid(4, 4, 2, 2.0f);
  }
};

TEST_F(RhythmAnalysisTest, StartsClampedAndShortNotesLengthened) {
  Track().gridOrigin = 0.25f;
  SetNotes({{0.1f, 1.0f}, {1.0f, 1.01f}, {2.5f, 2.6f}, {4.5f, 4.51f}});
  ClampNoteStartsAndLengths();
  EXPECT_FLOAT_EQ(Note(0).chordStart, 0.25f);
  EXPECT_FLOAT_EQ(Note(1).chordEnd, 1.0f + 1.75f / 32);  // bar 0 runs from 0.25 to 2.0
  EXPECT_FLOAT_EQ(Note(2).chordEnd, 2.6f);
  EXPECT_FLOAT_EQ(Note(3).chordEnd, 4.51f);  // past the grid: left alone
}

TEST_F(RhythmAnalysisTest, OnlyNotesInsideTheGridTakePart) {
  SetNotes({{0.0f, 1.0f}, {3.0f, 4.0f}, {3.5f, 4.001f}, {4.0f, 4.5f}});
  const RhythmNoteSet notes = CollectGridNotes();
  EXPECT_EQ(notes, (RhythmNoteSet{0, 1}));
  EXPECT_EQ(Note(1).voice, kVoiceNone);
  EXPECT_EQ(Note(2).voice, kVoiceOutsideGrid);
  EXPECT_EQ(Note(3).voice, kVoiceOutsideGrid);
}

TEST_F(RhythmAnalysisTest, StaffDecision) {
  struct Case {
    uint8_t mode;
    bool grandStaff;
    int32_t voices;
    int32_t staves;
    uint8_t modeAfter;
    uint8_t countAfter;
  };
  // A one-staff instrument (mode 1) stays on one staff even with three voices; a keyboard keeps
  // its two staves for two voices or more; its single line (here within a treble staff's reach)
  // takes one staff in mode 3.
  const Case cases[] = {
      {3, false, 4, 1, 3, 1}, {1, false, 3, 1, 3, 1}, {1, false, 2, 1, 3, 1}, {0, false, 1, 1, 0, 2},
      {0, false, 2, 2, 0, 2}, {2, false, 3, 2, 2, 2}, {0, true, 1, 1, 3, 1},  {0, true, 3, 2, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << ", voices " << c.voices << ", grand staff "
                                    << c.grandStaff);
    // Middle C and E4 over it: one line, or two voices when more than one was found.
    SetNotes({{0.0f, 1.0f, 60, 0, 1}, {0.0f, 1.0f, 64, static_cast<uint8_t>(c.voices > 1 ? 1 : 0), 1}});
    Track().listCount = 2;
    TranscriptionStyle style;
    style.staffMode = c.mode;
    style.grandStaff = c.grandStaff;
    EXPECT_EQ(DecideStaffCount(c.voices, style), c.staves);
    EXPECT_EQ(style.staffMode, c.modeAfter);
    EXPECT_EQ(Track().listCount, c.countAfter);
    EXPECT_EQ(Note(0).staff, c.countAfter == 1 ? 0 : 1);
  }
}

}  // namespace
