// Message lookup order and fallback, the .strings reader, message boxes and the reports.
#include "platform/messages/messages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "common/test_support.h"
#include "host/main_loop.h"
#include "host/ui.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/text/text.h"

namespace {

namespace fs = std::filesystem;
using host::ui::AlertKind;
using host::ui::AlertRecord;

std::u16string Units(const TCHAR* text) { return std::u16string(text, Str_Length(text)); }

// Runs each test against two small tables of its own. "BOTH" is in both with different texts,
// which shows the table that is asked first; "ONLY_COMMON" needs the second one. The engine is
// reset before and after, because the resources folder and the alerts are shared state.
class Messages : public testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    folder_ = melo_test::TestHome() / "tables";
    fs::create_directories(folder_);
    Write("FarrowdunCommon.strings",
          "/* shared */\n"
          "\"BOTH\" = \"from FarrowdunCommon\";\n"
          "\"SELF\" = \"SELF\";\n");
    Write("Common.strings",
          "\"BOTH\" = \"from Common\";\n"
          "\"ONLY_COMMON\" = \"only in Common\";\n"
          "\"SELF\" = \"self from Common\";\n"
          "\"MGS_TLmessage\" = \"Message title\";\n"
          "\"MGS_TLerror\" = \"Error title\";\n"
          "\"ER_TLfmt\" = \"Could not open %s (%d%%)\";\n"
          "\"MGS_TLplain\" = \"Done: 100%%\";\n");
    // Set once both tables are written, so it does not matter whether they are read now or at the
    // first lookup.
    Msg_SetResourcesFolder(folder_);
  }
  void TearDown() override { melo_test::ResetEngine(); }
  void Write(const char* name, const std::string& text) {
    std::ofstream file(folder_ / name, std::ios::binary);
    file << text;
  }
  // `count` is the room in units including the terminating zero, and must not exceed the 512 of
  // `out`.
  static std::u16string Lookup(const char* key, int count = 512) {
    TCHAR out[512];
    Msg_Lookup(g_MsgDefaultFile, key, out, count);
    return Units(out);
  }
  // A function that returns a value cannot use ASSERT, so a missing alert is recorded as a failure
  // and an empty record is returned instead of reading the front of an empty list.
  static AlertRecord OnlyAlert() {
    const auto alerts = host::ui::Headless_Alerts();
    EXPECT_EQ(alerts.size(), 1u);
    return alerts.empty() ? AlertRecord() : alerts.front();
  }

  fs::path folder_;
};

TEST_F(Messages, LookupOrderAndFallback) {
  EXPECT_EQ(Lookup("BOTH"), u"from FarrowdunCommon");
  EXPECT_EQ(Lookup("ONLY_COMMON"), u"only in Common");
  // FarrowdunCommon answering with the key itself counts as not holding it.
  EXPECT_EQ(Lookup("SELF"), u"self from Common");
  EXPECT_EQ(Lookup("ER_nowhere"), u"ER_nowhere");
  // The key used as fallback is cut like any text: room for 8 units gives 7 and the terminating
  // zero.
  EXPECT_EQ(Lookup("ER_nowhere", 8), u"ER_nowh");
  // Room for one unit holds just the terminating zero.
  EXPECT_EQ(Lookup("BOTH", 1), u"");
  // Filled with marks, so units that the call left alone would show up in the comparison.
  TCHAR out[4] = {u'#', u'#', u'#', 0};
  EXPECT_TRUE(Msg_LookupKey("ONLY_COMMON", out, 4));
  EXPECT_EQ(Units(out), u"onl");
}

TEST_F(Messages, MissingTablesGiveTheKey) {
  Msg_SetResourcesFolder(folder_ / "absent");
  EXPECT_EQ(Lookup("BOTH"), u"BOTH");
}

TEST_F(Messages, DefaultFolderIsResourcesNextToTheExecutable) {
  // Drops the folder that the fixture set, so the default one is worked out.
  Msg_ResetForTests();
  const fs::path folder = Msg_ResourcesFolder();
  EXPECT_EQ(folder.filename(), "Resources");
  EXPECT_TRUE(fs::exists(folder / "Common.strings"));
  // An answer other than the key proves that a real table was read, since a failed lookup gives
  // the key back.
  EXPECT_NE(Lookup("MGS_TLerror"), u"MGS_TLerror");
}

TEST_F(Messages, ReportFormatsTheTextAndShowsAnInformationalBox) {
  // The arguments fill %s and %d in order, and the doubled percent sign comes out as one.
  Msg_Report(0, "ER_TLfmt", u"/tmp/a.wav", 40);
  const AlertRecord record = OnlyAlert();
  EXPECT_EQ(record.alert.message, u"Could not open /tmp/a.wav (40%)");
  EXPECT_EQ(record.alert.title, u"Message title");
  EXPECT_EQ(record.alert.kind, AlertKind::Informational);
  EXPECT_EQ(record.alert.buttons, std::vector<std::u16string>{u"OK"});
}

// A path longer than the report's 512-unit buffer is cut, never written past it.
TEST_F(Messages, ReportWithAnOverlongPathIsCut) {
  // The path alone has 1 + 2000 + 9 = 2010 units. The message keeps 511, leaving one for the
  // terminating zero, and its first 16 units are the 15 of "Could not open " and the slash.
  const std::u16string longPath = u"/" + std::u16string(2000, u'd') + u"/file.wav";
  Msg_Report(0, "ER_TLfmt", longPath.c_str(), 1);
  const AlertRecord record = OnlyAlert();
  EXPECT_EQ(record.alert.message.size(), 511u);
  EXPECT_EQ(record.alert.message.substr(0, 16), u"Could not open /");
}

TEST_F(Messages, ReportsOffTheMainTaskShowNothing) {
  // Starts at a value that differs from the expected 2, so an answer that was not stored is
  // noticed.
  std::atomic<int> answer{0};
  std::thread worker([&answer]() {
    Msg_Report(0, "ER_TLfmt", u"x", 1);
    Msg_ReportText(0, u"ready text");
    ReportError(0, u"error text", 0);
    answer = Msg_ReportError(u"Question?", 0);
  });
  // Joined without pumping the main loop: these calls must return by themselves, and one that
  // waited for the main task would hang here.
  worker.join();
  EXPECT_EQ(answer.load(), 2);
  EXPECT_TRUE(host::ui::Headless_Alerts().empty());
}

TEST_F(Messages, ReportTextAndReportError) {
  Msg_ReportText(0, u"Ready text");
  ReportError(0, u"Something failed", 0);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].alert.message, u"Ready text");
  EXPECT_EQ(alerts[0].alert.title, u"Message title");
  EXPECT_EQ(alerts[1].alert.message, u"Something failed");
  EXPECT_EQ(alerts[1].alert.title, u"Error title");
  EXPECT_EQ(alerts[1].alert.kind, AlertKind::Critical);
}

TEST_F(Messages, QuestionAnswersOneOnlyForYes) {
  // Also covers the split at the blank line: the indent and the final line break must be gone from
  // the informative text.
  const TCHAR question[] = u"Save the recording?\n\n  It will be lost otherwise.\n";
  // One answer is queued for each question, by title and then by index; the box's Yes becomes 1
  // and its No becomes 2.
  host::ui::Headless_QueueAnswerByTitle(u"Yes");
  EXPECT_EQ(Msg_ReportError(question, 0), 1);
  host::ui::Headless_QueueAnswer(1);  // No
  EXPECT_EQ(Msg_ReportError(question, 0), 2);
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].alert.message, u"Save the recording?");
  EXPECT_EQ(alerts[0].alert.informativeText, u"It will be lost otherwise.");
  EXPECT_EQ(alerts[0].alert.title, u"Error title");
  EXPECT_EQ(alerts[0].alert.kind, AlertKind::Informational);
  EXPECT_EQ(alerts[0].alert.buttons, (std::vector<std::u16string>{u"Yes", u"No"}));
}

TEST_F(Messages, ReportOnMainThreadFromAWorkerWaitsForTheMainTask) {
  std::atomic<bool> done{false};
  std::thread worker([&done]() {
    Msg_ReportOnMainThread(0, "MGS_TLplain", false);
    done = true;
  });
  // The loop is pumped before the join, because the worker waits for the main task to show the
  // box. Joining first would leave both threads waiting.
  EXPECT_TRUE(host::MainLoop_PumpUntil([&done]() { return done.load(); }, 10000));
  worker.join();
  EXPECT_EQ(OnlyAlert().alert.message, u"Done: 100%");
}

TEST_F(Messages, ReportOnMainThreadWithFlagIsAPlainReport) {
  // Compared with a plain report of the same key, so the two calls must agree in message and
  // title.
  Msg_ReportOnMainThread(0, "MGS_TLplain", true);
  Msg_Report(0, "MGS_TLplain");
  const auto alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].alert.message, alerts[1].alert.message);
  EXPECT_EQ(alerts[0].alert.title, alerts[1].alert.title);
}

// Buttons, alert kind and result of every style, answered by each button in turn.
TEST_F(Messages, MessageBoxStylesAndResults) {
  struct Case {
    int style;
    std::vector<std::u16string> buttons;
    std::vector<int> results;  // by button index
    AlertKind kind;
  };
  // The low part of a style picks the buttons and the higher bits the kind. 3 | 16 gives Yes, No,
  // Cancel and Critical; 36 is 32 + 4, so Yes, No and Informational. Styles 2 and 5 come down to a
  // single OK. The results belong to the button, not to its place: OK is 1, Cancel 2, Yes 6 and No
  // 7.
  const Case cases[] = {
      {0, {u"OK"}, {1}, AlertKind::Informational},
      {16, {u"OK"}, {1}, AlertKind::Critical},
      {64, {u"OK"}, {1}, AlertKind::Informational},
      {0x10 | 0x40, {u"OK"}, {1}, AlertKind::Informational},  // 0x60 bits win over 0x10
      {0x10 | 0x20, {u"OK"}, {1}, AlertKind::Informational},
      {1, {u"OK", u"Cancel"}, {1, 2}, AlertKind::Informational},
      {3 | 16, {u"Yes", u"No", u"Cancel"}, {6, 7, 2}, AlertKind::Critical},
      {36, {u"Yes", u"No"}, {6, 7}, AlertKind::Informational},
      {2, {u"OK"}, {1}, AlertKind::Informational},
      {5, {u"OK"}, {1}, AlertKind::Informational},
  };
  for (const Case& c : cases) {
    for (std::size_t button = 0; button < c.buttons.size(); ++button) {
      // Each button gets a fresh start, as OnlyAlert expects exactly one box.
      host::ui::UI_ResetForTests();
      host::ui::Headless_QueueAnswer(static_cast<int>(button));
      EXPECT_EQ(ShowMessageBox(u"text", u"title", c.style), c.results[button]) << c.style;
      const AlertRecord record = OnlyAlert();
      EXPECT_EQ(record.alert.buttons, c.buttons) << c.style;
      EXPECT_EQ(record.alert.kind, c.kind) << c.style;
    }
  }
  // With no answer queued, the default (first) button.
  host::ui::UI_ResetForTests();
  // Yes comes first in styles 3 and 4, hence 6 both times. A null title is accepted, and a null
  // text is shown as an empty message.
  EXPECT_EQ(ShowMessageBox(u"text", nullptr, 3), 6);
  EXPECT_EQ(ShowMessageBox(nullptr, nullptr, 4), 6);
  EXPECT_EQ(host::ui::Headless_Alerts().back().alert.message, u"");
}

// A blank line splits the text: the message before it, the informative text after it, trimmed.
TEST_F(Messages, MessageBoxTextSplitsAtTheFirstBlankLine) {
  struct Case {
    const TCHAR* text;
    std::u16string message;
    std::u16string informative;
  };
  // A single line break does not split. A text that opens with the blank line has an empty
  // message, and one with nothing but white space after it has an empty informative text.
  const Case cases[] = {
      {u"First line\n\n   second line  \n", u"First line", u"second line"},
      {u"One line\nand another", u"One line\nand another", u""},
      {u"Head\n\nmiddle\n\n tail \n", u"Head", u"middle\n\n tail"},  // only the first blank line
      {u"\n\nall informative", u"", u"all informative"},
      {u"Trailing\n\n \t\n", u"Trailing", u""},
  };
  for (const Case& c : cases) {
    host::ui::UI_ResetForTests();
    ShowMessageBox(c.text, u"t", kMBOk);
    const AlertRecord record = OnlyAlert();
    EXPECT_EQ(record.alert.message, c.message) << Str_Utf16ToUtf8(c.text);
    EXPECT_EQ(record.alert.informativeText, c.informative) << Str_Utf16ToUtf8(c.text);
  }
}

// Closing a box without a button never answers Yes or OK where there was another choice.
TEST_F(Messages, AMessageBoxClosedWithoutAButtonAnswersItsLastButton) {
  // Where OK is the only button it is also the last, so closing gives OK for kMBOk and for style
  // 2, which shows a single OK.
  const std::pair<int, int> cases[] = {
      {kMBYesNo, kIDNo}, {kMBYesNoCancel, kIDCancel}, {kMBOkCancel, kIDCancel}, {kMBOk, kIDOk}, {2, kIDOk}};
  for (const auto& [style, result] : cases) {
    host::ui::Headless_QueueClose();
    EXPECT_EQ(ShowMessageBox(u"Discard the changes?", u"", style), result) << style;
  }
  // A question through the message layer closed without a button is not a Yes.
  host::ui::Headless_QueueClose();
  // The message layer turns the closed box's No into its own 2.
  EXPECT_EQ(Msg_ReportError(u"Overwrite?", 0), 2);
}

// A scripted run: a question that no answer meets is answered as its close box would and counted;
// once a hand works the windows, the backend shows it for the hand (the headless backend's answer
// is the first button) and nothing is counted.
TEST_F(Messages, AnUnscriptedQuestionWaitsForTheHandAtWork) {
  // Switched off again at the end of the test, so the demand for answers does not stay on.
  host::ui::Script_RequireAnswers(true);
  EXPECT_EQ(Msg_ReportError(u"Overwrite?", 0), 2);
  EXPECT_EQ(host::ui::Script_UnansweredQuestions(nullptr), 1u);
  host::ui::Script_HandAtWork();
  EXPECT_EQ(Msg_ReportError(u"Overwrite?", 0), 1);
  // Still 1: the second question was shown for the hand and not counted.
  EXPECT_EQ(host::ui::Script_UnansweredQuestions(nullptr), 1u);
  // Both questions are recorded as alerts, including the one that was answered without a hand.
  EXPECT_EQ(host::ui::Headless_Alerts().size(), 2u);
  host::ui::Script_RequireAnswers(false);
}

// From another thread the box is shown by the main task while the caller waits for its answer.
TEST_F(Messages, MessageBoxFromAWorkerIsShownByTheMainTask) {
  // Index 1 is the second button, No. It is queued before the worker starts, so the answer is
  // there when the box comes up.
  host::ui::Headless_QueueAnswer(1);
  std::atomic<int> result{0};
  std::thread worker([&result]() { result = ShowMessageBox(u"Keep going?", u"", kMBYesNo); });
  // Zero is no button's result, so any other value means that the caller has its answer.
  EXPECT_TRUE(host::MainLoop_PumpUntil([&result]() { return result.load() != 0; }, 10000));
  worker.join();
  EXPECT_EQ(result.load(), kIDNo);
  EXPECT_EQ(OnlyAlert().alert.message, u"Keep going?");
}

TEST_F(Messages, CustomButtonTitles) {
  const MessageBoxButtonTitles titles{u"Replace", u"Keep Both"};
  host::ui::Headless_QueueAnswerByTitle(u"Keep Both");
  // The titles change what the buttons say, not what they return: the second one still gives 2, as
  // Cancel would.
  EXPECT_EQ(ShowMessageBox(u"Replace the file?", u"", 1, &titles), 2);
  EXPECT_EQ(OnlyAlert().alert.buttons, (std::vector<std::u16string>{u"Replace", u"Keep Both"}));
  // Custom titles only change the two-button style.
  host::ui::UI_ResetForTests();
  ShowMessageBox(u"x", u"", 4, &titles);
  EXPECT_EQ(OnlyAlert().alert.buttons, (std::vector<std::u16string>{u"Yes", u"No"}));
}

TEST_F(Messages, OutOfRangeScriptedAnswerTakesTheDefault) {
  // Index 9 names no button of a two-button box. The first button answers, and the entry is used
  // up, so it cannot leak into a later box.
  host::ui::Headless_QueueAnswer(9);
  EXPECT_EQ(ShowMessageBox(u"x", u"", 1), 1);
  EXPECT_EQ(host::ui::Headless_QueuedAnswers(), 0u);
}

TEST(StringsTable, ReadsEntriesEscapesAndComments) {
  const StringsTable table = Msg_ParseStringsTable(
      "\xEF\xBB\xBF/* comment\n over two lines */\n"
      "\"A\" = \"say \\\"hi\\\"\\n\\\\ok\";\n"
      "// line comment\n"
      "\"B\"=\"caf\xC3\xA9 \\u263A\";  /* trailing */\n"
      "BARE_KEY = \"bare\";\n");
  EXPECT_TRUE(table.issues.empty());
  ASSERT_EQ(table.entries.size(), 3u);
  EXPECT_EQ(table.entries.at("A"), u"say \"hi\"\n\\ok");
  EXPECT_EQ(table.entries.at("B"), u"caf\u00e9 \u263a");
  EXPECT_EQ(table.entries.at("BARE_KEY"), u"bare");
}

TEST(StringsTable, BadEntriesAreReportedAndSkipped) {
  struct Case {
    const char* text;
    std::size_t entries;    // good entries still read
    std::size_t issueLine;  // line of the first issue
  };
  const Case cases[] = {
      {"\"A\" = \"x\"\n\"B\" = \"y\";\n", 1, 1},           // missing ';' (B still read)
      {"\"A\" \"x\";\n\"B\" = \"y\";\n", 1, 1},            // missing '='
      {"\"A\" = \"never closed;\n", 0, 1},                 // unterminated text
      {"\"A\" = \"x\";\n/* never closed\n", 1, 2},         // unterminated comment
      {"\"A\" = \"bad \\u12\";\n\"B\" = \"y\";\n", 1, 1},  // short \u escape
      {"\"A\" = \"x\";\n\"A\" = \"y\";\n", 1, 2},          // repeated key: last text kept
      {"= \"x\";\n", 0, 1},                                // no key
      {"\"A\" = \"x\\", 0, 1},                             // ends inside an escape
  };
  for (const Case& c : cases) {
    const StringsTable table = Msg_ParseStringsTable(c.text);
    EXPECT_EQ(table.entries.size(), c.entries) << c.text;
    // Must stop here when there is no issue, because the next check reads the first one.
    ASSERT_FALSE(table.issues.empty()) << c.text;
    EXPECT_EQ(table.issues.front().line, c.issueLine) << c.text;
  }
  // Of two texts for one key the later wins, even though the repetition is reported.
  EXPECT_EQ(Msg_ParseStringsTable("\"A\" = \"x\";\n\"A\" = \"y\";\n").entries.at("A"), u"y");
  // The byte FF cannot occur in UTF-8, so it is read as the replacement character and the entry is
  // kept.
  EXPECT_EQ(Msg_ParseStringsTable("\"K\" = \"\xFF\";").entries.at("K"), u"\uFFFD");
}

}  // namespace
