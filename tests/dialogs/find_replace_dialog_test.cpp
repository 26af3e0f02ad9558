// The find and replace window on a staff of texts: its first showing and the settings it
// restores later, what each command finds or replaces with the window's settings of its press,
// Replace refused until a match is found, the search restarted on closing and reopening, and the
// style menus' codes.
#include "dialogs/find_replace_dialog.h"

#include "host/dialog_runs.h"
#include "platform/windows/dialog_windows.h"
#include "score/commands/score_find_replace.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using FindReplaceTest = ScoreEditorDialogTest;

// A staff with a staff text "Rit", a lyric "rit." and a staff text "crescendo" (items 2, 4, 6).
const char* const kTexts = "clef:treble q:12 text:Rit q:14 lyric:rit. q:16 text:cresc_poco |] / //";

void PutTexts() {
  score_test::ScoreFixture().Staff(u"One", kTexts).Staff(u"Two", kScoreStaff).Apply();
  score_test::LayOutPage();
}

// The descriptions of the first staff's texts.
std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  const std::vector<uint8_t> bytes = score_test::StreamBytes(1);
  ForEachScoreObject(bytes.data(), bytes.size(), g_ScoreStreamVersion, 0,
                     [&](size_t, const uint8_t* o, int n) {
                       if ((o[0] & 7) == 7) texts.push_back(DescribeScoreObject(o, n, g_ScoreStreamVersion));
                       return true;
                     });
  return texts;
}

host::ui::DialogForm ShownForm() { return host::ui::FindShownDialog("FindReplaceDialog")->form; }

TEST_F(FindReplaceTest, StyleMenusAndTheirCodes) {
  const std::vector<std::string> find = FindReplaceStyleItems(false);
  const std::vector<std::string> replace = FindReplaceStyleItems(true);
  ASSERT_EQ(find.size(), 18u);
  EXPECT_EQ(find[0], "Any Style");
  EXPECT_EQ(replace[0], "Keep Style");
  EXPECT_EQ(find[5], "Lyrics");
  EXPECT_EQ(find[12], "Title");
  const std::vector<int> codes = {-1, -1, 21, 22, 23, 1, 4, 0, 9, 10, 12, -1, 5, 25, 6, 7, 8, 17};
  for (int index = 0; index < 18; ++index) EXPECT_EQ(FindReplaceStyleCode(index), codes[index]) << index;
}

TEST_F(FindReplaceTest, EachCommandReadsTheWindowAtOnce) {
  PutTexts();
  g_FindItem = 4;  // a search under way is restarted by the showing
  OpenFindReplaceDialog();
  EXPECT_EQ(g_FindItem, -1);
  EXPECT_EQ(ShownForm().Find("findText")->value, "");
  EXPECT_EQ(ShownForm().Find("findStyle")->value, "0");
  // Each press searches with the window's settings of that moment: the match found (item, first
  // and end character; item -1 none) and the texts of the staff afterwards.
  struct Case {
    std::string answer;
    int item, start, end;
    std::vector<std::string> texts;
  };
  const std::string rit = "staff text offset 0,0 \"Rit\"";
  const std::string lyric = "lyric offset 0,0 \"rit.\"";
  const std::string tempo = "tempo offset 0,0 \"a tempo\"";
  const std::string cresc = "staff text offset 0,0 \"cresc poco\"";
  const std::vector<Case> cases = {
      {"findText=rit findNext", 2, 0, 3, {rit, lyric, cresc}},
      {"findText=rit. findStyle=Lyrics matchCase=1 findNext", 4, 0, 4, {rit, lyric, cresc}},
      // Only the lyric matches the case and the style: it becomes a tempo text.
      {"replaceText=\"a tempo\" replaceStyle=Tempo wholeWords=1 replaceAll", -1, 0, 0, {rit, tempo, cresc}},
      // The separator is no style: the lyrics stay chosen, and no lyric says "Rit".
      {"findText=Rit findStyle=1 findNext", -1, 0, 0, {rit, tempo, cresc}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Answer({c.answer});
    ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
    EXPECT_EQ(g_FindItem, c.item);
    if (c.item >= 0) {
      EXPECT_EQ(g_FindStart, c.start);
      EXPECT_EQ(g_FindEnd, c.end);
    }
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_TRUE(Dialog_IsShown("FindReplaceDialog"));
  }
}

TEST_F(FindReplaceTest, ReplaceWaitsForAMatchAndReopeningRestartsTheSearch) {
  PutTexts();
  const std::vector<std::string> texts = Texts();
  OpenFindReplaceDialog();
  Answer({"findText=cresc replaceText=dim. replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(Texts(), texts);  // no match selected yet
  // Find Next selects the match and enables Replace; Replace changes it and finds no more, which
  // disables Replace again.
  Answer({"findNext"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(g_FindItem, 6);
  Answer({"replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  const std::vector<std::string> replaced = Texts();
  EXPECT_EQ(replaced.back(), "staff text offset 0,0 \"dim. poco\"");
  EXPECT_EQ(g_FindItem, -1);

  // Closing restarts the search; the next window restores the texts, Replace refused again until
  // a match is found.
  Answer({"cancel"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_FALSE(Dialog_IsShown("FindReplaceDialog"));
  EXPECT_EQ(g_FindItem, -1);
  OpenFindReplaceDialog();
  EXPECT_EQ(ShownForm().Find("findText")->value, "cresc");
  EXPECT_EQ(ShownForm().Find("replaceText")->value, "dim.");
  Answer({"findText=poco replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(Texts(), replaced);
  Answer({"findNext"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(g_FindItem, 6);
  Answer({"replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(Texts().back(), "staff text offset 0,0 \"dim. dim.\"");
}

}  // namespace
