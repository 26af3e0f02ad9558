// The length of a thirty-second note in the bar that holds a time.
#include "rhythm/note_grid_length.h"

#include <gtest/gtest.h>

#include "rhythm_test_track.h"

namespace {

class NoteGridLengthTest : public rhythm_test::TrackFixture {};

TEST_F(NoteGridLengthTest, BarLengthOverItsThirtySeconds) {
  struct Case {
    const char* what;
    int numerator;
    int denominator;
    uint32_t bars;
    double at;
    double expected;
  };
  const Case cases[] = {
      {"3/4 bar of 1.5 s", 3, 4, 2, 1.0, 1.5 / 24},
      {"6/8 bar of 1.5 s", 6, 8, 2, 1.0, 1.5 / 24},
      {"unset metre as 4/4", 0, 0, 2, 1.0, 1.5 / 32},
      {"no bar lines", 4, 4, 0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(c.numerator, c.denominator, c.bars, 1.5f);
    SetNotes({{0.0f, 3.0f}});
    EXPECT_DOUBLE_EQ(ThirtySecondNoteDuration(c.at), c.expected);
  }
}

TEST_F(NoteGridLengthTest, TimeAfterTheLastNoteMeasuresTheBarOfItsEnd) {
  SetGrid(4, 4, 2, 2.0f);
  Track().barTimes[1] = 5.0f;  // bar 1 is 3 s long
  SetNotes({{0.0f, 1.0f}});
  EXPECT_DOUBLE_EQ(ThirtySecondNoteDuration(4.0), 2.0 / 32);
  SetNotes({{0.0f, 4.5f}});
  EXPECT_DOUBLE_EQ(ThirtySecondNoteDuration(9.0), 3.0 / 32);  // past the grid: the last bar
}

}  // namespace
