// Placed symbols: widths, the cursor moves of bar lines, clefs, keys, time signatures and rests,
// what each records, and refusals when the list is full or the staff hidden.
#include "scorebuild/placed_symbols.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "scorebuild/score_build_state.h"
#include "scorebuild/scorebuild_globals.h"

namespace {

class PlacedSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetScoreBuildForTests();
    g_PageLayout.resolution = 300;
    g_PageLayout.offsetX = 0;
    lists_ = std::make_unique<PlacedItemLists>();
    std::memset(lists_.get(), 0, sizeof(PlacedItemLists));
    state_ = std::make_unique<ScoreBuildState>();  // value-initialised: all zero
    state_->numerator = 4;
    state_->denominator = 4;
    state_->scoreStaff[0][0] = 0;
    StaffGeometryEntry& staff = lists_->geometry[0];
    staff.top = 100;
    staff.bottom = 172;
    staff.lineCount = 5;
    staff.staffNumber = 1;
    lists_->geometryCount = 1;
  }
  void TearDown() override { ResetScoreBuildForTests(); }

  std::vector<uint16_t> Types() const {
    std::vector<uint16_t> types;
    for (int32_t i = 0; i < lists_->symbolCount; ++i) types.push_back(lists_->symbols[i].type);
    return types;
  }

  std::unique_ptr<PlacedItemLists> lists_;
  std::unique_ptr<ScoreBuildState> state_;
};

TEST_F(PlacedSymbolsTest, Widths) {
  struct Barline {
    int32_t code;
    double width;
  };
  for (const Barline& b : {Barline{48, 1}, Barline{49, 3}, Barline{50, 4}, Barline{51, 4}, Barline{52, 6},
                           Barline{53, 1}, Barline{54, 3}, Barline{56, 3}, Barline{57, 1}}) {
    EXPECT_DOUBLE_EQ(BarlineWidth(b.code), b.width) << b.code;
  }
  EXPECT_NEAR(KeySignatureWidth(0, 3), 8.4, 1e-9);
  EXPECT_NEAR(KeySignatureWidth(-2, 5), 5.6, 1e-9);
  EXPECT_DOUBLE_EQ(KeySignatureWidth(0, 0), 0);
  EXPECT_DOUBLE_EQ(TimeSignatureWidth(12, 8, false), 9);
  EXPECT_DOUBLE_EQ(TimeSignatureWidth(3, 4, true), 4);
}

TEST_F(PlacedSymbolsTest, BarlinesClefsAndKeysMoveTheCursor) {
  double cursor = 20;
  double right = 0;
  ASSERT_TRUE(PlaceBarline(lists_.get(), &cursor, &right, 52, true, state_.get(), 0, 0, 2));
  EXPECT_DOUBLE_EQ(right, 27);  // 1 mm gap, 6 mm wide
  EXPECT_DOUBLE_EQ(cursor, 29);
  EXPECT_EQ(lists_->symbols[0].y1, 4);
  EXPECT_EQ(lists_->symbols[0].y2, 12);

  // Mid-system, after an item ending at 10 mm with the cursor at 12: from 11.5 to 14.5.
  cursor = 12;
  right = 10;
  ASSERT_TRUE(
      PlaceClef(lists_.get(), &cursor, &right, ClefPair{kClefBass, 1}, false, true, state_.get(), 0, 0, 2));
  EXPECT_DOUBLE_EQ(right, 14.5);
  EXPECT_DOUBLE_EQ(cursor, 16);
  EXPECT_EQ(lists_->symbols[1].type, kClefBass);
  EXPECT_EQ(lists_->symbols[1].value, 1);
  EXPECT_TRUE(SameClef(state_->clefs[0][0].current, ClefPair{kClefBass, 1}));
  cursor = 0;
  ASSERT_TRUE(
      PlaceClef(nullptr, &cursor, &right, ClefPair{kClefTreble, 0}, true, false, state_.get(), 0, 0, 2));
  EXPECT_DOUBLE_EQ(right, 6);
  EXPECT_DOUBLE_EQ(cursor, 8);
  EXPECT_TRUE(SameClef(state_->clefs[0][0].current, ClefPair{kClefTreble, 0}));  // also when measuring

  // Three sharps cancelled: code 16, value 0, 8.4 mm; none to none: value 8, no width.
  cursor = 30;
  ASSERT_TRUE(PlaceKeySignature(lists_.get(), &cursor, &right, 0, 3, true, false, state_.get(), 0, 0, 2));
  EXPECT_NEAR(cursor, 38.4, 1e-9);
  EXPECT_EQ(lists_->symbols[2].type, kSymbolKeyFlats);
  EXPECT_EQ(lists_->symbols[2].value, 0);
  ASSERT_TRUE(PlaceKeySignature(lists_.get(), &cursor, &right, 0, 0, true, true, state_.get(), 0, 0, 2));
  EXPECT_EQ(lists_->symbols[3].value, kKeyNothingToShow);
  EXPECT_NEAR(cursor, 38.4, 1e-9);
  ASSERT_TRUE(PlaceKeySignature(lists_.get(), &cursor, &right, 2, 0, true, false, state_.get(), 0, 0, 2));
  EXPECT_EQ(lists_->symbols[4].type, kSymbolKeySharps);
  EXPECT_EQ(lists_->symbols[4].value, 2);
}

TEST_F(PlacedSymbolsTest, TimeSignaturesAsDigitsOrOneSymbol) {
  double cursor = 10;
  double right = 0;
  ASSERT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 12, 8, true, false, false, true, state_.get(),
                                 0, 0, 2));
  EXPECT_DOUBLE_EQ(right, 16);
  EXPECT_DOUBLE_EQ(cursor, 19);
  ASSERT_EQ(Types(), (std::vector<uint16_t>{33, 34, 40}));
  const PlacedSymbol* s = lists_->symbols;
  EXPECT_EQ(s[0].y1, 4);
  EXPECT_EQ(s[0].y2, 8);
  EXPECT_EQ(s[2].y1, 8);
  EXPECT_EQ(s[2].y2, 12);
  EXPECT_EQ(s[1].left, s[0].left + 1);  // narrow markers in reading order
  EXPECT_EQ(s[0].right, s[0].left + 1);
  EXPECT_EQ(s[2].left, s[0].left);

  lists_->symbolCount = 0;
  ASSERT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 4, 4, true, false, false, true, state_.get(),
                                 0, 0, 2));
  ASSERT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 2, 2, true, false, false, true, state_.get(),
                                 0, 0, 2));
  ASSERT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 4, 4, false, false, false, true, state_.get(),
                                 0, 0, 2));
  EXPECT_EQ(Types(), (std::vector<uint16_t>{kSymbolCommonTime, kSymbolCutTime, 36, 36}));

  // Without room: set back before the cursor, nothing moves, the flag goes with every digit.
  lists_->symbolCount = 0;
  cursor = 50;
  right = 40;
  ASSERT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 3, 4, false, true, true, true, state_.get(),
                                 0, 0, 2));
  EXPECT_DOUBLE_EQ(cursor, 50);
  EXPECT_DOUBLE_EQ(right, 40);
  EXPECT_EQ(lists_->symbols[0].left, LayoutToPixel(47));
  EXPECT_EQ(lists_->symbols[1].noRoom, 1);
}

// A time signature whose digits do not all fit is refused whole: half of one would read as
// another time signature.
TEST_F(PlacedSymbolsTest, ATimeSignatureThatDoesNotFitIsRefusedWhole) {
  double cursor = 0;
  double right = 0;
  lists_->symbolCount = kMaxPlacedSymbols - 3;
  EXPECT_FALSE(PlaceTimeSignature(lists_.get(), &cursor, &right, 12, 16, false, false, false, true,
                                  state_.get(), 0, 0, 2));
  EXPECT_EQ(lists_->symbolCount, kMaxPlacedSymbols - 3);
  EXPECT_TRUE(PlaceTimeSignature(lists_.get(), &cursor, &right, 6, 8, false, false, false, true, state_.get(),
                                 0, 0, 2));
  EXPECT_EQ(lists_->symbolCount, kMaxPlacedSymbols - 1);
  EXPECT_FALSE(PlaceBarline(lists_.get(), &cursor, &right, 48, true, state_.get(), 0, 0, 2) &&
               PlaceBarline(lists_.get(), &cursor, &right, 48, true, state_.get(), 0, 0, 2));
  EXPECT_EQ(lists_->symbolCount, kMaxPlacedSymbols);
}

TEST_F(PlacedSymbolsTest, RestsTheirWidthsRoomAndRecords) {
  struct Case {
    uint8_t shift;
    uint8_t dots;
    double width;
    uint16_t code;
  };
  for (const Case& c : {Case{4, 1, 3.25, 68}, Case{3, 0, 3.5, 67}, Case{0, 0, 4.25, 64}, Case{8, 0, 3.25, 74},
                        Case{9, 0, 3.25, 69}}) {
    lists_->symbolCount = 0;
    TLNotationPart part{};
    part.valueCode = c.shift;
    part.dots = c.dots;
    RestPlacement rest;
    rest.x = 10;
    rest.part = &part;
    rest.voice = 2;
    double cursor = 5;
    double right = 0;
    double maximum = 0;
    double trailing = -1;
    ASSERT_TRUE(
        PlaceRest(lists_.get(), &cursor, &right, &maximum, state_.get(), 0, 0, rest, true, 2, &trailing));
    const double width = c.width + c.dots * 1.75;
    EXPECT_DOUBLE_EQ(right, 12 + width) << int(c.shift);
    EXPECT_DOUBLE_EQ(maximum, 12 + c.width);
    EXPECT_EQ(trailing, 0);
    const PlacedSymbol& s = lists_->symbols[0];
    EXPECT_EQ(s.type, c.code);
    EXPECT_EQ(s.value, c.dots);
    EXPECT_EQ(s.voice, 2);
    EXPECT_EQ(s.staffTop, 100);
    EXPECT_EQ(s.lineSpacing, 18);
  }

  // A bar rest over four bars: 20 mm, code 74 with the bar count; with the trailing flag 3 mm
  // more are left and reported.
  lists_->symbolCount = 0;
  RestPlacement bars;
  bars.barRestCount = 4;
  bars.trailing = true;
  double cursor = 0;
  double right = 0;
  double maximum = 0;
  double trailing = 0;
  ASSERT_TRUE(
      PlaceRest(lists_.get(), &cursor, &right, &maximum, state_.get(), 0, 0, bars, true, 2, &trailing));
  EXPECT_DOUBLE_EQ(right, 22);
  EXPECT_DOUBLE_EQ(trailing, 5);
  EXPECT_EQ(lists_->symbols[0].type, kSymbolLongRest);
  EXPECT_EQ(lists_->symbols[0].value, 4);

  // The first rest of a triplet carries the tuplet; a placeholder rest leaves the maximum alone.
  lists_->symbolCount = 0;
  TLNotationPart member{};
  member.valueCode = 4;
  member.tupletNormal = 2;
  member.tupletActual = 3;
  member.tupletUnit = 4;
  member.stem = 1;
  member.extraFlag = 1;
  RestPlacement tuplet;
  tuplet.part = &member;
  maximum = 0;
  ASSERT_TRUE(
      PlaceRest(lists_.get(), &cursor, &right, &maximum, state_.get(), 0, 0, tuplet, true, 2, &trailing));
  EXPECT_EQ(maximum, 0);
  const PlacedSymbol& s = lists_->symbols[0];
  ASSERT_EQ(s.attachmentCount, 1);
  EXPECT_EQ(s.attachments[0].kind, kAttachTuplet);
  EXPECT_EQ(s.attachments[0].reference, 3 << 8 | 2 | 4 << 16);
  EXPECT_EQ(s.itemValue, -1.0f);
}

TEST_F(PlacedSymbolsTest, HiddenStavesAndMeasuring) {
  state_->hidden[0][0] = 1;
  double cursor = 10;
  double right = 0;
  ASSERT_TRUE(PlaceBarline(lists_.get(), &cursor, &right, 48, true, state_.get(), 0, 0, 2));
  EXPECT_DOUBLE_EQ(cursor, 10);  // mode 2 skips a hidden staff entirely
  ASSERT_TRUE(PlaceBarline(lists_.get(), &cursor, &right, 48, true, state_.get(), 0, 0, 0));
  EXPECT_EQ(lists_->symbolCount, 1);
  EXPECT_EQ(state_->hidden[0][0], 1);  // bar lines only read the flag
  ASSERT_TRUE(PlaceClef(lists_.get(), &cursor, &right, ClefPair{kClefTreble, 0}, false, false, state_.get(),
                        0, 0, 0));
  EXPECT_EQ(state_->hidden[0][0], 0);  // a clef in the first trial shows the staff
  EXPECT_EQ(lists_->symbolCount, 1);   // measuring writes nothing
}

// Layout millimetres become page pixels about the staves' left end: for every staff height a
// system tries, its start stays at the left margin and a full line (the page's width less both
// margins, at the height's scale) ends at the right margin, where the staff lines end.
TEST_F(PlacedSymbolsTest, LayoutPositionsKeepTheMarginsForEveryStaffHeight) {
  const auto pixels = [](double mm) { return static_cast<int32_t>(mm * 300 / 25.4 + 0.5); };
  for (const double height : {6.0, 4.5, 3.375, 2.53125}) {
    SCOPED_TRACE(height);
    g_ScoreBuildDriver.staffHeight = height;
    const double line = (210 - 2 * kScoreSideMarginMm) / (height * 0.75 / 6);
    EXPECT_EQ(LayoutToPixel(kScoreSideMarginMm), pixels(kScoreSideMarginMm));
    EXPECT_NEAR(LayoutToPixel(kScoreSideMarginMm + line), pixels(210 - kScoreSideMarginMm), 1);
  }
}

}  // namespace
