// The Notes menu commands: Toggle Invisibility and Move Up/Down a Staff on a selection or caret,
// which objects they pass over, and their shared undo snapshot.
#include "score/commands/score_notes_commands.h"

#include <gtest/gtest.h>

#include "command_test_base.h"
#include "score/files/score_undo.h"

namespace score_test {
namespace {

// Applies the commands to items of a small score and reads the result from the raw object bytes.
// SelectItems fills the selection directly, without clicks; Byte finds an item's bytes through its
// page box, so it needs a current layout.
class ScoreNotesCommandsTest : public CommandTest {
 protected:
  static void SelectItems(std::initializer_list<int> items) {
    g_ScoreCaretState.selectionCount = 0;
    for (int item : items)
      g_ScoreCaretState.selection[g_ScoreCaretState.selectionCount++] = static_cast<int16_t>(item);
  }
  static uint8_t Byte(int item, int index) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[item];
    return g_ScoreDocument.staves[b.staffSlot].bytes[b.offset + index];
  }
  // Bits 3 and 4 of a chord's third byte: 0 is its own staff, 1 follows a move by -1, 2 a move by
  // +1, and 3 means hidden.
  static int CrossCode(int item) { return (Byte(item, 2) >> 3) & 3; }
};

TEST_F(ScoreNotesCommandsTest, ToggleInvisibilityHidesChordsAndRestsButNotBarRests) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 r:q R:2 | / //"));
  const uint8_t barRest1 = Byte(3, 1);
  SelectItems({1, 2, 3});
  ToggleSelectionInvisibility();
  EXPECT_EQ(CrossCode(1), 3);
  EXPECT_EQ(Byte(2, 1) & 0x20, 0x20);
  EXPECT_EQ(Byte(3, 1), barRest1);
  ExpectStreamsWalk("hidden");
}

TEST_F(ScoreNotesCommandsTest, MovesFollowTheCrossStaffCodeAndPassOverHiddenChords) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 q:14 | / //"));
  struct Step {
    int item, direction;
    bool changed;
    int code;
  };
  // The steps build on each other. Item 1 goes from 0 to 2, refuses a second +1, returns to 0 and
  // then reaches 1.
  const Step kSteps[] = {
      {1, +1, true, 2}, {1, +1, false, 2}, {1, -1, true, 0}, {1, -1, true, 1},
      {1, 0, true, 1},  {2, -1, true, 1},  {3, 0, true, 0},
  };
  for (const Step& s : kSteps) {
    EXPECT_EQ(MoveItemToStaff(s.item, s.direction), s.changed) << s.item << " " << s.direction;
    EXPECT_EQ(CrossCode(s.item), s.code);
  }
  ToggleItemInvisibility(3);
  EXPECT_FALSE(MoveItemToStaff(3, -1));
  EXPECT_EQ(CrossCode(3), 3);
  // Toggling twice on a chord moved down brings it to its own staff.
  MoveItemToStaff(2, +1);
  ToggleItemInvisibility(2);
  ToggleItemInvisibility(2);
  EXPECT_EQ(CrossCode(2), 0);
}

TEST_F(ScoreNotesCommandsTest, TwoCommandsWithoutAnEditBetweenShareOneSnapshot) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  ResetScoreUndo();
  // Marks the snapshot as outdated, so the first command has to take one.
  g_ScoreUndoUpToDate = false;
  SelectItems({1});
  ToggleSelectionInvisibility();
  MoveSelectionToStaff(+1);  // a hidden chord: no change
  g_ScoreCaretState.selectionCount = 0;
  CaretOn(1);
  ToggleSelectionInvisibility();
  MoveSelectionToStaff(+1);
  EXPECT_EQ(CrossCode(1), 2);
  // The code went 0, 3, 0, 2; one undo returns to the first 0, and nothing is left to undo.
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_EQ(CrossCode(1), 0);
  EXPECT_FALSE(CanUndoScoreEdit());
}

}  // namespace
}  // namespace score_test
