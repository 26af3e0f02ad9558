// The host's dialogs as forms: the scripted user's answer lines, the values a field takes, and the
// headless run of a dialog (answers played in order, a refused OK taking the next answer, the
// default button when nobody answers) and of a non-modal one.
#include "host/dialog_forms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/dialog_runs.h"
#include "host/ui.h"

namespace {

using host::ui::DialogAnswer;
using host::ui::DialogField;
using host::ui::DialogFieldKind;
using host::ui::DialogForm;

DialogField Field(const std::string& name, DialogFieldKind kind, const std::string& label,
                  const std::string& value, std::vector<std::string> rows = {}, bool enabled = true) {
  DialogField field = host::ui::DialogField_Make(name, kind, label, value, std::move(rows));
  field.enabled = enabled;
  return field;
}

// A dialog with a number field that OK refuses below 10, a check box, a list and a disabled text.
DialogForm SampleForm() {
  DialogForm form;
  form.name = "SampleDialog";
  form.title = "Sample";
  form.fields = {
      Field("count", DialogFieldKind::Text, "Count", "12"),
      Field("loud", DialogFieldKind::Check, "Loud", "0"),
      Field("preset", DialogFieldKind::List, "", "0", {"One", "Two", "Three"}),
      Field("locked", DialogFieldKind::Text, "Locked", "x", {}, false),
      Field("note", DialogFieldKind::Label, "", "text"),
      Field("grid", DialogFieldKind::Drawing, "", ""),
  };
  form.fields.back().widthPx = 30;
  form.fields.back().heightPx = 20;
  form.buttons = {{"cancel", "Cancel", 0, false}, {"ok", "OK", 1, true}};
  return form;
}

// Logs what it is told; OK is refused while "count" is below 10.
class SampleController : public host::ui::DialogController {
 public:
  std::vector<std::string> log;
  void FieldChanged(DialogForm& form, const std::string& name) override {
    log.push_back(name + "=" + form.Find(name)->value);
  }
  bool ButtonPressed(DialogForm& form, const std::string& button) override {
    log.push_back("press " + button);
    return button != "ok" || std::stoi(form.Find("count")->value) >= 10;
  }
  void Closing(DialogForm&) override { log.push_back("closing"); }
};

class DialogFormsTest : public ::testing::Test {
 protected:
  void SetUp() override { host::ui::UI_ResetForTests(); }
  void TearDown() override { host::ui::UI_ResetForTests(); }
};

DialogAnswer Answer(const std::string& line) {
  DialogAnswer answer;
  EXPECT_TRUE(host::ui::ParseDialogAnswer(line, &answer)) << line;
  return answer;
}

TEST_F(DialogFormsTest, AnswerLines) {
  struct Case {
    std::string line;
    bool parsed;
    std::vector<std::pair<std::string, std::string>> values;
    std::string button;
  };
  const std::vector<Case> cases = {
      {"ok", true, {}, "ok"},
      {"preset=2 mono=off ok", true, {{"preset", "2"}, {"mono", "off"}}, "ok"},
      {"  name=\"French horn\"   cancel", true, {{"name", "French horn"}}, "cancel"},
      {"fromM= close", true, {{"fromM", ""}}, "close"},
      {"", false, {}, ""},
      {"preset=2", false, {}, ""},        // no button
      {"preset 2 ok", false, {}, ""},     // a word without "=" before the button
      {"=2 ok", false, {}, ""},           // no field name
      {"name=\"open ok", false, {}, ""},  // an unclosed quote
  };
  for (const Case& c : cases) {
    DialogAnswer answer;
    ASSERT_EQ(host::ui::ParseDialogAnswer(c.line, &answer), c.parsed) << c.line;
    if (!c.parsed) continue;
    EXPECT_EQ(answer.values, c.values) << c.line;
    EXPECT_EQ(answer.button, c.button) << c.line;
  }
}

TEST_F(DialogFormsTest, FieldValuesFromText) {
  const DialogForm form = SampleForm();
  struct Case {
    std::string field;
    std::string text;
    bool fits;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"loud", "on", true, "1"},
      {"loud", "No", true, "0"},
      {"loud", "maybe", false, ""},
      {"preset", "2", true, "2"},
      {"preset", "Two", true, "1"},
      {"preset", "3", false, ""},
      {"preset", "-1", false, ""},
      {"preset", "two", false, ""},
      {"count", "", true, ""},
      {"count", "abc", true, "abc"},
      {"locked", "y", false, ""},
      {"note", "y", false, ""},
      // A view takes a click's point inside it.
      {"grid", "0,0", true, "0,0"},
      {"grid", "29,19", true, "29,19"},
      {"grid", "30,5", false, ""},
      {"grid", "5,20", false, ""},
      {"grid", "5,-1", false, ""},
      {"grid", "5", false, ""},
      {"grid", "a,b", false, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    std::string why;
    EXPECT_EQ(host::ui::DialogField_ValueFromText(*form.Find(c.field), c.text, &value, &why), c.fits)
        << c.field << " " << c.text;
    if (c.fits) {
      EXPECT_EQ(value, c.value) << c.field << " " << c.text;
    } else {
      EXPECT_FALSE(why.empty());
    }
  }
}

TEST_F(DialogFormsTest, HeadlessRunPlaysTheAnswersInOrder) {
  // A refused OK keeps the dialog open for the next answer.
  host::ui::Headless_QueueDialogAnswer(Answer("count=3 loud=on ok"));
  host::ui::Headless_QueueDialogAnswer(Answer("count=11 preset=Three ok"));
  host::ui::Headless_QueueDialogAnswer(Answer("cancel"));  // left for the next dialog
  DialogForm form = SampleForm();
  SampleController controller;
  EXPECT_EQ(host::ui::RunModalDialog(form, controller), 1);
  EXPECT_EQ(controller.log,
            (std::vector<std::string>{"count=3", "loud=1", "press ok", "count=11", "preset=2", "press ok"}));
  EXPECT_EQ(host::ui::Headless_QueuedDialogAnswers(), 1u);
  const auto records = host::ui::Headless_Dialogs();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].answered);
  EXPECT_EQ(records[0].response, 1);
  EXPECT_EQ(
      host::ui::DialogForm_Dump(records[0].form),
      "dialog SampleDialog: Sample\ncount: 11\nloud: 1\npreset: Three\nlocked: x (disabled)\nnote: text\n");
}

TEST_F(DialogFormsTest, HeadlessRunEnds) {
  struct Case {
    std::vector<std::string> answers;
    std::string count;  // the count field's start
    int response;
    std::string lastLog;
    bool refused;  // the scripted answer did not fit
  };
  const std::vector<Case> cases = {
      {{}, "12", 1, "press ok", false},             // nobody answers: the default button
      {{}, "5", 0, "closing", false},               // ... refused: closed
      {{"count=4 ok"}, "12", 0, "closing", false},  // the answers ran out on a refused OK
      {{"cancel"}, "12", 0, "press cancel", false},
      {{"close"}, "12", 0, "closing", false},
      {{"volume=3 ok"}, "12", 0, "closing", true},    // no such field
      {{"locked=y ok"}, "12", 0, "closing", true},    // a disabled field
      {{"loud=on apply"}, "12", 0, "closing", true},  // no such button
  };
  for (const Case& c : cases) {
    host::ui::UI_ResetForTests();
    for (const std::string& line : c.answers) host::ui::Headless_QueueDialogAnswer(Answer(line));
    DialogForm form = SampleForm();
    form.Find("count")->value = c.count;
    SampleController controller;
    EXPECT_EQ(host::ui::RunModalDialog(form, controller), c.response) << c.answers.size();
    ASSERT_FALSE(controller.log.empty());
    EXPECT_EQ(controller.log.back(), c.lastLog);
    EXPECT_EQ(host::ui::Headless_DialogRefusals(nullptr), c.refused ? 1u : 0u);
  }
}

TEST_F(DialogFormsTest, NonModalDialogTakesItsAnswerWhenShownAndStaysOne) {
  auto controller = std::make_shared<SampleController>();
  host::ui::ShowNonModalDialog(SampleForm(), controller);
  ASSERT_NE(host::ui::FindShownDialog("SampleDialog"), nullptr);
  host::ui::FindShownDialog("SampleDialog")->form.Find("count")->value = "20";
  // Shown again: the same form and controller, which now take the queued answer.
  host::ui::Headless_QueueDialogAnswer(Answer("loud=yes cancel"));
  host::ui::ShowNonModalDialog(SampleForm(), std::make_shared<SampleController>());
  EXPECT_EQ(controller->log, (std::vector<std::string>{"loud=1", "press cancel", "closing"}));
  EXPECT_EQ(host::ui::FindShownDialog("SampleDialog"), nullptr);
  const auto records = host::ui::Headless_Dialogs();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].form.Find("count")->value, "20");
}

}  // namespace
