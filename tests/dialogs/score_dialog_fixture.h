// The score dialogs' tests' common ground: a reset engine, the scripted user's answers to the
// coming sheets, and a laid-out fixture score whose editor the sheets' OK edits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/call_log.h"
#include "common/test_support.h"
#include "host/dialog_forms.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "score/editor_test_base.h"
#include "score/objects/object_templates.h"

namespace dialogs_test {

// Queues the answers ("FIELD=VALUE ... BUTTON"), one per showing, in order.
inline void Answer(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    host::ui::DialogAnswer answer;
    ASSERT_TRUE(host::ui::ParseDialogAnswer(line, &answer)) << line;
    host::ui::Headless_QueueDialogAnswer(answer);
  }
}
// The last dialog run, as it ended.
inline host::ui::DialogRecord Last() {
  const auto records = host::ui::Headless_Dialogs();
  return records.empty() ? host::ui::DialogRecord{} : records.back();
}
// The value a field of the last dialog showed when it ended ("" when it has no such field).
inline std::string Shown(const std::string& field) {
  const host::ui::DialogRecord record = Last();
  const host::ui::DialogField* found = record.form.Find(field);
  return found == nullptr ? "" : found->value;
}
inline std::vector<std::string> Calls() { return TestCallLogCopy(); }
inline int Beeps() { return g_SysServices.beepCount.load(); }

class ScoreDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

// A two-staff score laid out on its page, editing unlocked, no caret: items 0-2 the first
// staff's clef, key and time, 3-6 its quarters, 7 the bar line, 8-11 the next quarters.
inline const char* const kScoreStaff =
    "clef:treble key:0 time:4/4 q:12 q:14 q:16 q:18 | q:20 q:22 q:24 q:26 |] / //";

// Puts the fixture score in place with the caret on `caret` (-1: none), leaving the rest of the
// engine as it is.
inline void PutFixtureScore(int caret) {
  InitObjectTemplates();
  score_test::ScoreFixture().Staff(u"One", kScoreStaff).Staff(u"Two", kScoreStaff).Apply();
  score_test::LayOutPage();
  g_ScoreEditLocked = false;
  g_ScoreCaretState = ScoreCaretState();
  ResetScoreUndo();
  if (caret >= 0) score_test::CaretOn(caret);
}

// Both staves' bytes.
inline std::vector<std::vector<uint8_t>> Staves() {
  return {score_test::StreamBytes(1), score_test::StreamBytes(2)};
}

class ScoreEditorDialogTest : public score_test::EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    PutFixtureScore(-1);
  }
  // Starts again on the fixture score (a reset engine), with the caret on `caret` (-1: none).
  void Restart(int caret) {
    SetUp();
    if (caret >= 0) score_test::CaretOn(caret);
  }
  // The staves `command` leaves on the fixture score started again with the caret on `caret`.
  std::vector<std::vector<uint8_t>> MadeBy(int caret, const std::function<void()>& command) {
    Restart(caret);
    command();
    return Staves();
  }
  // The description of staff `staff`'s objects, one a line.
  static std::string Staff(int staff) { return score_test::DescribeStream(score_test::StreamBytes(staff)); }
  // The bytes of the first object of staff `staff` whose first byte is `head` (empty if none).
  static std::vector<uint8_t> FirstObject(int staff, uint8_t head) {
    const std::vector<uint8_t> bytes = score_test::StreamBytes(staff);
    std::vector<uint8_t> found;
    ForEachScoreObject(bytes.data(), bytes.size(), g_ScoreStreamVersion, 0,
                       [&](size_t, const uint8_t* o, int n) {
                         if (o[0] != head) return true;
                         found.assign(o, o + n);
                         return false;
                       });
    return found;
  }
  static std::string StaffOf(const std::string& description) {
    return score_test::DescribeStream(score_test::StreamOf(description, g_ScoreStreamVersion));
  }
};

}  // namespace dialogs_test
