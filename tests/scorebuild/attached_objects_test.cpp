// Attached objects: a part with only its own object needs nothing; lyrics and chord symbols ask
// for room by their measured width; text offsets are limited; marks, fingerings, hairpins and
// slurs reach into the staff's collision outline; a sixth open slur gets no slot.
#include "scorebuild/attached_objects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "scorebuild/build_fixture.h"

namespace {

// A text object (version 5) of sub-kind `kind` with offsets x, y (half mm) and `text`.
std::vector<uint8_t> Text(int kind, int x, int y, const std::u16string& text) {
  const size_t body = 2 + 2 * text.size();
  std::vector<uint8_t> object{static_cast<uint8_t>(kind << 3 | 7), static_cast<uint8_t>(body), 0,
                              IntToSignMagnitude8(x), IntToSignMagnitude8(y)};
  for (char16_t c : text) {
    object.push_back(static_cast<uint8_t>(c & 0xFF));
    object.push_back(static_cast<uint8_t>(c >> 8));
  }
  return object;
}

class AttachedObjectsTest : public scorebuild_test::LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    g_ScoreStreamVersion = 5;
    g_ScoreDocument.staffHeight = 0;  // no reference staff height: offsets scale by 1
    item_.left = 300;
    item_.right = 330;
    item_.columnX = 300 * 25.4 / 300 / 0.75;  // the item stands at the column
    item_.lineEnd = 150;
    bytes_.reserve(1024);  // the part's objects keep their place between measures
  }

  // Measures a part holding a quarter chord object followed by `objects`.
  double Measure(std::initializer_list<std::vector<uint8_t>> objects, int32_t mode = 1) {
    bytes_ = {0x04, 0x10, 0x00, 0x00, 0x00};
    for (const std::vector<uint8_t>& object : objects)
      bytes_.insert(bytes_.end(), object.begin(), object.end());
    part_ = TLNotationPart{};
    part_.valueCode = 5;
    part_.data = bytes_.data();
    part_.dataLength = static_cast<uint32_t>(bytes_.size());
    return PlaceAttachedObjects(part_, state_.get(), 0, 0, item_, mode);
  }
  int32_t Above() const { return state_->outlineAboveCount[0][0]; }
  int32_t Below() const { return state_->outlineBelowCount[0][0]; }
  void ClearOutline() { state_->outlineAboveCount[0][0] = state_->outlineBelowCount[0][0] = 0; }

  AttachedItem item_;
  std::vector<uint8_t> bytes_;
  TLNotationPart part_{};
};

TEST_F(AttachedObjectsTest, OnlyItsOwnObjectNeedsNothing) {
  EXPECT_EQ(Measure({}), 0.0);
  EXPECT_EQ(Above() + Below(), 0);
  TLNotationPart empty{};
  EXPECT_EQ(PlaceAttachedObjects(empty, state_.get(), 0, 0, item_, 1), 0.0);
}

TEST_F(AttachedObjectsTest, LyricRoomFollowsItsMeasuredWidth) {
  const double shortRoom = Measure({Text(1, 0, -10, u"la")});
  ClearOutline();
  const double longRoom = Measure({Text(1, 0, -10, u"lalalalala")});
  EXPECT_GT(shortRoom, 0.0);
  EXPECT_GT(longRoom, shortRoom + 5);
  // A lyric never starts left of its item: offset -4 measures as 0.
  ClearOutline();
  EXPECT_EQ(Measure({Text(1, -4, -10, u"la")}), shortRoom);
  // A lyric below the staff adds a below entry; other texts need no room.
  EXPECT_EQ(Below(), 1);
  ClearOutline();
  EXPECT_EQ(Measure({Text(21, 0, 20, u"dolce")}), 0.0);
  EXPECT_EQ(Above(), 1);
  // The width is the drawing's: the chord-symbol font measures the symbol's name.
  ClearOutline();
  std::vector<uint8_t> chord{0x77, 7, 0, 0, IntToSignMagnitude8(20), 0, 0, 0, 0, 0};
  ChordText_SetSymbol(chord.data(), true, 0, 0, -1);
  EXPECT_GT(Measure({chord}), 0.0);
  EXPECT_EQ(Above(), 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].x2 - state_->outlineAbove[0][0][0].x1, 118);  // 10 mm
}

TEST_F(AttachedObjectsTest, TextOffsetsAreClamped) {
  Measure({Text(0, 0, 100, u"x")});
  Measure({Text(0, 0, 42, u"x")});
  ASSERT_EQ(Above(), 2);
  EXPECT_EQ(state_->outlineAbove[0][0][0].extent, state_->outlineAbove[0][0][1].extent);
  // Without the clamp 42 half millimetres reach 21 mm less half a millimetre and 3 pixels.
  EXPECT_EQ(state_->outlineAbove[0][0][1].extent, static_cast<int>((21 - 0.5) * 300 / 25.4 - 3 + 0.5));
}

TEST_F(AttachedObjectsTest, MarksFingeringsAndHairpinsReachTheOutline) {
  item_.extentAbove = 10;
  // A fingering 1-3-5 reaches 3 x 2.4 + 2.2 = 9.4 mm above the item's own extent.
  std::vector<uint8_t> fingering{0x7F, 5, 0, 0x31, 0x05, 0, 0, 0};
  Measure({fingering});
  ASSERT_EQ(Above(), 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].extent, static_cast<int>(9.4 * 300 / 25.4) + 10);
  // An ornament: 2.4 mm above the item, 3.6 mm wide.
  ClearOutline();
  Measure({{static_cast<uint8_t>(12 << 3 | 6), 0, 0, 0, 0}});
  ASSERT_EQ(Above(), 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].extent, static_cast<int>(2.4 * 300 / 25.4) + 10);
  EXPECT_EQ(state_->outlineAbove[0][0][0].x2 - state_->outlineAbove[0][0][0].x1, 42);
  // A hairpin 30 half mm long, 10 half mm below: a below entry from the item on.
  ClearOutline();
  std::vector<uint8_t> hairpin{static_cast<uint8_t>(18 << 3 | 7), 7,  0, 0, 0,
                               IntToSignMagnitude8(10),           30, 0, 5, 1};
  Measure({hairpin});
  ASSERT_EQ(Below(), 1);
  EXPECT_EQ(state_->outlineBelow[0][0][0].x1, 300);
  EXPECT_EQ(state_->outlineBelow[0][0][0].x2, 300 + 177);
}

TEST_F(AttachedObjectsTest, SlursTakeTheFreeSlotsOfTheVoice) {
  const std::vector<uint8_t> slur{static_cast<uint8_t>(1 << 3 | 6), 32, 0, 0, 0};  // 256 ticks on
  for (int i = 0; i < 5; ++i) Measure({slur});
  for (const SlurSlot& slot : state_->slurs[0][0][0]) {
    EXPECT_EQ(slot.inUse, 1);
    EXPECT_EQ(slot.ticksLeft, 256 + 256);  // a quarter and the span
    EXPECT_EQ(slot.outlineEntry, kNoOutlineEntry);
  }
  // A sixth finds no slot; the slots stay as they are.
  state_->slurs[0][0][0][4].ticksLeft = 7;
  Measure({slur});
  EXPECT_EQ(state_->slurs[0][0][0][4].ticksLeft, 7);
  // With a hint above (for the slur at offset 5 of the part's objects), the slur reaches into the
  // outline and its slot remembers the entry.
  state_->slurs[0][0][0][0] = SlurSlot{};
  ClearOutline();
  const PlacementHint hint{bytes_.data(), 5, -3.0f, 0.0f};
  const PlacementHints hints{&hint, 1};
  item_.hints = &hints;
  Measure({slur});
  ASSERT_EQ(bytes_.data(), hint.stream);
  EXPECT_EQ(Above(), 1);
  EXPECT_EQ(state_->slurs[0][0][0][0].outlineEntry, 0);
  EXPECT_EQ(state_->slurs[0][0][0][0].above, 1);
  EXPECT_EQ(state_->outlineAbove[0][0][0].x1, 315 + 3);  // the item's centre + 3.25, rounded
}

TEST_F(AttachedObjectsTest, TextsOfHiddenStavesInTheLaterTrials) {
  state_->hidden[0][0] = 1;
  EXPECT_EQ(Measure({Text(1, 0, -10, u"la")}, 2), 0.0);
  EXPECT_EQ(Below(), 0);
  EXPECT_GT(Measure({Text(1, 0, -10, u"la")}, 0), 0.0);
  EXPECT_EQ(state_->hidden[0][0], 0);
}

}  // namespace
