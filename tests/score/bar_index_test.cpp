// The bar index: signatures merged across staves, staves without bars in a system, pages of the
// layout stream and the index queries.
#include "score/walk/bar_index.h"

#include <gtest/gtest.h>

#include "common/score_fixture.h"
#include "score/score_document.h"
#include "score/score_globals.h"

namespace {

TEST(BarIndex, MergesSignaturesAndKeepsEmptyStaves) {
  score_test::ScoreFixture()
      .Staff(u"One", "q:16 | q:16 | / time:3/4 h:.16 | h:.16 | / // h:.16 | / //")
      .Staff(u"Two", "q:16 | time:2/4 q:16 | / / // h:.16 | / //")
      .Apply();
  CBarIndex index;
  index.Build();
  ASSERT_EQ(index.SystemCount(), 3);
  // A first bar without a signature is in 4/4; the second bar takes staff 2's 2/4.
  const SystemIndexEntry* first = index.Entry(0, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->timeSignature.SameForm(FileExporting::CTimeSig(4, 4)));
  ASSERT_EQ(first->timeSignatures.size(), 2u);
  EXPECT_FALSE(first->timeSignatures[0].IsSet());
  EXPECT_TRUE(first->timeSignatures[1].SameForm(FileExporting::CTimeSig(2, 4)));
  EXPECT_EQ(first->length, CBeatCounter(3, 2));
  // Staff 2 has no bars in the second system: length 0, but the merged list and its place.
  const SystemIndexEntry* empty = index.Entry(1, 2);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->length.IsNonZero());
  EXPECT_EQ(empty->barCount, 0);
  EXPECT_EQ(empty->timeSignatures.size(), 2u);
  EXPECT_EQ(empty->startTime, CBeatCounter(3, 2));
  EXPECT_EQ(*empty->streamPosition, LayoutMarkSystemEnd);
  EXPECT_EQ(index.Entry(1, 1)->length, CBeatCounter(3, 2));
  EXPECT_EQ(index.FirstStaffWithContent(1), 1);
  // The third system is on the second page and starts after the page mark.
  const SystemIndexEntry* third = index.Entry(2, 2);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->page, 1);
  EXPECT_EQ(third->startTime, CBeatCounter(3, 1));
  EXPECT_TRUE(third->timeSignature.SameForm(FileExporting::CTimeSig(3, 4)));
  EXPECT_EQ(*third->streamPosition & 7, 4);  // the chord after "/ //"
  EXPECT_EQ(index.Entry(2, 2, 0), nullptr);
  EXPECT_EQ(index.SystemsOnPage(0), 2);
  EXPECT_EQ(index.SystemsOnPage(1), 1);
  EXPECT_EQ(index.TotalBars(), 5);
  // Page starts: the layout stream's start and the item after each page mark but the last.
  ASSERT_EQ(index.PageStarts().size(), 2u);
  EXPECT_EQ(index.PageStarts()[0], g_ScoreDocument.staves[0].bytes);
  EXPECT_EQ(index.PageStarts()[1], g_ScoreDocument.staves[0].bytes + 3);
  // A whole-staff walk takes the signatures system after system.
  TimeSigList list = index.StaffTimeSignatures(1);
  ASSERT_EQ(list.size(), 5u);
  EXPECT_TRUE(list[2].signature.SameForm(FileExporting::CTimeSig(3, 4)));
}

TEST(BarIndex, PlacementValuesGiveTheOrigin) {
  score_test::ScoreFixture().Staff(u"One", "raw:87,04,00,10,00,20,00 w:16 | / //").Apply();
  CBarIndex index;
  index.Build();
  const SystemIndexEntry* entry = index.Entry(0, 1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->originX, 16);
  EXPECT_EQ(entry->originY, 32);
  EXPECT_EQ(index.FirstStaffWithContent(1), -1);
}

}  // namespace
