// Find and replace in score texts: successive matches, replace-all continuing after each
// replacement, deletion by an empty replacement, style filters, and a replaced lyric seen in the
// exported MusicXML.
#include "score/commands/score_find_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "exported_musicxml.h"
#include "host/ui.h"
#include "platform/platform_globals.h"
#include "score/files/score_undo.h"
#include "score/objects/text_objects.h"

namespace score_test {
namespace {

// The tests lay out a one-staff score with Apply, run a search or replacement on it, and compare
// the global state, the staff notation or an export with what is expected. The search position is
// kept in g_FindItem, g_FindStart and g_FindEnd, so each FindNextText call continues from the one
// before. SetUp resets that position so that no test starts from another's last match. Items count
// from the clef as 0, and an attached text is an item of its own after its note.
class ScoreFindReplaceTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    ResetFindPosition();
  }
  // Goes from the item's box to its staff slot and byte offset, so the text is read from the score
  // as it now stands. The item must be a valid box index; an object without a string gives an
  // empty result.
  static std::u16string ItemText(int item) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[item];
    const auto text = GetTextObjectString(g_ScoreDocument.staves[b.staffSlot].bytes + b.offset);
    return text ? std::u16string(text.get()) : u"";
  }
  // Narrows each UTF-16 unit to one char, which keeps only ASCII messages intact.
  static std::string LastAlert() {
    const auto& alerts = host::ui::Headless_Alerts();
    if (alerts.empty()) return "";
    const std::u16string& m = alerts.back().alert.message;
    return std::string(m.begin(), m.end());
  }
};

TEST_F(ScoreFindReplaceTest, FindNextVisitsEveryMatchInTurnThenTheNextText) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:banana q:12 text:a_cat | / //"));
  struct Step {
    int item, start, end;
  };
  // The end is exclusive: the first a of banana spans 1 to 2. Item 3 is the second note, so the
  // search goes from item 2 to item 4.
  const Step kSteps[] = {{2, 1, 2}, {2, 3, 4}, {2, 5, 6}, {4, 0, 1}, {4, 3, 4}};
  for (const Step& s : kSteps) {
    ASSERT_TRUE(FindNextText(0, 0, u"a", false, false));
    EXPECT_EQ(g_FindItem, s.item);
    EXPECT_EQ(g_FindStart, s.start);
    EXPECT_EQ(g_FindEnd, s.end);
  }
  // Running out of matches clears the current item instead of wrapping round to banana.
  EXPECT_FALSE(FindNextText(0, 0, u"a", false, false));
  EXPECT_EQ(g_FindItem, -1);
}

// The view is smaller than the page: a match on the second system is scrolled into the middle.
TEST_F(ScoreFindReplaceTest, AMatchFoundForTheWindowIsScrolledIntoView) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / q:12 text:far | / //"));
  WatchScoreScroll();
  ASSERT_TRUE(FindReplaceCommand(g_OutputWindow, kFindNext, 0, u"far", 0, u"", false, false));
  const ObjectBox& found = g_ScorePageBoxes.boxes[g_FindItem];
  EXPECT_EQ(g_ViewScrollV, (found.top + found.bottom) / 2 - 150);
  EXPECT_EQ(g_ViewScrollH, 0);
  Hooks_ResetForTests();
}

struct ReplaceAllCase {
  const char* name;
  const char* staff;
  std::u16string find, replacement;
  int replaceStyle;
  const char* after;
  const char* report;
};

// In the first row, searching again inside the inserted aa would never finish; going on after it
// gives b-aa-n-aa-n-aa and a count of 3. Neighbouring rows expect different reports, so an alert
// left from the row before can't pass for a new one.
const ReplaceAllCase kReplaceAll[] = {
    {"each search goes on after the replacement", "q:10 text:banana", u"a", u"aa", 0, "q:10 text:baanaanaa",
     "3 texts were replaced."},
    {"an empty replacement deletes the text", "q:10 text:banana", u"banana", u"", 0, "q:10",
     "1 text was replaced."},
    {"whole words only", "q:10 text:a_bat_a", u"a", u"the", 0, "q:10 text:the_bat_the",
     "2 texts were replaced."},
    {"no match", "q:10 text:banana", u"x", u"y", 0, "q:10 text:banana", "0 texts were replaced."},
    {"an empty find text with a style only restyles", "q:10 text:la", u"", u"", 5, "q:10 lyric:la",
     "1 text was replaced."},
};

TEST_F(ScoreFindReplaceTest, ReplaceAllReportsItsCountAndIsOneUndoStep) {
  for (const ReplaceAllCase& c : kReplaceAll) {
    const std::string staff = std::string("clef:treble ") + c.staff + " | / //";
    Apply(ScoreFixture().Staff(u"One", staff));
    ResetScoreUndo();
    // SetUp runs once for the whole table, so each row has to clear the position itself.
    ResetFindPosition();
    // The flag hangs on the row's name: renaming that row would also replace the a inside bat.
    const bool wholeWords = std::string(c.name) == "whole words only";
    EXPECT_TRUE(
        FindReplaceCommand(0, kFindReplaceAll, 0, c.find, c.replaceStyle, c.replacement, false, wholeWords));
    EXPECT_STAFF(1, std::string("clef:treble ") + c.after + " | / //");
    ExpectStreamsWalk(c.name);
    EXPECT_EQ(LastAlert(), c.report) << c.name;
    // With nothing replaced there must be no undo step; otherwise a single undo has to restore the
    // whole staff, however many matches changed.
    if (std::string(c.report).rfind("0 ", 0) == 0) {
      EXPECT_TRUE(g_ScoreUndoUpToDate) << c.name;
    } else {
      ASSERT_TRUE(UndoScoreEdit()) << c.name;
      EXPECT_STAFF(1, staff);
    }
  }
}

TEST_F(ScoreFindReplaceTest, FindStyleLimitsTheSearchToThatKindOfText) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:la q:12 lyric:la | / //"));
  // The filter is the style plus 2, so lyrics are 5, and the plain la at item 2 is passed over.
  ASSERT_TRUE(FindNextText(0, 2 + 3, u"la", false, false));  // style 3: lyrics
  EXPECT_EQ(g_FindItem, 4);
}

TEST_F(ScoreFindReplaceTest, ReplaceWithoutACurrentMatchIsRefusedAndKeepsTheSnapshotCurrent) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:la | / //"));
  EXPECT_FALSE(FindReplaceCommand(0, kFindReplace, 0, u"la", 0, u"lo", false, false));
  EXPECT_TRUE(g_ScoreUndoUpToDate);
  EXPECT_STAFF(1, "clef:treble q:10 text:la | / //");
  ASSERT_TRUE(FindNextText(0, 0, u"la", false, false));
  // There is a current match now, so the refusal comes from the length alone, one unit over the
  // limit.
  EXPECT_FALSE(ReplaceFoundText(0, std::u16string(kMaxReplacementUnits + 1, u'x'), true));
  EXPECT_EQ(ItemText(2), u"la");
}

TEST_F(ScoreFindReplaceTest, ReplacedLyricShowsInTheExportedMusicXml) {
  Apply(ScoreFixture().Staff(u"Voice",
                             "clef:treble time:4/4 q:10 lyric:la q:12 lyric:li h:14 lyric:la | / //"));
  ASSERT_TRUE(FindReplaceCommand(0, kFindReplaceAll, 0, u"la", 0, u"lo", false, true));
  const std::string xml = ExportValidMusicXml(File("lyrics.xml"), File("l.log"));
  std::vector<std::string> lyrics;
  size_t at = 0, end = 0;
  // Each round resumes where the last closing tag was found; an empty result ends the loop.
  for (std::string t; !(t = Between(xml, "<text>", "</text>", at, &end)).empty(); at = end)
    lyrics.push_back(t);
  EXPECT_EQ(lyrics, (std::vector<std::string>{"lo", "li", "lo"}));
}

}  // namespace
}  // namespace score_test
