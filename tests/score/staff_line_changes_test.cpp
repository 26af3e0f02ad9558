// Staff line changes: system sections, moving them, the empty-staff test, page starts, and a
// line's music moved to another staff (and back) with the system's other lines kept in order.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "editor_test_base.h"

namespace score_test {
namespace {

class StaffLineChangesTest : public EditorTest {
 protected:
  // Makes the row that shows `staff` in `system` the current line.
  void CurrentLine(int system, int staff) {
    g_ScoreEditor.currentLine = -1;
    SelectLineOfStaff(system, staff);
    ASSERT_GE(g_ScoreEditor.currentLine, 0) << "staff " << staff << " is not shown in system " << system;
  }
  std::vector<std::vector<uint8_t>> Streams() const {
    std::vector<std::vector<uint8_t>> all;
    for (int s = 0; s < kScoreStreamCount; ++s) all.push_back(StreamBytes(s));
    return all;
  }
};

TEST_F(StaffLineChangesTest, SystemSectionsOfAPage) {
  Apply(
      ScoreFixture().Staff(u"One", "q:14 q:16 / q:18 / // q:20 / //").Staff(u"Two", "q:10 / / // q:12 / //"));
  struct Case {
    int page, system, staff;
    int32_t start, end;
  };
  const int32_t length2 = g_ScoreDocument.staves[2].length;
  const Case cases[] = {
      {1, 0, 1, 0, 12},                 // two chords
      {1, 1, 1, 13, 19},                // behind the first system end
      {1, 1, 2, 7, 7},                  // nothing but its closing mark: empty
      {2, 0, 2, 9, 15},                 // the second page's only system
      {1, 5, 2, length2 - 1, length2},  // a system the page does not have
  };
  for (const Case& c : cases) {
    const SectionRange r = FindSystemSection(c.page, c.system, c.staff);
    EXPECT_EQ(r.start, c.start) << c.page << "/" << c.system << "/" << c.staff;
    EXPECT_EQ(r.end, c.end) << c.page << "/" << c.system << "/" << c.staff;
  }
}

TEST_F(StaffLineChangesTest, EmptyStavesAndRebuiltPageStarts) {
  Apply(ScoreFixture().Staff(u"One", "q:14 / // q:20 / //").Staff(u"Two", "/ // / //"));
  EXPECT_FALSE(IsStaffEmpty(0)) << "the base staff";
  EXPECT_FALSE(IsStaffEmpty(1));
  EXPECT_TRUE(IsStaffEmpty(2));
  EXPECT_FALSE(IsStaffEmpty(3)) << "a spare stream";
  const ScorePageEntry page2 = g_ScorePageStarts[1];
  g_ScorePageStarts[1].offsets[1] = 99;
  RebuildStaffPageStarts(1);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], page2.offsets[1]);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], 8);
}

TEST_F(StaffLineChangesTest, SectionMovesToTheFrontOfTheOtherStaffsSection) {
  Apply(ScoreFixture()
            .Staff(u"One", "q:14 q:16 / q:18 / // q:20 / //")
            .Staff(u"Two", "q:10 / q:11 / // q:12 / //"));
  ASSERT_TRUE(MoveSystemSection(1, 2, 1));
  EXPECT_STAFF(1, "q:14 q:16 / / // q:20 / //");
  EXPECT_STAFF(2, "q:10 / q:18 q:11 / // q:12 / //");
  ExpectStreamsWalk("section moved");
}

// On the first page: staff 2's music of system 1 goes to the empty staff 3 and comes back.
TEST_F(StaffLineChangesTest, LineMovedToAnotherStaffAndBackGivesTheOriginalBytes) {
  Apply(ScoreFixture()
            .Staff(u"One", "clef:treble q:14 q:16 / q:18 / //")
            .Staff(u"Two", "clef:treble q:20 text:dolce / q:22 / //")
            .Staff(u"Three", "/ / //"));
  const auto original = Streams();
  CurrentLine(0, 2);
  ChangeLineStaff(2, 3);
  EXPECT_STAFF(2, "/ q:22 / //");
  EXPECT_STAFF(3, "clef:treble q:20 text:dolce / / //");
  EXPECT_EQ(g_ScoreStaffRows.count, 0) << "the page lines are laid out again";
  ExpectStreamsWalk("moved there");
  LayOutPage();
  CurrentLine(0, 3);
  ChangeLineStaff(3, 2);
  EXPECT_TRUE(Streams() == original);
  EXPECT_EQ(g_ScoreSaved, 0);
}

TEST_F(StaffLineChangesTest, LaterLinesArePushedOnSoTheSystemKeepsItsOrder) {
  Apply(ScoreFixture()
            .Staff(u"1", "/ //")
            .Staff(u"2", "q:12 / //")
            .Staff(u"3", "q:13 / //")
            .Staff(u"4", "/ //")
            .Staff(u"5", "q:15 / //")
            .Staff(u"6", "/ //"));
  CurrentLine(0, 2);
  ChangeLineStaff(2, 4);
  const char* const expected[] = {"/ //", "/ //", "/ //", "q:12 / //", "q:13 / //", "q:15 / //"};
  for (int s = 1; s <= 6; ++s) EXPECT_STAFF(s, expected[s - 1]);
  ExpectStreamsWalk("pushed on");
}

// The second page, where no staff appears for the first time: a move into a shown staff needs
// free staves further on.
TEST_F(StaffLineChangesTest, MoveOnALaterPageMakesRoomOrIsRefused) {
  const std::string music = "q:14 / // q:16 / //";
  Apply(ScoreFixture().Staff(u"1", music).Staff(u"2", music).Staff(u"3", music));
  g_ScoreCurrentPage = 2;
  LayOutPage();
  const auto before = Streams();
  CurrentLine(0, 1);
  SwapLineStaves(1, 2, false);
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_noinstf");
  EXPECT_TRUE(Streams() == before);

  Apply(ScoreFixture().Staff(u"1", music).Staff(u"2", music).Staff(u"3", music).Staff(u"4", "/ // / //"));
  g_ScoreCurrentPage = 2;
  LayOutPage();
  CurrentLine(0, 1);
  SwapLineStaves(1, 2, false);
  const char* const expected[] = {"q:14 / // / //", "q:14 / // q:16 / //", "q:14 / // q:16 / //",
                                  "/ // q:16 / //"};
  for (int s = 1; s <= 4; ++s) EXPECT_STAFF(s, expected[s - 1]);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], 8);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[4], 2);
  ExpectStreamsWalk("room made");
}

// On the first page, staff 2 appears only in the second system: moving staff 1's line there
// exchanges the two staves' music from that system on, and the music before it changes index
// together with the staff name.
TEST_F(StaffLineChangesTest, FirstPageExchangeSwapsTheTailsAndTheNamesGoWithTheEarlierMusic) {
  Apply(ScoreFixture()
            .Staff(u"One", "q:14 / q:15 / //")
            .Staff(u"Two", "/ q:17 / //")
            .Staff(u"Three", "q:18 / q:19 / //"));
  CurrentLine(1, 1);
  SwapLineStaves(1, 2, false);
  EXPECT_STAFF(1, "/ q:15 / //");
  EXPECT_STAFF(2, "q:14 / q:17 / //");
  EXPECT_STAFF(3, "q:18 / q:19 / //");
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[1]), u"Two");
  EXPECT_EQ(std::u16string(g_ScoreDocument.staffNames[2]), u"One");
  EXPECT_EQ(g_ScoreStaffRows.rows[0].slot, 2) << "the first system's line follows its music";
  EXPECT_EQ(g_ScoreSaved, 0);
  ExpectStreamsWalk("exchanged");
}

TEST_F(StaffLineChangesTest, ChoosingTheStaffALineShowsChangesNothing) {
  Apply(ScoreFixture().Staff(u"1", "q:14 / //").Staff(u"2", "q:16 / //"));
  const auto before = Streams();
  CurrentLine(0, 2);
  ChangeLineStaff(2, 2);
  EXPECT_TRUE(Streams() == before);
  EXPECT_EQ(g_ScoreSaved, 1);
}

}  // namespace
}  // namespace score_test
