// The rip options dialog: the row it opens on, the preset a row applies (with its description
// and estimate), the full-speed box, the range and its refusal, and what Cancel keeps; and the
// engine's asking, refusing a nested request.
#include "dialogs/rip_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_globals.h"
#include "audio/audio_globals.h"
#include "common/test_support.h"
#include "host/dialog_runs.h"
#include "host/ui.h"
#include "platform/messages/message_tables.h"
#include "platform/text/text.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"

namespace {

class RipOptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override {
    g_TLReduceThreads = false;
    g_TLParallelRipping = false;
    melo_test::ResetEngine();
  }
};

void Queue(const std::string& line) {
  host::ui::DialogAnswer answer;
  ASSERT_TRUE(host::ui::ParseDialogAnswer(line, &answer)) << line;
  host::ui::Headless_QueueDialogAnswer(answer);
}

std::string KeyText(const char* key) {
  char16_t text[700];
  Msg_LookupKey(key, text, 700);
  return Str_Utf16ToUtf8(text);
}

std::vector<std::u16string> AlertMessages() {
  std::vector<std::u16string> messages;
  for (const auto& record : host::ui::Headless_Alerts()) messages.push_back(record.alert.message);
  return messages;
}

// The stored choice selects its row; the hidden entry selects the row before it and becomes that
// entry. Opening applies the row's preset to the analysis at once.
TEST_F(RipOptionsDialogTest, OpensOnTheStoredChoice) {
  struct Case {
    uint8_t stored;
    int row;
    int entry;
    uint16_t analysisValue;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 1}, {1, 1, 1, 0xFF00}, {3, 3, 3, 0xFF02}, {4, 3, 3, 0xFF02}, {5, 4, 5, 12}, {6, 5, 6, 0xFE00},
  };
  for (const Case& c : cases) {
    RipMaxNotesChoice = c.stored;
    g_TLMaxNotesCap = 3;
    RipOptionsDialogModel model;
    model.Load();
    EXPECT_EQ(model.row, c.row) << int{c.stored};
    EXPECT_EQ(RipMaxNotesChoice, c.entry) << int{c.stored};
    EXPECT_EQ(g_TLMaxNotesMode.load(), c.analysisValue) << int{c.stored};
    EXPECT_EQ(g_TLMaxNotesCap, 12);
  }
}

TEST_F(RipOptionsDialogTest, TheFormShowsThePresetsTheEstimateAndTheBoxes) {
  struct Case {
    bool mono;
    bool reduceThreads;
    bool parallel;
  };
  for (const Case c : {Case{true, true, false}, Case{false, false, true}}) {
    RipDownmixToMono = c.mono ? 1 : 0;
    g_TLReduceThreads = c.reduceThreads;
    g_TLParallelRipping = c.parallel;
    RipMaxNotesChoice = 5;
    RipOptionsDialogModel model;
    model.Load();
    const host::ui::DialogForm form = model.Form();
    const host::ui::DialogField& presets = *form.Find("preset");
    ASSERT_EQ(presets.rows.size(), 6u);
    EXPECT_EQ(presets.rows[0], KeyText("MGS_Zuriva_MaxNotes_1"));
    EXPECT_EQ(presets.rows[4], KeyText("MGS_Zuriva_MaxNotes_3"));  // the hidden entry is left out
    EXPECT_EQ(presets.value, "4");
    const std::string estimate = std::to_string(TLEstimateRipSeconds(12, c.mono ? 1 : 2)) + " secs";
    EXPECT_EQ(form.Find("description")->value, KeyText("MGS_TL_Zuriva_MaxNotes_Desc_3") + estimate);
    // The mono box shows the setting, hidden; full speed is the inverse of reducing the threads,
    // and cannot be changed while the jobs rip in parallel.
    EXPECT_EQ(form.Find("mono")->value, c.mono ? "1" : "0");
    EXPECT_FALSE(form.Find("mono")->shown);
    EXPECT_EQ(form.Find("fullSpeed")->value, c.reduceThreads ? "0" : "1");
    EXPECT_EQ(form.Find("fullSpeed")->enabled, !c.parallel);
    EXPECT_EQ(form.Find("fromM")->value, "");
    EXPECT_EQ(form.Find("timeDescription")->value, "(Leave blank for full track)");
  }
}

// The range fields on OK: minutes x 60 + seconds, an empty pair -1; a range shorter than a
// second is refused with its message and the dialog stays open; both ends are stored either way.
TEST_F(RipOptionsDialogTest, TheRange) {
  struct Case {
    std::string fields;
    bool accepted;
    float start;
    float end;
  };
  const std::vector<Case> cases = {
      {"", true, -1, -1},
      {"fromM=1 fromS=30 toM=1 toS=30", false, 90, 90},
      {"fromM=1 fromS=30 toM=1 toS=31", true, 90, 91},
      {"toS=0", true, -1, 0},
      {"fromM=2", true, 120, -1},                // a start without an end
      {"fromS=75 toM=1 toS=80", true, 75, 140},  // seconds above 59 are taken as they are
      {"fromS=-5 toS=x", true, -5, 0},           // text that is no number reads 0
      {"fromS=10 toS=10", false, 10, 10},
      {"fromS=\" 7s\" toS=9", true, 7, 9},  // blanks before the number, letters after it
  };
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    Queue(c.fields + " ok");
    EXPECT_EQ(OpenRipOptionsDialog(), c.accepted) << c.fields;  // a refusal with no answer left: closed
    EXPECT_EQ(TLRipRangeStart, c.start) << c.fields;
    EXPECT_EQ(TLRipRangeEnd, c.end) << c.fields;
    EXPECT_EQ(AlertMessages(),
              c.accepted ? std::vector<std::u16string>{} : std::vector<std::u16string>{kRipRangeTooShort})
        << c.fields;
  }
}

// A refused range is corrected in the same dialog.
TEST_F(RipOptionsDialogTest, ARefusedRangeIsCorrected) {
  Queue("fromS=30 toS=10 ok");
  Queue("toS=40 ok");
  EXPECT_TRUE(OpenRipOptionsDialog());
  EXPECT_EQ(TLRipRangeStart, 30);
  EXPECT_EQ(TLRipRangeEnd, 40);
  EXPECT_EQ(host::ui::Headless_Dialogs().size(), 1u);
}

// The preset and the full-speed box reach the engine as they change and stay when the dialog is
// cancelled; the range fields are read only by OK.
TEST_F(RipOptionsDialogTest, CancelKeepsThePresetAndFullSpeedButNotTheRange) {
  struct Case {
    std::string answer;
    bool accepted;
    uint8_t choice;
    bool reduceThreads;
    float end;
  };
  const std::vector<Case> cases = {
      {"preset=4 fullSpeed=on toS=20 ok", true, 5, false, 20},
      {"preset=4 fullSpeed=on toS=20 cancel", false, 5, false, -1},
      {"preset=Three cancel", false, 0, true, -1},  // not a row: nothing changes
      {"fullSpeed=off close", false, 0, true, -1},
  };
  for (const Case& c : cases) {
    melo_test::ResetEngine();
    g_TLReduceThreads = true;
    Queue(c.answer);
    EXPECT_EQ(OpenRipOptionsDialog(), c.accepted) << c.answer;
    EXPECT_EQ(RipMaxNotesChoice, c.choice) << c.answer;
    EXPECT_EQ(g_TLReduceThreads, c.reduceThreads) << c.answer;
    EXPECT_EQ(TLRipRangeEnd, c.end) << c.answer;
  }
}

// While jobs rip in parallel the full-speed box cannot be ticked: the answer does not fit.
TEST_F(RipOptionsDialogTest, FullSpeedIsFixedWhileRippingInParallel) {
  g_TLParallelRipping = true;
  g_TLReduceThreads = true;
  Queue("fullSpeed=on ok");
  EXPECT_FALSE(OpenRipOptionsDialog());
  EXPECT_TRUE(g_TLReduceThreads);
  EXPECT_EQ(host::ui::Headless_DialogRefusals(nullptr), 1u);
}

// A request for the options while the dialog is open is refused at once.
TEST_F(RipOptionsDialogTest, ANestedRequestIsRefused) {
  // The outer dialog's OK runs through a backend that asks again from inside the run.
  class AskingAgain : public host::ui::Backend {
   public:
    int RunAlert(const host::ui::Alert&) override { return 0; }
    int RunDialog(host::ui::DialogForm& form, host::ui::DialogController& controller) override {
      nestedResult = OpenRipOptionsDialog();
      return host::ui::Headless_RunDialog(form, controller);
    }
    bool nestedResult = true;
  };
  auto backend = std::make_unique<AskingAgain>();
  AskingAgain* asking = backend.get();
  host::ui::SetBackend(std::move(backend));
  EXPECT_TRUE(OpenRipOptionsDialog());
  EXPECT_FALSE(asking->nestedResult);
  host::ui::SetBackend(nullptr);
}

}  // namespace
