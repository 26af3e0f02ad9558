// The about box: its texts (version and build date, the rights notice, the MPEG Layer-3 notice)
// and its ending with response 1 however it is closed.
#include "dialogs/about_dialog.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/command_line.h"
#include "host/dialog_runs.h"
#include "host/ui.h"

namespace {

class AboutDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
};

TEST_F(AboutDialogTest, ShowsVersionRightsAndTheMp3Notice) {
  AboutDialogModel model;
  model.Load();
  const host::ui::DialogForm form = model.Form();
  EXPECT_TRUE(std::regex_match(
      form.Find("versionLabel")->value,
      std::regex("Version " + std::string(host::CommandLine_Version()) + " - [0-9]{4}-[0-9]{2}-[0-9]{2}")))
      << form.Find("versionLabel")->value;
  EXPECT_EQ(form.Find("copyrightLabel")->value,
            "Copyright \u00A9 2026 the Melograver developers. All rights reserved.");
  EXPECT_EQ(form.Find("thirdParties")->value, std::string("\n\n") + kAboutMp3Notice);
  EXPECT_NE(form.Find("thirdParties")->value.find("MPEG Layer-3"), std::string::npos);
  EXPECT_NE(form.Find("aboutImage")->value.find("Resources/MelograverAboutImage.png"), std::string::npos);
  EXPECT_TRUE(form.buttons.empty());
}

// Clicking the picture, the close box, or nobody answering: the run ends with 1; an answer with a
// button the box lacks does not fit and the box is closed.
TEST_F(AboutDialogTest, EveryWayOfClosingEndsWithOne) {
  struct Case {
    std::string answer;  // empty: none queued
    std::size_t refusals;
  };
  const std::vector<Case> cases = {{"", 0}, {"close", 0}, {"aboutImage=click close", 0}, {"ok", 1}};
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    if (!c.answer.empty()) {
      host::ui::DialogAnswer answer;
      ASSERT_TRUE(host::ui::ParseDialogAnswer(c.answer, &answer));
      host::ui::Headless_QueueDialogAnswer(answer);
    }
    OpenAboutDialog();
    const auto records = host::ui::Headless_Dialogs();
    ASSERT_EQ(records.size(), 1u) << c.answer;
    EXPECT_EQ(records[0].form.name, "AboutDialog");
    EXPECT_EQ(records[0].response, kDialogAccepted) << c.answer;
    EXPECT_EQ(host::ui::Headless_DialogRefusals(nullptr), c.refusals) << c.answer;
  }
}

}  // namespace
