// The tuplet sheet: the number it opens with, what OK hands the score editor for counts with and
// without a ratio (and that any count becomes the next default), the bracket choice, and Apply to
// All, which keeps the sheet open and outlives a Cancel.
#include "dialogs/tuplet_dialog.h"

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/commands/score_create_commands.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using TupletDialogTest = ScoreEditorDialogTest;

constexpr int kNoteItem = 3;  // the fixture score's first quarter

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
  // What OK hands the editor: count, ratio, bracket; whether the editor builds it.
  struct Case {
    std::string answer;
    int32_t number, ratio;
    uint8_t bracket;
    bool built;
  };
  const std::vector<Case> cases = {
      {"ok", 3, 0, 1, true},
      {"tuplet=3:2 ok", 3, 2, 1, true},
      {"tuplet=5 bracket=0 ok", 5, 0, 0, true},
      {"tuplet=200 ok", 200, 0, 1, false},  // the editor refuses it, not the sheet
      {"tuplet=1 ok", 1, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // The tuplet on the caret note is the editor's own for what the sheet hands on.
    const auto expected = MadeBy(kNoteItem, [&] { ApplyTupletDialog(c.number, c.ratio, c.bracket != 0); });
    Restart(kNoteItem);
    const auto before = Staves();
    Answer({c.answer});
    OpenTupletDialog();
    EXPECT_EQ(TupletNumber, c.number);
    EXPECT_EQ(TupletBracketFlag, c.bracket);
    EXPECT_EQ(Staves() != before, c.built);
    EXPECT_EQ(Staves(), expected);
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
  g_Hooks.setBracketTupletsSetting = [](bool bracket) {
    setting = bracket;
    ++settingCalls;
  };
  // A bracketed triplet in the first staff, an unbracketed one in the second.
  const std::string one = "clef:treble raw:86,30,00,83,0f e:12 e:14 e:16 q:18 | q:20 / //";
  const std::string two = "clef:bass raw:86,30,00,03,0f e:12 e:14 e:16 q:18 | q:20 / //";
  score_test::ScoreFixture().Staff(u"One", one).Staff(u"Two", two).Apply();
  Answer({"bracket=0 applyToAll", "cancel"});
  OpenTupletDialog();
  // Every bracket of the score goes; nothing else changes.
  const std::string unbracketed = "clef:treble raw:86,30,00,03,0f e:12 e:14 e:16 q:18 | q:20 / //";
  EXPECT_EQ(score_test::StreamBytes(1), score_test::StreamOf(unbracketed, g_ScoreStreamVersion));
  EXPECT_EQ(score_test::StreamBytes(2), score_test::StreamOf(two, g_ScoreStreamVersion));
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
