// Staff line geometry: staff positions to page y on ordinary and few-line staves, the staff of a
// system, the drawing unit, and rests moved where they overlap notes.
#include "scorebuild/staff_geometry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "common/test_support.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "scorebuild/scorebuild_globals.h"

namespace {

StaffGeometryEntry Staff(int16_t top, int16_t bottom, int16_t lines, uint16_t kind, int16_t system = 0,
                         int16_t number = 1) {
  StaffGeometryEntry e{};
  e.left = 100;
  e.right = 2000;
  e.top = top;
  e.bottom = bottom;
  e.lineCount = lines;
  e.kind = kind;
  e.system = system;
  e.staffNumber = number;
  return e;
}

class StaffGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

TEST_F(StaffGeometryTest, StaffPositionsBecomePageY) {
  const StaffGeometryEntry five[] = {Staff(100, 172, 5, kStaffKindOrdinary)};
  struct Case {
    int32_t position;
    int32_t y;
  };
  // Lines are placed at height / line count (72 / 5), the gaps outside at half of 72 / 4.
  for (const Case& c : {Case{4, 101}, Case{8, 129}, Case{3, 91}, Case{5, 108}, Case{12, 158}, Case{13, 167},
                        Case{14, 176}, Case{-200, 0}}) {
    EXPECT_EQ(StaffPositionY(five, 1, 0, 0, c.position), c.y) << c.position;
  }
  EXPECT_EQ(TopLineOffset(five, 0, 0), 1);
  EXPECT_DOUBLE_EQ(StaffLineSpacing(five, 1, 0), 18.0);

  // A one-line staff of few lines: positions are lowered by 4, so position 8 is its line.
  const StaffGeometryEntry withOneLine[] = {Staff(100, 172, 5, kStaffKindOrdinary),
                                            Staff(400, 400, 1, kStaffKindFewLines)};
  EXPECT_EQ(StaffPositionY(withOneLine, 2, 1, 0, 8), 401);
  EXPECT_EQ(StaffPositionY(withOneLine, 2, 1, 0, 6), 401 - 19);  // two half spaces above
  // Two lines (at 0.5 and 20.5): lowered by 2, lines four steps apart, quarter steps between.
  const StaffGeometryEntry two[] = {Staff(200, 240, 2, kStaffKindFewLines)};
  EXPECT_DOUBLE_EQ(StaffLineSpacing(two, 1, 0), 20.0);
  EXPECT_EQ(StaffPositionY(two, 1, 0, 0, 6), 201);
  EXPECT_EQ(StaffPositionY(two, 1, 0, 0, 7), 206);
  EXPECT_EQ(StaffPositionY(two, 1, 0, 0, 8), 211);
  EXPECT_EQ(StaffPositionY(two, 1, 0, 0, 10), 221);

  // While a page image is shown, y stays inside it.
  g_ScorePageFacts.currentPageImage = 0;
  g_ScorePageFacts.pageImageHeight = 150;
  EXPECT_EQ(StaffPositionY(five, 1, 0, 0, 12), 149);
}

TEST_F(StaffGeometryTest, StaffsOfASystemAndTheirDrawingUnit) {
  const StaffGeometryEntry entries[] = {
      Staff(100, 172, 5, kStaffKindOrdinary, 0, 1), Staff(300, 372, 5, kStaffKindOrdinary, 0, 2),
      Staff(600, 672, 5, kStaffKindOrdinary, 1, 1), Staff(800, 900, 6, kStaffKindTab, 1, 2)};
  EXPECT_EQ(FindStaffGeometry(entries, 4, 0, 1), 1);
  EXPECT_EQ(FindStaffGeometry(entries, 4, 0, 2), -1);  // the next system is not searched
  EXPECT_EQ(FindStaffGeometry(entries, 4, 2, 1), 3);
  EXPECT_EQ(FindStaffGeometry(entries, 4, 4, 0), -1);
  PrepareStaffUnits(entries, 0);
  EXPECT_EQ(g_StaffUnit, 3);  // 4 x 72 / 50 = 5, made even and halved
  PrepareStaffUnits(entries, 3);
  EXPECT_EQ(g_StaffUnit, 3);  // 3 x 100 / 50 = 6
  const StaffGeometryEntry tiny[] = {Staff(0, 4, 5, kStaffKindOrdinary)};
  PrepareStaffUnits(tiny, 0);
  EXPECT_EQ(g_StaffUnit, 1);
}

TEST_F(StaffGeometryTest, RestsOverlappingNotesMoveAndBeginTogether) {
  auto symbols = std::make_unique<PlacedSymbol[]>(4);
  auto notes = std::make_unique<PlacedNote[]>(1);
  std::memset(symbols.get(), 0, sizeof(PlacedSymbol) * 4);
  std::memset(notes.get(), 0, sizeof(PlacedNote));
  notes[0].left = 97;
  notes[0].right = 120;
  symbols[0] = PlacedSymbol{};
  symbols[0].type = 68;
  symbols[0].left = 100;
  symbols[0].right = 110;
  symbols[1].type = 66;  // clear of everything
  symbols[1].left = 300;
  symbols[1].right = 310;
  symbols[1].restFlag = 1;
  symbols[2].type = 65;  // two hidden rests at one place
  symbols[2].left = symbols[3].left = 500;
  symbols[2].right = symbols[3].right = 510;
  symbols[3].type = 65;
  symbols[2].noRoom = symbols[3].noRoom = 1;
  PlaceRestsAfterNotes(nullptr, 0, 0, symbols.get(), 4, notes.get(), 1);
  EXPECT_EQ(symbols[0].left, 98);
  EXPECT_EQ(symbols[0].right, 108);
  EXPECT_EQ(symbols[0].restFlag, 1);
  EXPECT_EQ(symbols[1].left, 300);
  EXPECT_EQ(symbols[1].restFlag, 0);
  EXPECT_EQ(symbols[2].left, 500);
  EXPECT_EQ(symbols[3].left, 500);
}

// A whole rest fills its voice's bar and may stand in the bar's middle: an item of another voice
// that it overlaps there begins anywhere in the bar, so neither is read as beginning with the
// other (the walk would put a quarter rest played at the end of the bar at its start). A quarter
// rest of another voice over a note still begins with it.
TEST_F(StaffGeometryTest, AWholeRestBeginsWithNoItemOfAnotherVoice) {
  struct Item {
    bool note;
    uint16_t type;  // rests: the symbol code
    uint16_t voice;
    int16_t left, right;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<uint8_t> flags;  // the rests' marks, in order
    std::vector<int16_t> lefts;  // the rests' left edges, in order
  };
  const Case cases[] = {
      {"quarter rest after a centred whole rest",
       {{false, 71, 1, 195, 215}, {false, 69, 0, 200, 210}},
       {0, 0},
       {195, 200}},
      {"centred whole rest over a note", {{true, 0, 0, 97, 120}, {false, 71, 1, 100, 120}}, {0}, {100}},
      {"quarter rest of another voice over a note",
       {{true, 0, 0, 97, 120}, {false, 69, 1, 100, 110}},
       {1},
       {98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PlacedSymbol> symbols;
    std::vector<PlacedNote> notes;
    for (const Item& item : c.items) {
      if (item.note) {
        PlacedNote note{};
        note.voice = static_cast<int16_t>(item.voice);
        note.left = item.left;
        note.right = item.right;
        notes.push_back(note);
      } else {
        PlacedSymbol rest{};
        rest.type = item.type;
        rest.voice = item.voice;
        rest.left = item.left;
        rest.right = item.right;
        symbols.push_back(rest);
      }
    }
    PlaceRestsAfterNotes(nullptr, 0, 0, symbols.data(), static_cast<int32_t>(symbols.size()), notes.data(),
                         static_cast<int32_t>(notes.size()));
    std::vector<uint8_t> flags;
    std::vector<int16_t> lefts;
    for (const PlacedSymbol& rest : symbols) {
      flags.push_back(rest.restFlag);
      lefts.push_back(rest.left);
    }
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(lefts, c.lefts);
  }
}

}  // namespace
