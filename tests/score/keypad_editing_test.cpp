// The keypad edit and note entry: a scale entered note by note from an empty staff exports the
// same notes as the written melody; the buttons' effects on a caret chord or rest.
#include "score/keypad/keypad_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "exported_musicxml.h"
#include "score/commands/score_key_dispatch.h"
#include "score/files/score_undo.h"

namespace score_test {
namespace {

class KeypadEditingTest : public CommandTest {
 protected:
  static void Press(std::initializer_list<int> codes) {
    for (int code : codes) g_KeypadState.highlights[code] = 1;
  }
  // Enters one note at staff position `position` just right of item `after` on row `row`, and
  // measures the page again as the page drawing does after every edit.
  static void EnterAfter(int row, int after, int position) {
    const int x = g_PageLayout.objectBoxes[after][0] + kNoteWidth;
    g_ScoreEditor.snapshotOwed = true;  // as the mouse-down handler leaves it
    ASSERT_TRUE(EnterKeypadNote(row, x, position, -1));
    LayOutPage();
  }
};

TEST_F(KeypadEditingTest, ScaleEnteredByKeypadExportsTheNotesOfTheWrittenMelody) {
  Apply(ScoreFixture().Staff(u"Melody",
                             "clef:treble time:4/4 q:10 q:11 q:12 q:13 | q:14 q:15 q:16:d q:17:d | / //"));
  const std::vector<std::string> written =
      PartNotes(ExportValidMusicXml(File("written.xml"), File("a.log")), "P1");
  ASSERT_EQ(written.size(), 8u);

  Apply(ScoreFixture().Staff(u"Melody", "clef:treble time:4/4 | | / //"));
  Press({keypad::kDurationButtons[5]});  // the quarter
  // Bar 1 after the time signature (item 1), bar 2 after its bar line.
  int after = 1;
  for (int position = 10; position <= 17; ++position) {
    if (position == 14) after = g_ScoreCaretState.caret + 1;  // the bar line after bar 1's notes
    EnterAfter(0, after, position);
    after = g_ScoreCaretState.caret;
  }
  EXPECT_STAFF(1, "clef:treble time:4/4 q:10 q:11 q:12 q:13 | q:14 q:15 q:16:d q:17:d | / //");
  ExpectStreamsWalk("entered scale");
  EXPECT_EQ(PartNotes(ExportValidMusicXml(File("entered.xml"), File("b.log")), "P1"), written);
  // Each entered note is one undo step.
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble time:4/4 q:10 q:11 q:12 q:13 | q:14 q:15 q:16:d | / //");
}

TEST_F(KeypadEditingTest, NoteEntryWithoutADurationButtonBeepsAndWritesNothing) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 | / //"));
  Press({keypad::kRest});
  EXPECT_FALSE(EnterKeypadNote(0, 401, 16, -1));
  EXPECT_STAFF(1, "clef:treble time:4/4 | / //");
}

struct ButtonCase {
  const char* name;
  const char* before;   // the caret object (item 1)
  std::vector<int> on;  // buttons on
  int code;
  bool singleButton;
  const char* after;
};

// Each row: the caret chord or rest with some buttons on and one pressed.
const ButtonCase kButtons[] = {
    {"half note", "q:16", {0x03}, keypad::kWholeState, false, "h:16"},
    {"changed duration clears dots", "q:.16", {0x01}, keypad::kWholeState, false, "e:16"},
    {"no dot button keeps dots", "q:.16", {}, keypad::kWholeState, false, "q:.16"},
    {"two dots", "q:16", {0x3B}, 0x3B, true, "q:..16"},
    {"sharp on a one-head chord", "q:16", {0x0D}, 0x0D, true, "q:16/2"},
    {"no accidental", "q:16/3", {}, keypad::kNoAccidental, true, "q:16"},
    {"stem button", "q:16", {}, keypad::kStem, true, "q:16:d"},
    {"rest of a whole state", "r:q", {0x01}, keypad::kWholeState, false, "r:e"},
    {"bar rest button on a chord", "q:16", {}, keypad::kBarRest, true, "R:1"},
    {"rest button on a chord", "q:16", {keypad::kRest}, keypad::kRest, true, "r:q"},
    {"rest back to a chord", "r:h", {}, keypad::kRest, true, "h:16:d"},
};

TEST_F(KeypadEditingTest, EachButtonChangesItsFieldOfTheCaretChordOrRest) {
  for (const ButtonCase& c : kButtons) {
    Apply(ScoreFixture().Staff(u"One", std::string("clef:treble ") + c.before + " | / //"));
    g_KeypadState = KeypadState();
    for (int code : c.on) g_KeypadState.highlights[code] = 1;
    CaretOn(1);
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{1});
    g_ScoreEditor.snapshotOwed = true;
    ApplyKeypadToCaret(true, false, c.code, c.singleButton);
    EXPECT_STAFF(1, std::string("clef:treble ") + c.after + " | / //");
    ExpectStreamsWalk(c.name);
    ASSERT_TRUE(CanUndoScoreEdit()) << c.name;
  }
}

TEST_F(KeypadEditingTest, KeypadButtonWithASelectionChangesEverySelectedNoteInOneUndoStep) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 q:14 r:q | / //"));
  ResetScoreUndo();
  g_KeypadState.highlights[0x01] = 1;  // the eighth
  g_ScoreCaretState.selectionCount = 3;
  g_ScoreCaretState.selection[0] = 1;
  g_ScoreCaretState.selection[1] = 2;
  g_ScoreCaretState.selection[2] = 3;
  ApplyKeypadButton(0x01, 12);
  EXPECT_STAFF(1, "clef:treble e:12 e:14 r:e | / //");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble q:12 q:14 r:q | / //");
  EXPECT_FALSE(CanUndoScoreEdit());
}

TEST_F(KeypadEditingTest, KeypadButtonWithNothingSelectedArmsNoteEntry) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 | / //"));
  ApplyKeypadButton(0x00, 12);
  EXPECT_TRUE(g_KeypadState.noteEntryArmed);
  EXPECT_EQ(g_KeypadState.armedButton, 0x00);
}

}  // namespace
}  // namespace score_test
