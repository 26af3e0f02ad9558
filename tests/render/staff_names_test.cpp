// Instrument groups of adjacent staff rows, their braces and names, the staff-name labels, and
// the placeholder name of an unnamed selected staff, drawn into a recording.
#include "render/staff_names.h"

#include <gtest/gtest.h>

#include <string>

#include "render/staff_rows.h"
#include "score/score_document.h"
#include "score/score_object.h"
#include "score/staff/staff_abbreviation.h"
#include "staff_object_fixture.h"

namespace {

class StaffNames : public StaffObjects {
 protected:
  // Rows 0.. of the page showing slots 1.., in the systems given.
  void Rows(std::initializer_list<int> systems) {
    int row = 0;
    for (int system : systems) {
      StaffRowGeometry& r = g_StaffRows.rows[row];
      r.slot = row + 1;
      r.system = system;
      r.startX = 60;
      r.startY = -100 - 60 * row;
      r.middleY = r.startY - 12;
      ++row;
    }
    g_StaffRows.count = row;
  }
  void Staff(int slot, const char16_t* name, int lines, bool tab = false, bool reduced = false) {
    std::u16string(name).copy(g_ScoreDocument.staffNames[slot], 64);
    g_ScoreDocument.staffNames[slot][std::u16string(name).size()] = 0;
    g_ScoreDocument.descriptors[slot].lineCount = lines;
    g_ScoreDocument.descriptors[slot].tabStaff = tab ? 1 : 0;
    g_ScoreDocument.descriptors[slot].reducedSize = reduced ? 1 : 0;
  }
  // Two staves named "Piano", the second in system `lowerSystem`, ended by the staff renderer.
  void LayOutPiano(int lowerSystem, StaffBraceList* braces) {
    Rows({0, lowerSystem});
    Staff(1, u"Piano", 5);
    Staff(2, u"Piano", 5);
    StaffGroupTops tops{};
    QueueStaffGroupBrace(0, 0, 14, 0, braces, g_StaffRows, 60, -100, -124, &tops);
    QueueStaffGroupBrace(1, 0, 14, 0, braces, g_StaffRows, 60, -160, -184, &tops);
  }
};

TEST_F(StaffNames, AdjacentStavesOfOneInstrumentFormAGroup) {
  struct Case {
    const char16_t *upper, *lower;
    int upperLines, lowerLines;
    bool upperTab, lowerTab;
    int lowerSystem;
    bool grouped;
  } const table[] = {
      {u"Piano", u"Piano", 5, 5, false, false, 0, true},
      {u"Piano", u"Piano", 5, 5, false, false, 1, false},   // different systems
      {u"Piano", u"piano", 5, 5, false, false, 0, false},   // names compare case-sensitively
      {u"Guitar", u"Guitar", 5, 6, false, true, 0, false},  // a staff and its TAB
      {u"", u"", 5, 1, false, false, 0, false},             // unnamed 5 lines and 1 line
      {u"", u"", 1, 3, false, false, 0, true},              // unnamed 1 and 3 lines
      {u"Flute", u"", 5, 5, false, false, 0, false},        // named next to unnamed
      {u"", u"Flute", 5, 5, false, false, 0, false},
  };
  for (const Case& c : table) {
    Rows({0, c.lowerSystem});
    Staff(1, c.upper, c.upperLines, c.upperTab);
    Staff(2, c.lower, c.lowerLines, c.lowerTab);
    EXPECT_EQ(IsGroupedWithPreviousRow(1, g_StaffRows), c.grouped)
        << c.upperLines << " " << c.lowerLines << " " << c.lowerSystem;
    EXPECT_EQ(IsGroupedWithNextRow(0, g_StaffRows), c.grouped);
    EXPECT_EQ(IsGroupEnd(1, g_StaffRows), c.grouped);
    EXPECT_EQ(IsMultiStaffInstrument(0, g_StaffRows), c.grouped);
  }
  EXPECT_FALSE(IsGroupedWithPreviousRow(0, g_StaffRows));  // the first row has no predecessor
  EXPECT_FALSE(IsGroupedWithPreviousRow(5, g_StaffRows));  // past the rows
}

TEST_F(StaffNames, APianoGetsOneBraceAndOneName) {
  StaffBraceList braces;
  LayOutPiano(0, &braces);
  ASSERT_EQ(braces.size(), 1u);
  EXPECT_EQ(braces.front().topY, -100);
  EXPECT_EQ(braces.front().bottomY, -184);
  DrawStaffNames(14, 0, &braces, g_StaffRows, false);
  EXPECT_TRUE(braces.empty());
  EXPECT_EQ(Texts("Piano").size(), 1u);
  const auto fills = Paths("fill");
  ASSERT_EQ(fills.size(), 1u);
  double top = 1e9, bottom = -1e9, right = -1e9;
  for (const RecordedPoint& p : fills[0])
    top = std::min(top, p.y), bottom = std::max(bottom, p.y), right = std::max(right, p.x);
  EXPECT_NEAR(top, 100, 1.5);  // the brace spans the group from its top line to its bottom line
  EXPECT_NEAR(bottom, 184, 1.5);
  EXPECT_LE(right, 66);  // left of the staves, whose lines start at 60
}

TEST_F(StaffNames, TheSameStavesInTwoSystemsAreNamedApartWithoutABrace) {
  StaffBraceList braces;
  LayOutPiano(1, &braces);
  EXPECT_TRUE(braces.empty());
  DrawStaffNames(14, 0, &braces, g_StaffRows, false);
  EXPECT_EQ(Texts("Piano").size(), 2u);
  EXPECT_TRUE(Paths("fill").empty());
}

TEST_F(StaffNames, AnUnnamedStaffShowsItsPlaceholderOnlyWhenSelected) {
  Rows({0});
  Staff(1, u"", 5);
  DrawStaffNames(14, 0, nullptr, g_StaffRows, false);
  EXPECT_TRUE(recording.calls.empty());
  g_StaffNameLabels.selectedRow = 0;
  DrawStaffNames(14, 0, nullptr, g_StaffRows, false);
  EXPECT_EQ(Texts("Staff 1").size(), 1u);
}

TEST_F(StaffNames, AStaffWhoseMusicBeganEarlierShowsItsAbbreviation) {
  Rows({0});
  Staff(1, u"Violoncello", 5);
  // Page 2 of a stream that holds a chord on page 1.
  const std::uint8_t bytes[] = {0x0C, 5 << 2, 0, 0, 0, 16, LayoutMarkPageStart, LayoutMarkStaffEnd};
  ASSERT_TRUE(GrowStaffStream(1, sizeof bytes));
  std::copy(bytes, bytes + sizeof bytes, g_ScoreDocument.staves[1].bytes);
  g_ScoreDocument.staves[1].length = sizeof bytes;
  g_ScorePageCount = 2;
  g_ScorePageStarts[1].offsets[1] = 6;
  g_StaffNameRowCount = 1;
  for (int page : {1, 2}) {
    g_ScoreCurrentPage = page;
    BuildStaffNameLabels();
    const std::u16string expected = page == 1 ? u"Violoncello" : AbbreviateStaffName(u"Violoncello");
    EXPECT_EQ(std::u16string(g_StaffNameLabels.labels[0].name), expected) << page;
  }
  EXPECT_EQ(g_StaffNameLabels.count, 1);
  EXPECT_EQ(g_StaffNameLabels.labels[0].left, 5);
  EXPECT_EQ(g_StaffNameLabels.labels[0].right, 59);  // the row's start less 1
}

}  // namespace
