// The tuplet sheet: the number it opens with, what OK hands the score editor for counts with and
// without a ratio (and that any count becomes the next default), the bracket choice, and Apply to
// All, which keeps the sheet open and outlives a Cancel.
#include "dialogs/tuplet_dialog.h"

#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using TupletDialogTest = ScoreDialogTest;

TEST_F(TupletDialogTest, ReadsCountAndRatio) {
  struct Case {
    std::string text;
    int count, ratio;
  };
  const std::vector<Case> cases = {
      {"3:2", 3, 2},
      {"5", 5, 0},
      {"7:4", 7, 4},
      {"", 0, 0},
      {"x", 0, 0},
      {":3", 0, 3},
      {"12345:6", 12345, 6},      // the ratio lies within the 7 units
      {"1234567:8", 1234567, 0},  // the colon lies beyond them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int count = -1;
    int ratio = -1;
    TupletParse(c.text, &count, &ratio);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(ratio, c.ratio);
  }
}

TEST_F(TupletDialogTest, OkHandsTheTupletToTheEditorAndRemembersTheNumber) {
  struct Case {
    std::string answer;
    std::string call;
    int32_t number;
    uint8_t bracket;
  };
  const std::vector<Case> cases = {
      {"ok", "ApplyTupletDialog 3 0 1", 3, 1},
      {"tuplet=3:2 ok", "ApplyTupletDialog 3 2 1", 3, 1},
      {"tuplet=5 bracket=0 ok", "ApplyTupletDialog 5 0 0", 5, 0},
      {"tuplet=200 ok", "ApplyTupletDialog 200 0 1", 200, 1},  // the editor refuses it, not the sheet
      {"tuplet=1 ok", "ApplyTupletDialog 1 0 1", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    melo_test::ResetEngine();
    Answer({c.answer});
    OpenTupletDialog();
    EXPECT_EQ(Calls(), std::vector<std::string>{c.call});
    EXPECT_EQ(TupletNumber, c.number);
    EXPECT_EQ(TupletBracketFlag, c.bracket);
  }
  // The sheet opens with the number used last.
  Answer({"cancel"});
  OpenTupletDialog();
  EXPECT_EQ(Shown("tuplet"), "1");
}

TEST_F(TupletDialogTest, ApplyToAllSetsEveryBracketAndTheSettingEvenWhenCancelled) {
  static bool setting = true;
  static int settingCalls = 0;
  settingCalls = 0;
  g_EngineHooks.setBracketTupletsSetting = [](bool bracket) {
    setting = bracket;
    ++settingCalls;
  };
  Answer({"bracket=0 applyToAll", "cancel"});
  OpenTupletDialog();
  EXPECT_EQ(Calls(), std::vector<std::string>{"SetAllTupletBrackets 0"});
  EXPECT_EQ(TupletBracketFlag, 0);
  EXPECT_FALSE(setting);
  EXPECT_EQ(settingCalls, 1);
  EXPECT_EQ(Last().response, 0);
  // OK changes the flag only, not the saved setting.
  Answer({"bracket=1 ok"});
  OpenTupletDialog();
  EXPECT_EQ(TupletBracketFlag, 1);
  EXPECT_EQ(settingCalls, 1);
}

}  // namespace
