// The reverb sheet: the choice it opens on for a level, the level OK stores for each preset and
// for a typed percentage (clamped), the use-reverb switch, and Cancel leaving both as they were.
#include "dialogs/reverb_dialog.h"

#include "export/reverb_settings.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using ReverbDialogTest = ScoreDialogTest;

TEST_F(ReverbDialogTest, OpensOnThePresetOfTheLevelOrOnOtherWithItsPercent) {
  struct Case {
    uint8_t level;
    std::string choice, percent;
    bool otherEnabled;
  };
  const std::vector<Case> cases = {
      {0, "0", "0", false},    {20, "1", "16", false}, {61, "3", "48", false},
      {102, "5", "80", false}, {60, "6", "47", true},  {127, "6", "100", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    g_TLReverbLevel = c.level;
    Answer({"cancel"});
    OpenReverbDialog();
    EXPECT_EQ(Shown("level"), c.choice);
    EXPECT_EQ(Shown("otherValue"), c.percent);
    EXPECT_EQ(Last().form.Find("otherValue")->enabled, c.otherEnabled);
    EXPECT_EQ(g_TLReverbLevel, c.level);  // cancelled: unchanged
  }
}

TEST_F(ReverbDialogTest, OkStoresThePresetLevelOrTheTypedPercentClamped) {
  struct Case {
    std::string answer;
    uint8_t level;
    std::string percentText;
  };
  const std::vector<Case> cases = {
      {"level=Dead ok", 0, ""},
      {"level=2 ok", 41, ""},
      {"level=3 ok", 61, ""},
      {"level=4 ok", 81, ""},
      {"level=Cathedral ok", 102, ""},
      {"level=6 otherValue=100 ok", 127, "100"},
      {"level=6 otherValue=150 ok", 127, "100"},
      {"level=6 otherValue=16 ok", 20, "16"},
      {"level=6 otherValue=-5 ok", 0, "0"},
      {"level=6 otherValue=abc ok", 0, "0"},
      {"level=6 otherValue=12345678 ok", 127, "100"},  // cut to 7 units: 1234567, clamped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    melo_test::ResetEngine();
    g_TLReverbLevel = 60;
    Answer({c.answer});
    OpenReverbDialog();
    EXPECT_EQ(g_TLReverbLevel, c.level);
    if (!c.percentText.empty()) {
      EXPECT_EQ(ReverbPercentText, c.percentText);
    }
  }
  // A typed 16 % is the small room's level: the next opening shows that preset.
  g_TLReverbLevel = 60;
  Answer({"level=6 otherValue=16 ok", "cancel"});
  OpenReverbDialog();
  OpenReverbDialog();
  EXPECT_EQ(Shown("level"), "1");
}

TEST_F(ReverbDialogTest, TheSwitchIsStoredOnOkOnly) {
  g_TLReverbOn = 1;
  Answer({"useReverb=0 level=3 cancel"});
  OpenReverbDialog();
  EXPECT_EQ(g_TLReverbOn, 1);
  Answer({"useReverb=0 ok"});
  OpenReverbDialog();
  EXPECT_EQ(g_TLReverbOn, 0);
  Answer({"useReverb=1 ok"});
  OpenReverbDialog();
  EXPECT_EQ(g_TLReverbOn, 1);
}

}  // namespace
