// The score document: stream growth, closing and discarding, spare streams, the built-in
// strings and the one-line summary of a score file.
#include <gtest/gtest.h>

#include "score/files/score_closing.h"
#include "score/files/score_summary.h"
#include "score/objects/score_strings.h"
#include "score/score_globals.h"
#include "score_test_base.h"

namespace score_test {
namespace {

namespace fs = std::filesystem;

// Drives the global score document through its own functions and reads the result back from the
// globals. Where a test needs a score, ScoreFixture builds it and Apply puts it into
// g_ScoreDocument, g_StaffCount and the page tables. Tests that save a file reset the document
// before reading, so what they check can only have come from the file. Alerts are answered from a
// queue, which has to be filled before the call that asks.
class ScoreDocumentTest : public ScoreTest {};

TEST_F(ScoreDocumentTest, StreamsGrowByTheExactSizePlusFourSpareBytes) {
  StaffStream& s = g_ScoreDocument.staves[3];
  // An empty stream asked for 0 bytes still gets a block, but its capacity stays 0: the four spare
  // bytes are not added here.
  ASSERT_TRUE(GrowStaffStream(3, 0));
  EXPECT_NE(s.bytes, nullptr);
  EXPECT_EQ(s.capacity, 0);
  ASSERT_TRUE(GrowStaffStream(3, 10));
  EXPECT_EQ(s.capacity, 14) << "used 0 + 10 + 4";
  // Growing only makes room; length stays with the caller, so the test sets it as a writer would
  // after filling ten bytes.
  s.length = 10;
  ASSERT_TRUE(GrowStaffStream(3, 0));
  EXPECT_EQ(s.capacity, 14) << "four bytes are still free";
  ASSERT_TRUE(GrowStaffStream(3, 1));
  EXPECT_EQ(s.capacity, 15) << "three would remain: length + 1 + 4";
  ASSERT_TRUE(GrowStaffStream(3, 1));
  EXPECT_EQ(s.capacity, 15);
  // A negative request takes exactly that many bytes off the capacity, 15 - 3 = 12. The spare
  // bytes are not worked out again, which would give 10 - 3 + 4 = 11.
  ASSERT_TRUE(GrowStaffStream(3, -3));
  EXPECT_EQ(s.capacity, 12);
  EXPECT_EQ(s.length, 10);
  FreeStaffStream(3);
  EXPECT_EQ(s.bytes, nullptr);
  EXPECT_EQ(s.capacity, 0);
  // Streams run from 0 to 64, the base staff and up to 64 staves, so 65 is refused.
  EXPECT_FALSE(GrowStaffStream(65, 1));
  // A scratch stream gets the size asked for, with no spare bytes: 5 stays 5.
  ASSERT_TRUE(GrowScratchStaffStream(0, 5));
  EXPECT_EQ(g_ScoreDocument.scratch[0].capacity, 5);
  FreeScratchStaffStream(0);
}

TEST_F(ScoreDocumentTest, SixtyThreeStavesLeaveStream64ASpare) {
  ScoreFixture f;
  for (int s = 0; s < 63; ++s) f.Staff(u"S", "q:16 | / // w:9 / //");
  f.Apply();
  ASSERT_TRUE(WriteScoreFile(U16(File("63.opt")).c_str(), false, false, false));
  ResetScoreDocumentForTests();
  ASSERT_TRUE(ReadScoreFile(U16(File("63.opt")).c_str(), false, false));
  EXPECT_EQ(g_StaffCount, 64);
  // With the base staff, 63 staves fill streams 0 to 63. The reader gives stream 64 the layout
  // marks of the two pages and no notes; page 1 then starts at offset 2, just past the first 0x88.
  EXPECT_EQ(StreamBytes(64), std::vector<uint8_t>({0x80, 0x88, 0x80, 0x88, 0x90}));
  EXPECT_EQ(g_ScorePageStarts[1].offsets[64], 2);
}

TEST_F(ScoreDocumentTest, DiscardingAsksAboutAnUnsavedScore) {
  EXPECT_TRUE(DiscardScore(nullptr, true, true)) << "an empty document is discarded without asking";
  EXPECT_EQ(AlertCount(), 0u);

  ScoreFixture().Staff(u"A", "q:16 | / //").PageData(1).Apply();
  ASSERT_TRUE(fs::exists(SharedFolder() / "TDir"));
  // Marking the score unsaved is what brings up the question; each refused discard below must
  // leave the page count at 1.
  g_ScoreSaved = 0;
  host::ui::Headless_QueueAnswerByTitle(u"Cancel");
  EXPECT_FALSE(DiscardScore("MGS_TLunsavedl", true, true));
  EXPECT_EQ(g_ScorePageCount, 1);
  // Yes with no file name: the save panel is run; cancelled, the score stays.
  host::ui::Headless_QueueAnswerByTitle(u"Yes");
  EXPECT_FALSE(DiscardScore(nullptr, true, true));
  EXPECT_EQ(g_ScorePageCount, 1);
  host::ui::Headless_QueueAnswerByTitle(u"No");
  EXPECT_TRUE(DiscardScore(nullptr, true, true));
  EXPECT_EQ(g_ScorePageCount, 0);
  EXPECT_EQ(g_StaffCount, 0);
  EXPECT_EQ(g_ScoreSaved, 1);
  EXPECT_EQ(std::u16string(g_ScoreDocument.name), u"!*Use*Default*!");
  EXPECT_EQ(g_ScoreDocument.staves[1].bytes, nullptr);
  EXPECT_FALSE(fs::exists(SharedFolder() / "TDir")) << "discarding cleans the page work folders";
}

TEST_F(ScoreDocumentTest, ClosingEmptiesTheDocumentAndTheUndoRing) {
  ScoreFixture().Staff(u"A", "q:16 | / //").PageData(2).Apply();
  ASSERT_TRUE(SaveScoreUndoState());
  // The score is left unsaved on purpose: the missing alert then shows that closing does not ask,
  // unlike DiscardScore.
  g_ScoreSaved = 0;
  CloseScoreDocument();
  EXPECT_EQ(g_ScorePageCount, 0);
  EXPECT_EQ(g_ScoreCurrentPage, 0);
  EXPECT_EQ(g_ScoreSaved, 1);
  EXPECT_EQ(g_ScoreDocument.staffHeight, 1);
  EXPECT_EQ(g_ScoreUndoCount, 0);
  EXPECT_EQ(g_PageLayout.itemCount, 0);
  EXPECT_EQ(AlertCount(), 0u) << "closing asks nothing";
}

TEST(ScoreStrings, NumberedTexts) {
  struct Case {
    int id;
    std::u16string text;
  };
  const Case cases[] = {{396, u"Expression"},
                        {404, u"Repeat Ending"},
                        {1156, u"-line percussion staff"},
                        {1158, u"-line percussion staff"},
                        {1160, u"-line staff"},
                        {1164, u"-line staff"},
                        {1161, u"-line TAB staff"},
                        {1233, u"Copyright"},
                        {1279, u"Statement (5.5 x 8.5)"},
                        {1293, u"Reserved"},
                        {1297, u"<Quarter>"},
                        {1301, u"Reserved"},
                        {1302, u""},
                        {0, u""}};
  for (const Case& c : cases) {
    // The buffer is not initialised, so even an id without a text, such as 0 or 1302, must write
    // an empty string.
    TCHAR buffer[64];
    Res_LoadString(buffer, c.id);
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id;
  }
}

// The outcome of a user's open names the alert of a failure; a failed open keeps the score.
TEST_F(ScoreDocumentTest, OpenOutcomeNamesTheAlertOfAFailure) {
  ScoreFixture().Staff(u"Oboe", "time:4/4i w:16 |]").Apply();
  ASSERT_TRUE(WriteScoreFile(U16(File("good.opt")).c_str(), false, false, false));
  WriteBytes(File("damaged.opt"), {'M', 'a', 'n'});
  const struct {
    const char* file;
    ScoreOpenStatus status;
    const char* alertKey;  // "": no alert
  } cases[] = {
      {"good.opt", ScoreOpenStatus::kOpened, ""},
      {"missing.opt", ScoreOpenStatus::kFailed, ""},
      {"damaged.opt", ScoreOpenStatus::kFailed, "ER_badopt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Starting from fresh diagnostics makes the report count and last key belong to this open
    // alone.
    g_ScoreDiagnostics = ScoreDiagnostics();
    const ScoreOpenOutcome outcome = ReadScoreFileOutcome(U16(File(c.file)).c_str());
    EXPECT_EQ(outcome.status, c.status);
    // EXPECT_STREQ holds null and "" to be different, so a null key is turned into "" first.
    EXPECT_STREQ(outcome.alertKey != nullptr ? outcome.alertKey : "", c.alertKey);
    EXPECT_EQ(g_ScoreDiagnostics.reportCount, c.alertKey[0] != 0 ? 1 : 0);
    EXPECT_STREQ(g_ScoreDiagnostics.lastKey, c.alertKey);
    EXPECT_EQ(g_StaffCount, 2);  // the score read first stays after a failure
  }
}

TEST_F(ScoreDocumentTest, SummaryOfAScoreFile) {
  ScoreFixture()
      .Staff(u"A", "time:4/4i q:16 | w:16 | R:3 | / w:16 | // w:16 |] / //")
      .Staff(u"Violin 2", "key:-3 w:9 | w:9 | w:9 | / w:9 | // w:9 | / //")
      .Apply();
  ASSERT_TRUE(WriteScoreFile(U16(File("summary.opt")).c_str(), false, false, false));
  ResetScoreDocumentForTests();
  ScoreFileSummary summary;
  ASSERT_TRUE(OpenScoreFileSummary(U16(File("summary.opt")).c_str(), &summary));
  // Staff A has 1 + 1 + 3 + 1 + 1 = 7 bars, as R:3 counts for three; the five bars written in the
  // second staff do not change that. The base staff is left out of the two staves, and a staff
  // without a key signature reads as C major.
  EXPECT_EQ(FormatScoreSummary(summary),
            "score: 2 staves, 2 pages, 7 bars, version 5; A (A): C major; Violin 2 (Vln. 2): Eb major");
  // Counts of one take the singular, and an empty staff list leaves out the semicolon and all
  // after it.
  EXPECT_EQ(FormatScoreSummary({5, 1, 1, 1, {}}), "score: 1 staff, 1 page, 1 bar, version 5");
  // Positive keys count sharps and negative ones flats, so 6 and -6 keep their own spellings, F#
  // and Gb.
  const struct {
    int key;
    const char* name;
  } keys[] = {{0, "C major"},  {1, "G major"},   {5, "B major"},   {6, "F# major"}, {7, "C# major"},
              {-1, "F major"}, {-5, "Db major"}, {-6, "Gb major"}, {-7, "Cb major"}};
  for (const auto& k : keys) EXPECT_EQ(KeySignatureName(k.key), k.name);
  WriteBytes(File("bad.opt"), {'M', 'a', 'n'});
  EXPECT_FALSE(OpenScoreFileSummary(U16(File("bad.opt")).c_str(), &summary));
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_badopt");
}

}  // namespace
}  // namespace score_test
