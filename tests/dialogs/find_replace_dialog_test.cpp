// The find and replace window: its first showing and the settings it restores later, the
// settings each command hands the score editor (read at every press), Replace refused until the
// editor has found a match, the search restarted on closing and reopening, and the style menus'
// codes.
#include "dialogs/find_replace_dialog.h"

#include "host/dialog_runs.h"
#include "platform/dialog_windows.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using FindReplaceTest = ScoreDialogTest;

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
  OpenFindReplaceDialog();
  EXPECT_EQ(Calls(), std::vector<std::string>{"ResetScoreSearchState"});
  EXPECT_EQ(ShownForm().Find("findText")->value, "");
  EXPECT_EQ(ShownForm().Find("findStyle")->value, "0");
  struct Case {
    std::string answer;
    std::string call;
  };
  const std::vector<Case> cases = {
      {"findText=rit findNext", "FindReplaceCommand 1 0 \"rit\" 0 \"\" 0 0"},
      {"findText=rit. findStyle=Lyrics matchCase=1 findNext", "FindReplaceCommand 1 5 \"rit.\" 0 \"\" 1 0"},
      {"replaceText=\"a tempo\" replaceStyle=Tempo wholeWords=1 replaceAll",
       "FindReplaceCommand 10 5 \"rit.\" 4 \"a tempo\" 1 1"},
      {"findStyle=1 findNext", "FindReplaceCommand 1 5 \"rit.\" 4 \"a tempo\" 1 1"},  // a separator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    TLStandInLogClear();
    Answer({c.answer});
    ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
    EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    EXPECT_TRUE(Dialog_IsShown("FindReplaceDialog"));
  }
}

TEST_F(FindReplaceTest, ReplaceWaitsForAMatchAndReopeningRestartsTheSearch) {
  OpenFindReplaceDialog();
  TLStandInLogClear();
  Answer({"findText=cresc replaceText=dim. replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_TRUE(Calls().empty());  // no match selected yet
  EnableReplaceButton(true);
  Answer({"replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_EQ(Calls(), std::vector<std::string>{"FindReplaceCommand 9 0 \"cresc\" 0 \"dim.\" 0 0"});

  // Closing restarts the search; the next window restores the texts, Replace refused again.
  TLStandInLogClear();
  Answer({"cancel"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_FALSE(Dialog_IsShown("FindReplaceDialog"));
  // The Close button restarts the search, and so does the window's closing.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"ResetScoreSearchState", "ResetScoreSearchState"}));
  OpenFindReplaceDialog();
  EXPECT_EQ(ShownForm().Find("findText")->value, "cresc");
  EXPECT_EQ(ShownForm().Find("replaceText")->value, "dim.");
  TLStandInLogClear();
  Answer({"replace"});
  ASSERT_TRUE(host::ui::Headless_AnswerShownDialog("FindReplaceDialog"));
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
