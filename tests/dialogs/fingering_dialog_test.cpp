// The fingering sheet: where the finger nibbles lie by format version, the pop-ups a new and an
// existing fingering open with, and what OK writes into the edited copy before committing it.
#include "dialogs/fingering_dialog.h"

#include <cstring>

#include "score/score_document.h"
#include "score/score_editor.h"
#include "score/score_globals.h"
#include "score_dialog_fixture.h"

namespace {

using namespace dialogs_test;  // NOLINT(google-build-using-namespace)
using FingeringTest = ScoreDialogTest;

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

TEST_F(FingeringTest, OpensOnTheObjectAndOkWritesAndCommitsIt) {
  g_ScoreStreamVersion = 5;
  uint8_t* object = ScoreEditedObject();
  std::memset(object, 0, 16);
  // A new fingering: item 0 everywhere; OK stores 1 for the first finger, 0 for the others.
  Answer({"ok"});
  OpenFingeringDialog();
  for (const char* f : {"f1", "f2", "f3", "f4", "f5"}) EXPECT_EQ(Shown(f), "0") << f;
  EXPECT_EQ(object[3], 0x01);
  EXPECT_EQ(object[4], 0x00);
  EXPECT_EQ(Calls(), std::vector<std::string>{"CommitEditedObject 1"});

  object[3] = 0x35;  // finger 1 = 5, finger 2 = 3
  object[4] = 0x02;
  TLStandInLogClear();
  Answer({"f1=1 f3=4 f5=none ok"});  // f1 item 1 is the value 2
  OpenFingeringDialog();
  EXPECT_EQ(object[3], 0x32);
  EXPECT_EQ(object[4], 0x04);
  EXPECT_EQ(object[5] & 0x0F, 0);
  // Cancel writes nothing.
  TLStandInLogClear();
  Answer({"f1=4 cancel"});
  OpenFingeringDialog();
  EXPECT_EQ(object[3], 0x32);
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
