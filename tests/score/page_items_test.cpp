// The page item table's predicates, the automatic page margins, the page helpers and the score
// view's coordinates: conversions, staff positions under the pointer and chord heads.
#include "score/pages/page_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/files/score_undo_slot.h"
#include "score/pages/score_pages.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"
#include "score_test_base.h"

namespace {

using score_test::ScoreTest;

TEST(PageItemPredicates, ShownHiddenAndMarkers) {
  struct Case {
    std::vector<std::uint8_t> object;
    bool shown, marker;
  } const kCases[] = {
      {{0x00}, true, false},         // single barline
      {{0x80}, false, false},        // layout mark
      {{0x09, 0x08}, false, false},  // hidden clef
      {{0x22}, true, false},         // key signature
      {{0xA2}, false, false},        // hidden key signature
      {{0x23, 0x82}, false, true},   // placeholder time signature
      {{0x23, 0x02}, true, false},
      {{0x55, 0x20}, false, false},       // hidden plain rest
      {{0x4D, 0x20}, true, false},        // a multi-bar rest is always shown
      {{0x7E, 0, 0, 0, 0}, true, true},   // symbol sub-kind 15
      {{0x16, 0, 0, 0, 0}, true, false},  // symbol sub-kind 2
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsObjectShown(c.object.data()), c.shown) << int(c.object[0]);
    EXPECT_EQ(IsInvisibleMarker(c.object.data()), c.marker) << int(c.object[0]);
  }
}

TEST_F(ScoreTest, HeadSelectionAndVoiceMask) {
  const std::uint8_t noHeads[5] = {0x04, 0x14, 0, 0, 0};
  const std::uint8_t twoHeads[7] = {0x14, 0x14, 0, 0, 0, 12, 16};
  std::fill(std::begin(g_HeadFlags), std::end(g_HeadFlags), 0);
  EXPECT_TRUE(AreAllHeadsSelected(noHeads));
  EXPECT_FALSE(AreAllHeadsSelected(twoHeads));
  g_HeadFlags[0] = g_HeadFlags[1] = 1;
  EXPECT_TRUE(AreAllHeadsSelected(twoHeads));
  EXPECT_FALSE(AreAllHeadsSelected(nullptr));  // other objects need all 31

  score_test::ScoreFixture()
      .Staff(u"Piano", "q:12 q:14:v1 q:16:v3 | /")
      .Staff(u"Flute", "q:12:v2 q:14:v1 q:16:v3 q:18 | /")
      .Apply();
  const std::uint8_t* streams[kScoreStreamCount];
  std::int32_t lengths[kScoreStreamCount];
  for (int k = 0; k < kScoreStreamCount; ++k) {
    streams[k] = g_ScoreDocument.staves[k].bytes;
    lengths[k] = g_ScoreDocument.staves[k].length;
  }
  EXPECT_EQ(GetStaffVoiceMask(streams, lengths, 1), 0b1011);
  EXPECT_EQ(GetStaffVoiceMask(streams, lengths, 2), 15);
  EXPECT_EQ(GetStaffVoiceMask(streams, lengths, 0), 0);  // the base staff holds no chords
  EXPECT_EQ(GetStaffVoiceMask(streams, lengths, 70), 0);
}

TEST_F(ScoreTest, AutomaticMarginsMoveContentOntoTheMargins) {
  score_test::ScoreFixture().Staff(u"Piano", "page:Title@300,200 q:12 | /").PageData(3).Apply();
  ASSERT_GT(g_PageLayout.staffEntryCount, 0);
  g_PageMargins.left = 400;  // tenths of a millimetre: well right of the staff's left end
  g_PageMargins.top = 600;
  g_ScorePageBoxes.count = 1;  // the page was measured; the title has no item of its own
  g_ScorePageBoxes.boxes[0] = ObjectBox{0, 10, 0, 10, 1, 99, 0};
  const std::uint8_t* title = g_ScoreDocument.staves[1].bytes + TextFieldOffset(g_ScoreStreamVersion);
  const int storedX = title[0] | title[1] << 8;
  const PageRect before = PageContentBounds(g_PageLayout);
  AutoPageMargins();
  const PageRect after = PageContentBounds(g_PageLayout);
  // The title keeps its place among the moved content: its stored x (fifths of a millimetre)
  // moves by the shift.
  const int shiftX = before.left - after.left;
  EXPECT_NEAR((title[0] | title[1] << 8) - storedX, -shiftX * 127.0 / g_PageLayout.resolution, 1.5);
  const double r = g_PageLayout.resolution;
  const int left = static_cast<int>(std::lround(g_PageMargins.left / (254 / r)));
  const int top = static_cast<int>(std::lround(g_PageMargins.top / (254 / r)));
  EXPECT_NE(before.left, after.left);
  EXPECT_NEAR(after.left, left, 7);
  EXPECT_NEAR(after.top, top, 7);
  // Already on the margins: nothing moves a second time.
  const int32_t offsetX = g_PageLayout.offsetX, width = g_PageLayout.pageWidth;
  AutoPageMargins();
  EXPECT_EQ(g_PageLayout.offsetX, offsetX);
  EXPECT_EQ(g_PageLayout.pageWidth, width);
  // With the setting off nothing moves at all.
  g_PageMargins.automatic = false;
  g_PageLayout.objectBoxes[0][0] += 100;
  AutoPageMargins();
  EXPECT_EQ(g_PageLayout.offsetX, offsetX);
  g_PageMargins = PageMarginSettings();
}

TEST_F(ScoreTest, StaffFirstAppearanceAndLineHeights) {
  score_test::ScoreFixture()
      .Staff(u"Piano", "q:12 | / // q:14 | /")
      .Staff(u"Flute", "q:12 | / // q:14 | /")
      .PageData(3)
      .Apply();
  g_ScoreStaffRows.count = 2;
  g_ScoreStaffRows.rows[0].slot = 1;
  g_ScoreStaffRows.rows[1].slot = 2;
  EXPECT_TRUE(IsStaffEmptyOnPage(0));
  EXPECT_TRUE(IsStaffGroupNewOnPage(1, &g_PageLayout));
  g_ScoreStaffRows.rows[1].slot = 1;  // the same stream twice on the page
  EXPECT_FALSE(IsStaffEmptyOnPage(1));
  g_ScoreCurrentPage = 2;  // the streams hold music before page 2
  EXPECT_FALSE(IsStaffEmptyOnPage(0));
  EXPECT_FALSE(IsStaffEmptyOnPage(5));
  g_ScoreCurrentPage = 1;

  // Without line tables the lines are spread between top and bottom; with them, read at x.
  PageStaffEntry& e = g_PageLayout.staffEntries[0];
  const int top = e.words[1], bottom = e.words[3];
  EXPECT_EQ(StaffLineY(0, 0, 500), top);
  EXPECT_EQ(StaffLineY(0, 5, 500), bottom);
  e.hasLineTables = true;
  for (int i = 0; i < kLineTablePoints; ++i) e.lineTables[2][i] = static_cast<int16_t>(i / 100);
  EXPECT_EQ(StaffLineY(0, 2, e.words[0]), top);
  EXPECT_EQ(StaffLineY(0, 2, e.words[2] + 5000), top + 10);  // clamped to the last point
  EXPECT_EQ(StaffLineY(63, 0, 0), 0);
  EXPECT_FALSE(PageHasImage(-1));
  EXPECT_FALSE(PageHasImage(0));
}

TEST_F(ScoreTest, ViewConversionsAndPointerPositions) {
  g_ScoreZoom.screenZoom = 1.33;
  SetViewOrigin(0, 0);
  EXPECT_NEAR(ScreenToDocX(0), 1 / 1.33, 1e-9);
  EXPECT_NEAR(ScreenToDocY(0), -1 / 1.33, 1e-9);

  score_test::ScoreFixture().Staff(u"Piano", "q:12 | /").Apply();
  g_ScoreStaffRows.count = 1;
  g_ScoreStaffRows.rows[0].slot = 1;
  g_ScoreStaffRows.rows[0].middleY = -100;  // the row's centre: 100 units down
  g_ScoreZoom.screenZoom = 1;
  SetViewOrigin(1, 1);  // window and document units agree
  SetHoveredStaffRow(0);
  const int base = StaffPositionBase(1);
  EXPECT_EQ(base, -100 - 48);  // -cy - 8 d
  struct Case {
    int upwardY;
    int position;
  } const kCases[] = {
      {base + 16 * 3, 16},                               // the centre line
      {base + 16 * 6, 32},                               // 16 d above the base or more
      {base + 2, 0},                                     // below the first half step
      {base + 10 * 3 + 1, 10}, {base + 10 * 3 + 2, 11},  // halfway-ish: nearer to 11
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PointerToStaffPosition(c.upwardY, 1, 0), c.position) << c.upwardY - base;
  }
  const std::uint8_t chord[7] = {0x14, 0x14, 0, 0, 0, 12, 16};
  EXPECT_EQ(FindHeadAtStaffPosition(base + 16 * 3, 1, 0, chord), 1);
  EXPECT_EQ(FindHeadAtStaffPosition(base + 14 * 3, 1, 0, chord), -1);
  const std::uint8_t empty[5] = {0x04, 0x14, 0, 0, 0};
  EXPECT_EQ(FindHeadAtPointer(base + 16 * 3, 1, 0, empty), -1);
  EXPECT_EQ(FindHeadAtPointer(base + 12 * 3, 1, 0, chord), 0);  // lowered by the scale, then nearest
  // A chord for the staff above on the first slot, or below on the last: no offset.
  const std::uint8_t above[5] = {0x04, 0x14, 0x08, 0, 0};
  const std::uint8_t below[5] = {0x04, 0x14, 0x10, 0, 0};
  EXPECT_EQ(GetChordStaffOffset(above, 1), 0);
  EXPECT_EQ(GetChordStaffOffset(below, g_StaffCount - 1), 0);
  EXPECT_EQ(GetChordStaffOffset(above, 2), -1);
  SetHoveredStaffRow(-1);
  EXPECT_EQ(StaffPositionBase(1), 0);
}

}  // namespace

namespace {

TEST_F(ScoreTest, ScrollingAnItemIntoView) {
  score_test::WatchScoreScroll();
  g_ScorePageBoxes.count = 2;
  g_ScorePageBoxes.boxes[0] = ObjectBox{100, 110, 100, 110, 1, 0, 0};
  g_ScorePageBoxes.boxes[1] = ObjectBox{1000, 1010, 1500, 1510, 1, 6, 0};
  IntRect out{-7, -7, -7, -7};
  ScrollItemIntoView(-1, true, &out);
  ScrollItemIntoView(2, true, &out);
  EXPECT_EQ(out.left, -7);  // outside the table: nothing
  ScrollItemIntoView(0, false, &out);
  EXPECT_EQ(score_test::g_ViewScrollH, 0);  // already in view: no scroll
  EXPECT_EQ(score_test::g_ViewScrollV, 0);
  ScrollItemIntoView(1, false, &out);
  EXPECT_EQ(score_test::g_ViewScrollH, 1005 - 200);  // centred
  EXPECT_EQ(score_test::g_ViewScrollV, 1505 - 150);
  EXPECT_EQ(out.right - out.left, 10);
  g_ScorePageBoxes.boxes[1] = ObjectBox{2090, 2100, 2960, 2970, 1, 6, 0};
  ScrollItemIntoView(1, true, nullptr);
  EXPECT_EQ(score_test::g_ViewScrollH, 2100 - 400);  // no further than the range
  EXPECT_EQ(score_test::g_ViewScrollV, 2970 - 300);
  Hooks_ResetForTests();
}

}  // namespace
