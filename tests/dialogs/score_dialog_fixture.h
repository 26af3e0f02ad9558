// The score dialogs' tests' common ground: a reset engine, the scripted user's answers to the
// coming sheets, and what the sheets handed to the stand-in score editor and track editor.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/dialog_forms.h"
#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"
#include "platform/system_services.h"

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
inline std::vector<std::string> Calls() { return TLStandInLogCopy(); }
inline int Beeps() { return g_SysServices.beepCount.load(); }

class ScoreDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
};

}  // namespace dialogs_test
