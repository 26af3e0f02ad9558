// The dialogs' common conventions: a model loads when its dialog opens, follows each change, and
// on OK takes every field, validates (a refusal keeps the dialog open and applies nothing) and
// applies; Cancel and the close box apply nothing.
#include "dialogs/dialog_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"

namespace {

using host::ui::DialogFieldKind;
using host::ui::DialogForm;

// The engine value the sample dialog edits.
int g_engineLevel = 5;

// Edits a level from 1 to 9; its label shows the level as it is being edited.
class LevelModel : public DialogModel {
 public:
  int level = 0;
  int applied = 0;
  int cancelled = 0;
  void Load() override { level = g_engineLevel; }
  DialogForm Form() const override {
    DialogForm form;
    form.name = "LevelDialog";
    form.title = "Level";
    form.fields = {
        host::ui::DialogField_Make("level", DialogFieldKind::Text, "Level", std::to_string(level)),
        host::ui::DialogField_Make("shown", DialogFieldKind::Label, "", "level " + std::to_string(level))};
    Dialog_AddOkCancel(form);
    return form;
  }
  void Take(const host::ui::DialogField& field) override {
    if (field.name == "level") level = std::atoi(field.value.c_str());
  }
  bool Validate() override { return level >= 1 && level <= 9; }
  void Apply() override {
    ++applied;
    g_engineLevel = level;
  }
  void Cancel() override { ++cancelled; }
};

class DialogModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    g_engineLevel = 5;
  }
};

void Queue(const std::string& line) {
  host::ui::DialogAnswer answer;
  ASSERT_TRUE(host::ui::ParseDialogAnswer(line, &answer));
  host::ui::Headless_QueueDialogAnswer(answer);
}

TEST_F(DialogModelTest, AcceptCancelAndRefusal) {
  struct Case {
    std::vector<std::string> answers;
    int response;
    int engineLevel;
    int applied;
    std::string lastShown;  // the label as the dialog ended
  };
  const std::vector<Case> cases = {
      {{}, kDialogAccepted, 5, 1, "level 5"},
      {{"level=7 ok"}, kDialogAccepted, 7, 1, "level 7"},
      {{"level=12 ok", "level=3 ok"}, kDialogAccepted, 3, 1, "level 3"},  // refused, then corrected
      {{"level=12 ok"}, kDialogCancelled, 5, 0, "level 12"},              // refused, nobody corrects
      {{"level=8 cancel"}, kDialogCancelled, 5, 0, "level 8"},
      {{"level=8 close"}, kDialogCancelled, 5, 0, "level 8"},
  };
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    g_engineLevel = 5;
    for (const std::string& line : c.answers) Queue(line);
    LevelModel model;
    EXPECT_EQ(Dialog_RunModel(model), c.response) << c.answers.size();
    EXPECT_EQ(g_engineLevel, c.engineLevel);
    EXPECT_EQ(model.applied, c.applied);
    const auto records = host::ui::Headless_Dialogs();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].form.Find("shown")->value, c.lastShown);
  }
}

}  // namespace
