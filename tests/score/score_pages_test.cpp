// Pages: the page table, page switching and deletion, bar and system counting, the time signature
// at a page start, and the page data files.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tasks/null_events.h"
#include "score/files/score_closing.h"
#include "score/pages/score_page_switch.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score_test_base.h"

namespace score_test {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds small scores from a text notation, runs the page code on them and checks the result in
// the global score state, the staff streams and the files on disk. Stream 0 is the base staff with
// the system and page marks alone, and the staves given to the fixture follow from stream 1. Apply
// makes the fixture's score the global document, so offsets and page tables are read after it.
// Where a test asks for page data, the first object box ends in 40 plus the 0-based page index,
// which shows whose data is loaded. ScoreTest resets the engine and pins the clock around each
// test, so no state passes between them.
class ScorePagesTest : public ScoreTest {};

TEST_F(ScorePagesTest, PageBreaksFollowThePageMarks) {
  ScoreFixture()
      .Staff(u"A", "q:16 | / // q:17 | / // q:18 | / //")
      .Staff(u"B", "w:9 | / // w:9 | / // w:9 | / //")
      .Apply();
  EXPECT_EQ(g_ScorePageCount, 3) << "the page mark before the staff end opens no page";
  // A note, a bar line, the system mark and the page mark take 9 bytes, so the pages of staff A
  // start at 0, 9 and 18. The base staff has just the two one-byte marks per page, hence 2 below.
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], 9);
  EXPECT_EQ(g_ScorePageStarts[2].offsets[1], 18);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[2], 9);
  EXPECT_EQ(g_ScorePageStarts[1].offsets[0], 2) << "the base staff holds the skeleton";
  EXPECT_EQ(g_ScorePageStarts[1].offsets[64], 2);

  // 400 page breaks are more than the table holds.
  std::string many;
  for (int p = 0; p < 400; ++p) many += "q:16 / // ";
  ScoreFixture().Staff(u"A", many + "q:16 / //").Apply();
  // Cleared so that the key checked below must come from this direct call and not from anything
  // Apply reported.
  g_ScoreDiagnostics = ScoreDiagnostics();
  EXPECT_FALSE(IndexPageBreaks());
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_pgovld");
}

// The switch returns true when the current page changes and false when the clamped number is
// already current or there are no pages.
TEST_F(ScorePagesTest, GoingToAPageClampsAndLoadsItsData) {
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / // q:18 | / //").PageData(4).Apply();
  ASSERT_TRUE(g_PageLayout.loaded);
  EXPECT_EQ(g_PageLayout.objectBoxes[0][2], 40) << "page 1's boxes";
  EXPECT_FALSE(g_ScoreEditLocked);
  // With a backup pending, a page switch would first write it; this test is about the page data
  // alone.
  g_ScoreBackupPending = 0;

  EXPECT_FALSE(GoToScorePage(0, false, false, false)) << "page 0 is page 1, the current page";
  // 99 is clamped to the last page, 3. Its data differs from page 1's by the page index: 40 + 2 =
  // 42 in the box and 25 + 2 in the line table.
  EXPECT_TRUE(GoToScorePage(99, false, false, false));
  EXPECT_EQ(g_ScoreCurrentPage, 3);
  EXPECT_EQ(g_PageLayout.itemCount, 4);
  EXPECT_EQ(g_PageLayout.objectBoxes[0][2], 42);
  EXPECT_EQ(g_PageLayout.staffEntries[0].lineTables[1][0], 25 + 2);
  EXPECT_FALSE(GoToScorePage(3, false, false, false));
  EXPECT_TRUE(GoToScorePage(2, false, false, false));
  EXPECT_EQ(g_PageLayout.objectBoxes[0][2], 41);

  // A data file written for another check id leaves the page without items, editing locked.
  g_ScorePageSourceIds[0] = 1234;
  EXPECT_TRUE(GoToScorePage(1, false, false, false));
  EXPECT_EQ(g_PageLayout.itemCount, 0);
  EXPECT_TRUE(g_ScoreEditLocked);

  ResetScoreDocumentForTests();
  EXPECT_FALSE(GoToScorePage(1, false, false, false)) << "no pages";
}

TEST_F(ScorePagesTest, FastSwitchesLoadThePageOnceTheKeysRest) {
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / // q:18 | / //").PageData(2).Apply();
  // The last argument marks a fast switch: the page number changes at once, while loading is left
  // to a null event handler.
  ASSERT_TRUE(GoToScorePage(2, false, false, true));
  ASSERT_TRUE(GoToScorePage(3, false, false, true));
  EXPECT_EQ(g_ScoreCurrentPage, 3);
  EXPECT_FALSE(g_PageLayout.loaded) << "not while the keys repeat";
  EXPECT_EQ(Event_HandlerCount(), 1) << "one deferred switch however many pages went by";
  host::Clock_Advance(100'000);  // 10 cs: not yet rested for 15
  Event_DispatchNull(kNullEventWildcardWindow, kNullEventWildcardIcon);
  EXPECT_FALSE(g_PageLayout.loaded);
  // Together with the 10 cs above this makes 15 cs since the last switch, the rest the handler
  // waits for. It then loads page 3, the page reached last, and removes itself.
  host::Clock_Advance(50'000);
  Event_DispatchNull(kNullEventWildcardWindow, kNullEventWildcardIcon);
  EXPECT_TRUE(g_PageLayout.loaded);
  EXPECT_EQ(g_PageLayout.objectBoxes[0][2], 42);
  EXPECT_EQ(Event_HandlerCount(), 0);
}

TEST_F(ScorePagesTest, APendingBackupIsWrittenBeforeThePageChanges) {
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / //").Apply();
  g_ScoreBackupPending = 1;
  ASSERT_TRUE(GoToScorePage(2, false, false, false));
  TCHAR path[kFolderPathUnits];
  File_BackupFilePath(path);
  EXPECT_TRUE(std::filesystem::exists(Str_Utf16ToUtf8(path)));
}

TEST_F(ScorePagesTest, DeletingPagesMovesTheRestDown) {
  // The middle page of three.
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / // q:18 | / //").PageData(2).Apply();
  ASSERT_TRUE(GoToScorePage(2, false, false, false));
  DeleteCurrentPage(true);
  EXPECT_EQ(g_ScorePageCount, 2);
  EXPECT_EQ(StreamBytes(1), StreamOf("q:16 | / // q:18 | / //", 5));
  EXPECT_EQ(StreamBytes(0), Bytes({0x80, 0x88, 0x80, 0x88, 0x90}));
  // Ids and images have to move down together with the streams. Otherwise page 2 would show the
  // old page 3's music with the deleted page's data. The slot that falls free is set to -1.
  EXPECT_EQ(g_ScorePageIds[1], 5002);
  EXPECT_EQ(g_ScorePageImages[1].dataFile, 12);
  EXPECT_EQ(g_ScorePageIds[2], -1);
  EXPECT_EQ(g_ScoreCurrentPage, 2);
  EXPECT_EQ(g_PageLayout.objectBoxes[0][2], 42) << "the page now current is the old page 3";
  TCHAR path[kFolderPathUnits];
  PageDataFilePath(path, 11, true, false);
  EXPECT_FALSE(std::filesystem::exists(Str_Utf16ToUtf8(path))) << "the deleted page's data file goes";
  EXPECT_EQ(g_ScoreSaved, 0);

  // The last page of two: every stream ends with the page mark and the staff end.
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / //").Staff(u"B", "w:9 / // w:8 / //").Apply();
  ASSERT_TRUE(GoToScorePage(2, false, false, false));
  DeleteCurrentPage(true);
  EXPECT_EQ(g_ScorePageCount, 1);
  EXPECT_EQ(g_ScoreCurrentPage, 1);
  EXPECT_EQ(StreamBytes(1), StreamOf("q:16 | / //", 5));
  EXPECT_EQ(StreamBytes(2), StreamOf("w:9 / //", 5));
  // Streams without a staff carry the skeleton too, and it must shrink with the others: one system
  // mark, one page mark and the staff end.
  for (int i = 3; i < kScoreStreamCount; ++i) ASSERT_EQ(StreamBytes(i), Bytes({0x80, 0x88, 0x90})) << i;
  EXPECT_GE(g_ScoreDocument.staves[1].capacity, g_ScoreDocument.staves[1].length);

  // Asked and answered No: nothing changes.
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / //").Apply();
  // The headless UI takes its answers from a queue, so each one is queued before the call that
  // asks.
  host::ui::Headless_QueueAnswerByTitle(u"No");
  DeleteCurrentPage(false);
  EXPECT_EQ(g_ScorePageCount, 2);
  host::ui::Headless_QueueAnswerByTitle(u"Yes");
  DeleteCurrentPage(false);
  EXPECT_EQ(g_ScorePageCount, 1);

  // The only page, not forced: the whole score is discarded (its changes not saved); forced:
  // emptied.
  host::ui::Headless_QueueAnswerByTitle(u"No");
  // This No answers a different question from the one above: it declines saving, so the score is
  // still closed, where the earlier No kept the page.
  DeleteCurrentPage(false);
  EXPECT_EQ(g_ScorePageCount, 0);
  EXPECT_EQ(g_StaffCount, 0);
  ScoreFixture().Staff(u"A", "q:16 | / //").Apply();
  DeleteCurrentPage(true);
  EXPECT_EQ(g_ScorePageCount, 0);
  EXPECT_EQ(g_ScoreCurrentPage, 0);
  EXPECT_EQ(g_ScoreDocument.staves[1].bytes, nullptr);
}

// The offset of the n-th object (0-based) of stream `index`.
int32_t OffsetOfObject(int index, int n) {
  // Objects differ in length, so the offset is found by stepping over the n objects before it. The
  // walk does not look at the stream's length, so n has to name an object within it.
  const StaffStream& s = g_ScoreDocument.staves[index];
  int32_t at = 0;
  for (int k = 0; k < n; ++k) at += ScoreObjectLength(s.bytes + at);
  return at;
}

TEST_F(ScorePagesTest, BarNumbersCountPickupsRepeatsRestsAndEmptySystems) {
  struct Case {
    const char* name;
    const char* staff1;
    const char* staff2;
    int object;  // index of the object in staff 1
    // The 1-based number of the bar holding the object, that is, the numbered bars completed
    // before it plus one.
    int expected;
  };
  // Marks count as objects too: in "w:16 | / / w:16" the second note is object 4. Its system 2 is
  // empty, so the bars are taken from staff 2, where two stand there: 1 + 2 completed, number 4.
  // With R:3 there instead it is 1 + 3 completed, number 5. A bar rest and its closing bar line
  // count as the rest's length, not one more.
  const Case cases[] = {
      {"inside a pickup bar", "time:4/4i q:16 | w:16 | w:16 | / //", "w:9 / //", 1, 1},
      {"first full bar after a pickup", "time:4/4i q:16 | w:16 | w:16 | / //", "w:9 / //", 3, 1},
      {"the bar after it", "time:4/4i q:16 | w:16 | w:16 | / //", "w:9 / //", 5, 2},
      {"no pickup with a visible time signature", "time:4/4 q:16 | w:16 | / //", "w:9 / //", 3, 2},
      {"start repeat opening a system", "w:16 | / |: w:16 | / //", "w:9 | / w:9 | / //", 4, 2},
      {"start repeat after a note", "w:16 |: w:16 | / //", "w:9 / //", 2, 2},
      {"bar rest of 4 with its bar line", "R:4 | w:16 | / //", "w:9 / //", 2, 5},
      {"coda gap counts nothing", "w:16 coda w:16 | / //", "w:9 / //", 2, 1},
      {"empty system counted on the other staff", "w:16 | / / w:16 | / //",
       "w:9 | / w:9 | coda w:9 | / w:9 | / //", 4, 4},
      {"bar rest on the other staff", "w:16 | / / w:16 | / //", "w:9 | / R:3 | / w:9 | / //", 4, 5},
      {"across a page", "w:16 | / // w:16 | w:16 | / //", "w:9 | / // w:9 | w:9 | / //", 6, 3},
  };
  for (const Case& c : cases) {
    ScoreFixture().Staff(u"A", c.staff1).Staff(u"B", c.staff2).Apply();
    EXPECT_EQ(CountBarNumber(1, OffsetOfObject(1, c.object)), c.expected) << c.name;
  }
}

// The bars of a whole staff as a reader counts them: a pickup bar is a bar too, though it has
// no number.
TEST_F(ScorePagesTest, ScoreBarsCountAPickupBar) {
  struct Case {
    const char* name;
    const char* staff1;
    int expected;
  };
  // The first case is the pickup score of the test above, whose last note is in bar number 2, yet
  // the staff has 3 bars.
  const Case cases[] = {
      {"pickup and two full bars", "time:4/4i q:16 | w:16 | w:16 | / //", 3},
      {"visible time signature, no pickup", "time:4/4 q:16 | w:16 | / //", 2},
      {"bar rest of 4 and a bar", "R:4 | w:16 | / //", 5},
      {"across a page", "w:16 | / // w:16 | w:16 | / //", 3},
  };
  for (const Case& c : cases) {
    ScoreFixture().Staff(u"A", c.staff1).Apply();
    EXPECT_EQ(CountScoreBars(1), c.expected) << c.name;
  }
  // Staff 64 was given no music, so its bare system and page marks must not count as bars.
  EXPECT_EQ(CountScoreBars(64), 0);
}

TEST_F(ScorePagesTest, BarsAndSystemsToAPosition) {
  ScoreFixture().Staff(u"A", "w:16 | / // w:16 | R:3 | / w:16 | w:16 | / //").Apply();
  // Started at -1, so that the zeros expected first must have been written by the call.
  int32_t bars = -1;
  int32_t systems = -1;
  // Counting begins at the start of page 2, so the bar and the system of page 1 are left out.
  CountBarsTo(1, 1, g_ScorePageStarts[1].offsets[1], &bars, &systems);
  EXPECT_EQ(bars, 0);
  EXPECT_EQ(systems, 0);
  // Page 2: w | R:3 | / w | w |   -> up to the second w of the second system.
  CountBarsTo(1, 1, g_ScoreDocument.staves[1].length - 4, &bars, &systems);
  // Bars are counted from the last system mark passed, not from the page start: the first system's
  // four bars are dropped and the one bar line of the second remains.
  EXPECT_EQ(systems, 1);
  EXPECT_EQ(bars, 1);
  CountBarsTo(1, 1, g_ScorePageStarts[1].offsets[1] + 10, &bars, &systems);
  EXPECT_EQ(systems, 0);
  EXPECT_EQ(bars, 4) << "a bar line, a bar rest of 3 and its bar line";
}

TEST_F(ScorePagesTest, TimeSignatureAtThePageStart) {
  ScoreFixture()
      .Staff(u"A", "time:3/4 w:16 | / time:6/8 w:16 time:2/4x | / // w:16 | / // w:16 | / //")
      .Staff(u"B", "time:3/4 w:9 | / w:9 | / // time:5/4 w:9 | / // w:9 | / //")
      .Apply();
  // The search looks at what precedes the current page on all staves. Before page 2 the 6/8 in
  // system 2 of staff A beats the 3/4 of system 1, and 2/4x is marked as ignored. Before page 3
  // the 5/4 that staff B has on page 2 comes later still, though staff A has nothing there.
  FindPageStartTimeSignature();
  EXPECT_EQ(g_PageTimeSignature.numerator, -1) << "page 1 has none before it";
  // Set directly, since the search needs just the page number and no page data is involved.
  g_ScoreCurrentPage = 2;
  FindPageStartTimeSignature();
  EXPECT_EQ(g_PageTimeSignature.numerator, 6) << "the ignored one is passed over";
  // The field holds a code and not the denominator itself; the 8 of 6/8 is stored as 4.
  EXPECT_EQ(g_PageTimeSignature.denominatorCode, 4);
  g_ScoreCurrentPage = 3;
  FindPageStartTimeSignature();
  EXPECT_EQ(g_PageTimeSignature.numerator, 5) << "a later system wins";
}

TEST_F(ScorePagesTest, PageDataRoundTripsAndOldVersionsRead) {
  ScoreFixture f;
  f.Staff(u"A", "q:16 / //").Staff(u"B", "q:16 / //").PageData(5);
  // A layout carries 1024-column line tables for every staff entry, so it is kept on the heap and
  // not on the test's stack.
  auto layout = std::make_unique<PageLayout>();
  f.LayoutFor(1, *layout);
  layout->offsetX = 7;
  layout->offsetY = -3;
  const Bytes bytes = EncodePageData(*layout, 99, true);
  auto back = std::make_unique<PageLayout>();
  int32_t check = 0;
  ASSERT_TRUE(ParsePageData(bytes.data(), bytes.size(), *back, &check));
  EXPECT_EQ(check, 99);
  EXPECT_EQ(back->staffEntryCount, 2);
  EXPECT_EQ(back->itemCount, 5);
  EXPECT_EQ(back->offsetX, 7);
  EXPECT_EQ(EncodePageData(*back, 99, true), bytes) << "the offset is not added twice";
  EXPECT_FLOAT_EQ(back->itemValues[3], 1.0f);
  EXPECT_EQ(back->staffEntries[0].words[1], layout->staffEntries[0].words[1]);
  EXPECT_EQ(back->staffEntries[0].lineTables[4][1023], 101);

  // Version 4: one flag byte and 256 big-endian values per line.
  Bytes v4 = {0x01, 0x04, 0, 0};
  auto i32 = [&](int32_t v) {
    for (int k = 0; k < 4; ++k) v4.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  // The seventh word is the line count, 2, and decides how many line tables the reader expects
  // further on.
  for (int32_t w : {10, 20, 30, 40, 0, 0, 2, 1, 20, 25, 30, 0}) i32(w);
  for (int k = 0; k < 8; ++k) v4.push_back(0);  // spacing 0.0
  v4.push_back(1);                              // line tables
  v4.push_back(0);                              // second flag
  for (int line = 0; line < 2; ++line) {
    for (int x = 0; x < 256; ++x) {
      v4.push_back(static_cast<uint8_t>((x + line) >> 8));
      v4.push_back(static_cast<uint8_t>(x + line));
    }
  }
  i32(1);
  for (int32_t w : {1, 2, 3, 4}) i32(w);
  i32(77);
  i32(1500);  // item value 1.5 in thousandths
  for (int32_t w : {2100, 2970, 0, 0}) i32(w);
  ASSERT_TRUE(ParsePageData(v4.data(), v4.size(), *back, &check));
  EXPECT_EQ(back->staffEntries[0].lineTables[1][0], 1);
  // The 256 stored values are stretched over the 1024 columns, so the last column has the last
  // stored value, 255 + 1.
  EXPECT_EQ(back->staffEntries[0].lineTables[1][1023], 256);
  // An entry of version 4 has 12 words in the file, so this one is filled in by the reader.
  EXPECT_EQ(back->staffEntries[0].words[16], -1);
  EXPECT_FLOAT_EQ(back->itemValues[0], 1.5f);

  // Every cut of a good file is refused.
  for (size_t length = 0; length < v4.size(); ++length) {
    EXPECT_FALSE(ParsePageData(v4.data(), length, *back, &check)) << length;
    EXPECT_EQ(back->staffEntryCount, 0);
  }
}

TEST_F(ScorePagesTest, BadPageDataIsRefused) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool good;
    int entries;
  };
  auto header = [](int entries, int version) {
    return Bytes({static_cast<uint8_t>(entries), static_cast<uint8_t>(version), 0, 0});
  };
  // The count bytes are little-endian: FF FF FF 0F is 268,435,455 items with four bytes left in
  // the file, and FF FF FF FF below is -1.
  Bytes tooManyItems = header(0, 1);
  for (uint8_t b : {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}) tooManyItems.push_back(b);
  Bytes negativeItems = header(0, 1);
  for (uint8_t b : {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}) negativeItems.push_back(b);
  // 70 entries of version 0 (11 words each) and no items: 64 are kept.
  Bytes seventy = header(70, 0);
  // All 70 entries must be read through to reach the item count. A reader stopping after 64 would
  // take the filler 01 01 01 01 for the count and refuse the file.
  seventy.resize(4 + 70 * 44, 1);
  for (int k = 0; k < 8; ++k) seventy.push_back(0);
  // A line count of 9 with tables: read through, six kept.
  Bytes nineLines = header(1, 7);
  for (int32_t w : {0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0}) {
    for (int k = 0; k < 4; ++k) nineLines.push_back(static_cast<uint8_t>(w >> (8 * k)));
  }
  nineLines.resize(nineLines.size() + 8, 0);
  for (uint8_t b : {1, 0, 0, 0, 0, 0, 0, 0}) nineLines.push_back(b);
  // Each table has 1024 values of 16 bits. The three tables beyond the sixth must still be passed
  // over, or their 0x11 bytes would be taken for the fields that follow.
  nineLines.resize(nineLines.size() + 9 * 1024 * 2, 0x11);
  nineLines.resize(nineLines.size() + 8 + 4 + 4 + 16, 0);
  Bytes negativeLines = nineLines;
  // Word 6, the line count, starts after the 4-byte header and six 4-byte words. Its low half
  // becomes FF FF, which is -1 as a 16-bit value.
  negativeLines[4 + 6 * 4] = 0xFF;
  negativeLines[4 + 6 * 4 + 1] = 0xFF;
  // Offsets at the ends of the 32-bit range move the 16-bit words without overflow (a fuzz find).
  Bytes farOffset = header(1, 2);
  for (int k = 0; k < 12 * 4 + 8; ++k) farOffset.push_back(k < 4 ? 0xDD : 0);
  for (uint8_t b : {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}) {
    farOffset.push_back(b);
  }
  // The empty page and the newer version differ in the version byte alone; version 7, used for the
  // line tables, is still read.
  const Case cases[] = {
      {"empty", {}, false, 0},
      {"offsets at the ends of the range", farOffset, true, 1},
      {"the 12-byte empty page", {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0},
      {"newer version", {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0},
      {"item count beyond the file", tooManyItems, false, 0},
      {"negative item count", negativeItems, false, 0},
      {"entries beyond 64 are dropped", seventy, true, 64},
      {"nine line tables", nineLines, true, 1},
      {"negative line count", negativeLines, false, 0},
  };
  // One layout serves all cases, so a refusal must also clear the entries of the case before it:
  // the negative line count follows a file that left one entry.
  auto layout = std::make_unique<PageLayout>();
  for (const Case& c : cases) {
    int32_t check = 0;
    EXPECT_EQ(ParsePageData(c.bytes.data(), c.bytes.size(), *layout, &check), c.good) << c.name;
    EXPECT_EQ(layout->staffEntryCount, c.entries) << c.name;
    if (c.good) {
      // What was read is written again and reads back as the same layout.
      const Bytes written = EncodePageData(*layout, check, true);
      auto again = std::make_unique<PageLayout>();
      ASSERT_TRUE(ParsePageData(written.data(), written.size(), *again, &check)) << c.name;
      EXPECT_EQ(EncodePageData(*again, check, true), written) << c.name;
    }
  }
}

TEST_F(ScorePagesTest, WrittenPageDataAndIds) {
  ScoreFixture().Staff(u"A", "q:16 | / // q:17 | / //").PageData(2).Apply();
  // With true the page gets a new id, which must reach the file, the page table and the source ids
  // alike. The reload below would otherwise find a mismatch and show no items.
  ASSERT_TRUE(WritePageData(true, nullptr));
  EXPECT_NE(g_ScorePageSourceIds[0], 5000);
  EXPECT_EQ(g_ScorePageIds[0], g_ScorePageSourceIds[0]);
  ClearCurrentPageLayout();
  LoadScorePageData(nullptr);
  EXPECT_EQ(g_PageLayout.itemCount, 2) << "the new check id is in the file";
  EXPECT_FALSE(g_ScoreEditLocked);

  for (int k = 0; k < 10; ++k) {
    const int32_t id = NewUniquePageId();
    for (int p = 0; p < kScoreMaxPages; ++p) {
      ASSERT_NE(id, g_ScorePageIds[p]);
      ASSERT_NE(id, g_ScorePageImages[p].uniqueId);
    }
    // Entered in the table, past the two pages in use, so that the next round has one more id to
    // avoid.
    g_ScorePageIds[2 + k] = id;
  }

  // A page without a data-file number or without items writes nothing.
  g_PageLayout.itemCount = 0;
  EXPECT_FALSE(WritePageData(false, nullptr));
}

}  // namespace
}  // namespace score_test
