// The fingering sheet: where the finger nibbles lie by format version, the pop-ups a new and an
// existing fingering open with, and what OK writes into the edited copy before committing it.
#include "dialogs/fingering_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/hooks.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using FingeringTest = ScoreEditorDialogTest;

TEST_F(FingeringTest, NibblesByVersion) {
  struct Case {
    int version;
    std::size_t first;
  };
  for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{5, 3}}) {
    uint8_t object[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    object[c.first + 2] = 0xA0;  // the high half of the third byte stays
    const int values[5] = {5, 3, 1, 2, 4};
    for (int n = 0; n < 5; ++n) SetFingerNibble(object, n, values[n] | 0x30, c.version);  // low four bits
    EXPECT_EQ(object[c.first], 0x35) << c.version;
    EXPECT_EQ(object[c.first + 1], 0x21) << c.version;
    EXPECT_EQ(object[c.first + 2], 0xA4) << c.version;
    for (int n = 0; n < 5; ++n) EXPECT_EQ(GetFingerNibble(object, n, c.version), values[n]) << n;
  }
}

// The fingering of the caret chord, made by the Create menu's command, opens on its fingers and
// the dialog's OK commits them into the staff; Cancel leaves the staff alone.
TEST_F(FingeringTest, OpensOnTheObjectAndOkWritesAndCommitsIt) {
  constexpr uint8_t kFingering = 15 << 3 | 7;
  const int version = g_ScoreStreamVersion;
  score_test::CaretOn(3);
  // A new fingering: item 0 everywhere; OK stores 1 for the first finger, 0 for the others.
  Answer({"ok"});
  CreateFingering();
  OpenFingeringDialog();
  for (const char* f : {"f1", "f2", "f3", "f4", "f5"}) EXPECT_EQ(Shown(f), "0") << f;
  std::vector<uint8_t> stored = FirstObject(1, kFingering);
  ASSERT_FALSE(stored.empty());
  const int expected[][5] = {{1, 0, 0, 0, 0}, {2, 0, 4, 0, 0}};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(GetFingerNibble(stored.data(), n, version), expected[0][n]) << n;
  EXPECT_EQ(Staff(2), StaffOf(kScoreStaff));  // the other staff untouched

  // Opened again on the stored fingering: its values show and OK replaces them.
  Answer({"f1=1 f3=4 f5=none ok"});  // f1 item 1 is the value 2
  OpenFingeringDialog();
  EXPECT_EQ(Shown("f1"), "1");
  EXPECT_EQ(Shown("f3"), "4");
  stored = FirstObject(1, kFingering);
  ASSERT_FALSE(stored.empty());
  for (int n = 0; n < 5; ++n) EXPECT_EQ(GetFingerNibble(stored.data(), n, version), expected[1][n]) << n;
  const std::string committed = Staff(1);
  // Cancel writes nothing.
  Answer({"f1=4 cancel"});
  OpenFingeringDialog();
  EXPECT_EQ(Staff(1), committed);
  // Without a caret object there is nothing to write: OK leaves the staff alone.
  g_ScoreEditor.editBuffer = nullptr;
  Answer({"f1=3 ok"});
  OpenFingeringDialog();
  EXPECT_EQ(Staff(1), committed);
  score_test::ExpectStreamsWalk("fingering");
}

// A fingering placed on the caret chord goes in through its sheet, opened by the placing as the
// application opens it, before the fingering is in the score: Cancel or closing the sheet places
// nothing and leaves the caret on its chord; OK places it where the placing puts it without a
// sheet (before the chord), with the sheet's fingers.
TEST_F(FingeringTest, APlacedFingeringsSheetStoresItOrPlacesNothing) {
  constexpr uint8_t kFingering = 15 << 3 | 7;
  const auto sheets = [](int32_t which) { return which == 2 ? OpenFingeringDialog() : -1; };
  const std::vector<std::vector<uint8_t>> unsheeted = MadeBy(4, [] { CreateFingering(); });
  Restart(4);
  const std::vector<std::vector<uint8_t>> before = Staves();
  ASSERT_NE(unsheeted, before);
  for (const char* answer : {"cancel", "close"}) {
    SCOPED_TRACE(answer);
    Restart(4);
    g_Hooks.openScoreObjectDialog = sheets;
    Answer({answer});
    CreateFingering();
    EXPECT_EQ(Last().form.name, "FingeringDialog");
    EXPECT_EQ(Last().response, kDialogCancelled);
    EXPECT_EQ(Staves(), before);
    EXPECT_EQ(g_ScoreCaretState.caret, 4);
    EXPECT_EQ(g_ScoreUndoCount, 0);
  }
  struct Case {
    const char* answer;
    int fingers[5];
  };
  const Case cases[] = {{"ok", {1, 0, 0, 0, 0}}, {"f1=2 f2=5 ok", {3, 5, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Restart(4);
    g_Hooks.openScoreObjectDialog = sheets;
    Answer({c.answer});
    CreateFingering();
    EXPECT_EQ(Last().response, kDialogAccepted);
    const std::vector<uint8_t> stored = FirstObject(1, kFingering);
    ASSERT_FALSE(stored.empty());
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(GetFingerNibble(stored.data(), n, g_ScoreStreamVersion), c.fingers[n]);
    // In the same place as without a sheet, once; the other staff untouched.
    const std::vector<std::vector<uint8_t>> after = Staves();
    EXPECT_EQ(after[0].size(), unsheeted[0].size());
    EXPECT_EQ(std::find(after[0].begin(), after[0].end(), kFingering) - after[0].begin(),
              std::find(unsheeted[0].begin(), unsheeted[0].end(), kFingering) - unsheeted[0].begin());
    EXPECT_EQ(after[1], unsheeted[1]);
    EXPECT_EQ(g_ScoreUndoCount, 1);
    score_test::ExpectStreamsWalk(c.answer);
  }
}

}  // namespace
