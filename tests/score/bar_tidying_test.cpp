// Bar tidying: chords before the rests of their column, column mates and their tolerance,
// symbols and texts re-attached to their notes, and the whole-page pass.
#include "score/staff/bar_tidying.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_test_base.h"

namespace score_test {
namespace {

class BarTidyingTest : public EditorTest {
 protected:
  // Puts item `item`'s anchor box (page pixels) at left..right.
  static void Box(int item, int left, int right) {
    g_PageLayout.objectBoxes[item][0] = left;
    g_PageLayout.objectBoxes[item][1] = right;
  }
  static uint8_t Byte(int item, int index) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[item];
    return g_ScoreDocument.staves[b.staffSlot].bytes[b.offset + index];
  }
};

TEST_F(BarTidyingTest, ChordWrittenAfterARestOfItsColumnMovesBeforeIt) {
  // Items: 0 q:14, 1 |, 2 rest (voice 1), 3 q:16, 4 q:18, 5 |, 6 system end.
  Apply(ScoreFixture().Staff(u"One", "q:14 | raw:55,40 q:16 q:18 | / //"));
  Box(3, 500, 540);  // the chord stands at the rest's place
  const int32_t chordOffset = g_ScorePageBoxes.boxes[2].offset;
  g_ScoreCaretState.caret = 3;
  EXPECT_TRUE(OrderChordsBeforeRests(-1));
  EXPECT_STAFF(1, "q:14 | q:16 raw:55,40 q:18 | / //");
  EXPECT_EQ(g_ScoreCaretState.caret, 2) << "the caret follows the chord";
  EXPECT_EQ(g_ScorePageBoxes.boxes[2].offset, chordOffset);
  EXPECT_EQ(g_ScorePageBoxes.boxes[3].offset, chordOffset + 6);
  EXPECT_EQ(g_PageLayout.objectBoxes[3][0], 500) << "the rest's box moved with it";
  ExpectStreamsWalk("chord before rest");
}

TEST_F(BarTidyingTest, RestsAndItemsThatOnlyTouchTheColumnStayInOrder) {
  struct Case {
    const char* staff;
    int secondLeft, secondRight;
  };
  const Case cases[] = {
      {"r:q raw:55,40 / //", 300, 340},  // two rests of one column
      {"r:q q:16 / //", 320, 360},       // touches the column's middle (320) without covering it
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", c.staff));
    Box(1, c.secondLeft, c.secondRight);
    g_ScoreCaretState.caret = 0;
    EXPECT_FALSE(OrderChordsBeforeRests(-1)) << c.staff;
    EXPECT_STAFF(1, c.staff);
  }
}

TEST_F(BarTidyingTest, ColumnMatesByVoiceStemsAndTolerance) {
  // The first chord stands at 300..340 (a column 40 wide: tolerance 26); byte 2 bit 2 of the
  // second is set so that a join by tolerance alone shows.
  struct Case {
    const char* name;
    const char* second;
    int left, right;
    bool mate;
    uint8_t byte2;
  };
  const Case cases[] = {
      {"other voice within the tolerance", "raw:0c,14,04,00,08,10", 350, 390, true, 0x00},
      {"other voice overlapping", "raw:0c,14,04,00,08,10", 330, 370, true, 0x04},
      {"other voice beyond the tolerance", "raw:0c,14,04,00,08,10", 370, 410, false, 0x04},
      {"same voice beside", "raw:0c,14,04,00,00,10", 350, 390, false, 0x04},
      {"same voice over the middle", "raw:0c,14,04,00,00,10", 310, 350, true, 0x04},
      // Stems apart, eighths: no tolerance.
      {"opposite stems of eighths", "raw:0c,10,04,00,28,10", 350, 390, false, 0x04},
      {"rest of another voice", "raw:55,40", 350, 390, true, 0x00},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", std::string("q:20 ") + c.second + " / //"));
    Box(1, c.left, c.right);
    g_ScoreCaretState.caret = 0;
    MarkColumnMates();
    const bool chord = (Byte(1, 0) & 7) == 4;
    EXPECT_EQ(chord ? (Byte(1, 1) & 1) != 0 : (Byte(1, 0) & 0x80) != 0, c.mate) << c.name;
    if (chord) {
      EXPECT_EQ(Byte(1, 2), c.byte2) << c.name;
    }
    EXPECT_EQ(Byte(0, 1) & 1, 0) << c.name << ": the first item starts the column";
  }
}

TEST_F(BarTidyingTest, ChordWhollyBelowWithStemsApartJoinsOnlyWhenOverlapping) {
  // Previous chord up-stemmed at 20; this one down-stemmed at 16 or lower, beside the column.
  Apply(ScoreFixture().Staff(u"One", "q:20 raw:0c,14,00,00,28,10 / //"));
  Box(1, 350, 390);
  g_ScoreCaretState.caret = 0;
  MarkColumnMates();
  EXPECT_EQ(Byte(1, 1) & 1, 0);
  Box(1, 330, 370);
  MarkColumnMates();
  EXPECT_EQ(Byte(1, 1) & 1, 1);
}

TEST_F(BarTidyingTest, SlurWithoutALaterChordOfItsVoiceLosesItsSpan) {
  Apply(ScoreFixture().Staff(u"One", "raw:8e,10,00,40,88 q:14 / //"));
  ReattachLineItems(1, 0, true);
  EXPECT_STAFF(1, "raw:8e,00,00,40,88 q:14 / //");
}

TEST_F(BarTidyingTest, FingeringMovesToItsNoteAndTextsStayWithoutIncludeTexts) {
  // Items: 0 q:14 (300), 1 q:16 (400), 2 lyric, 3 fingering, 4 system end. The lyric and the
  // fingering are drawn at the first chord.
  Apply(ScoreFixture().Staff(u"One", "q:14 q:16 lyric:la raw:7f,05,00,01,00,00,00,00 / //"));
  Box(2, 305, 320);
  Box(3, 300, 340);
  ReattachLineItems(1, 0, false);
  EXPECT_STAFF(1, "raw:7f,05,00,01,00,00,00,00 q:14 q:16 lyric:la / //");
  LayOutPage();
  Box(3, 320, 335);  // the lyric, now item 3, 20 pixels right of the first chord
  ReattachLineItems(1, 0, true);
  const std::vector<uint8_t> stream = StreamBytes(1);
  EXPECT_EQ(DescribeScoreObject(stream.data() + 14, 9, 5), "lyric offset 3,0 \"la\"");  // behind q:14
  ExpectStreamsWalk("re-attached");
}

TEST_F(BarTidyingTest, TidyAllBarsOrdersEveryBarAndRestoresTheCaret) {
  Apply(ScoreFixture()
            .Staff(u"One", "raw:55,40 q:16 | raw:55,40 q:18 / //")
            .Staff(u"Two", "q:10 | raw:55,40 q:12 / //"));
  // Each chord at the place of the rest before it; the rests then join the chords' columns.
  Box(1, 300, 340);  // staff 1, bar 1
  Box(4, 600, 640);  // staff 1, bar 2
  Box(9, 500, 540);  // staff 2, bar 2
  g_ScoreCaretState.caret = 7;
  EXPECT_TRUE(TidyAllBars(true));
  EXPECT_STAFF(1, "q:16 raw:d5,40 | q:18 raw:d5,40 / //");
  EXPECT_STAFF(2, "q:10 | q:12 raw:d5,40 / //");
  EXPECT_EQ(g_ScoreCaretState.caret, 7);
  EXPECT_FALSE(TidyAllBars(true)) << "nothing left to order";
}

}  // namespace
}  // namespace score_test
