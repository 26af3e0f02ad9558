// The search for a system's copy on another staff.
#include "score/walk/score_walk.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "common/score_fixture.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"

namespace {

int32_t OffsetOfMark(int staff, uint8_t mark, int nth) {
  const StaffStream& s = g_ScoreDocument.staves[staff];
  int seen = 0;
  int32_t found = -1;
  ForEachScoreObject(s.bytes, static_cast<size_t>(s.length), g_ScoreStreamVersion, 0,
                     [&](size_t at, const uint8_t* o, int) {
                       if (o[0] == mark && ++seen == nth) {
                         found = static_cast<int32_t>(at);
                         return false;
                       }
                       return true;
                     });
  return found;
}

TEST(ScoreWalk, BarOnOtherStaffSkipsEmptySystems) {
  score_test::ScoreFixture()
      .Staff(u"One", "q:16 | / / q:16 | / //")
      .Staff(u"Two", "q:16 | / // / r:q | / //")
      .Staff(u"Three", "q:16 | / // q:20 | / q:16 | / //")
      .Apply();
  int staff = 0;
  int32_t position = 0;
  // Staff one's second system (after its first system end) is empty; staff two's copy starts
  // with a page mark and a system end, so staff three's copy is taken, after its page mark.
  const int32_t inSecond = OffsetOfMark(1, LayoutMarkSystemEnd, 2);
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inSecond, &staff, &position));
  EXPECT_EQ(staff, 3);
  EXPECT_EQ(position, OffsetOfMark(3, LayoutMarkPageStart, 1) + 1);
  EXPECT_EQ(g_ScoreDocument.staves[3].bytes[position] & 7, 4);
  // A minimum position raises the result.
  int32_t minimum[kScoreStreamCount] = {};
  minimum[3] = position + 2;
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inSecond, &staff, &position, minimum));
  EXPECT_EQ(position, minimum[3]);
  // The first system: staff two has content at its start.
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 3, 0, &staff, &position));
  EXPECT_EQ(staff, 1);
  EXPECT_EQ(position, 0);
  // The third system of staff one: staff two's third system has a rest.
  const int32_t inThird = OffsetOfMark(1, LayoutMarkSystemEnd, 3);
  ASSERT_TRUE(FindBarOnOtherStaff(g_ScoreDocument, 1, inThird, &staff, &position));
  EXPECT_EQ(staff, 2);
  EXPECT_EQ(position, OffsetOfMark(2, LayoutMarkSystemEnd, 2) + 1);
  // Beyond every other staff's systems: nothing, with the staff past the last slot.
  const int32_t inFourth = OffsetOfMark(3, LayoutMarkSystemEnd, 3) + 1;
  EXPECT_FALSE(FindBarOnOtherStaff(g_ScoreDocument, 3, inFourth, &staff, &position));
  EXPECT_EQ(staff, 4);
}

TEST(ScoreWalk, BarOnOtherStaffNeedsTwoStaves) {
  score_test::ScoreFixture().Staff(u"One", "q:16 | / q:16 | / //").Apply();
  int staff = 0;
  int32_t position = -1;
  const int32_t second = OffsetOfMark(1, LayoutMarkSystemEnd, 2);
  EXPECT_FALSE(FindBarOnOtherStaff(g_ScoreDocument, 1, second, &staff, &position));
  EXPECT_EQ(staff, 1);
  EXPECT_EQ(position, second);
}

}  // namespace
