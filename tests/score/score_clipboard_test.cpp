// The score clipboard: a bar copied to another staff (checked in the exported MusicXML), copying
// the flagged heads of a chord, pasting onto a caret, cut and delete of chords and heads.
#include "score/commands/score_clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "exported_musicxml.h"
#include "score/commands/score_key_dispatch.h"
#include "score/files/score_undo.h"
#include "shell/main_menu.h"

namespace score_test {
namespace {

// Drives copy, paste, cut and delete on small scores built from fixture words, then compares the
// staff streams, the clipboard entries and the score after Undo. The commands take their input
// from shared globals: either the caret, with g_HeadFlags choosing heads inside its chord, or a
// selection list with the caret at -1. Both name page items by index, so each test lays out its
// score with Apply before it sets them, and an edit that adds or removes items changes what later
// indexes mean.
class ScoreClipboardTest : public CommandTest {
 protected:
  // Puts the caret at -1 so that the list alone says what is selected, and keeps the items in the
  // order given.
  static void Select(std::initializer_list<int> items) {
    g_ScoreCaretState.caret = -1;
    g_ScoreCaretState.selectionCount = 0;
    for (int item : items)
      g_ScoreCaretState.selection[g_ScoreCaretState.selectionCount++] = static_cast<int16_t>(item);
  }
  // Clears every flag before setting the given ones, so heads flagged by an earlier step cannot
  // leak into the next command. Heads count from 0 in the order the chord's word lists them.
  static void FlagHeads(std::initializer_list<int> heads) {
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{0});
    for (int h : heads) g_HeadFlags[h] = 1;
  }
};

TEST_F(ScoreClipboardTest, BarCopiedToAnotherStaffExportsItsNotesThere) {
  Apply(ScoreFixture()
            .Staff(u"Upper", "clef:treble time:4/4 q:10 q:12 e:14 e:15 q:16:d | r:w | / //")
            .Staff(u"Lower", "clef:treble time:4/4 | r:w | / //"));
  // Row 0 items: clef 0, time 1, notes 2-6, bar line 7; the lower row starts after the upper.
  Select({2, 3, 4, 5, 6});
  // False does not mean the key was ignored: the five entries checked next come from this call.
  EXPECT_FALSE(HandleScoreKey(score_key::kCopy));
  ASSERT_EQ(g_ScoreClipboard.entries.size(), 5u);
  // The caret is already -1 from Select, so the paste now has no item to land on and waits for a
  // place.
  g_ScoreCaretState.selectionCount = 0;
  PasteClipboard();
  ASSERT_TRUE(g_ScoreClipboard.placementPending);
  // The row's first object is its clef, so one further is the time signature.
  const int lowerTime = g_ScoreStaffRows.rows[1].firstObject + 1;
  // Rows count from 0 but streams from the base staff, so row 1 is staff 2 below. One unit right
  // of the time signature's left edge puts the notes after it and before the bar line.
  ASSERT_TRUE(PlaceClipboardAt(1, g_ScorePageBoxes.boxes[lowerTime].left + 1, 0));
  EXPECT_STAFF(2, "clef:treble time:4/4 q:10 q:12 e:14 e:15 q:16:d | r:w | / //");
  ExpectStreamsWalk("pasted bar");
  const std::string xml = ExportValidMusicXml(File("pasted.xml"), File("x.log"));
  EXPECT_EQ(PartNotes(xml, "P2"), PartNotes(xml, "P1"));
  // One Undo takes the whole paste back.
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(2, "clef:treble time:4/4 | r:w | / //");
}

TEST_F(ScoreClipboardTest, CopyKeepsOnlyTheFirstItemsRowAndTheFlaggedHeads) {
  Apply(ScoreFixture().Staff(u"Upper", "clef:treble q:10 | / //").Staff(u"Lower", "clef:bass q:12 | / //"));
  // Nothing copied yet: Edit > Paste is off; the copy turns it on.
  EXPECT_FALSE(Shell_ValidateMenuItem("paste:", Shell_ReadMenuState(), true).enabled);
  Select({1, g_ScoreStaffRows.rows[1].firstObject + 1});
  CopyToClipboard();
  ASSERT_EQ(g_ScoreClipboard.entries.size(), 1u);
  // The lower staff's q:12 was selected too, but it lies in another row than the first item and is
  // dropped.
  EXPECT_EQ(g_ScoreClipboard.entries[0].bytes, ObjectOf("q:10"));
  EXPECT_EQ(Shell_ReadMenuState().scoreClipboardItems, 1);

  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,12,14,16 | / //"));
  CaretOn(1);
  FlagHeads({1, 3});
  CopyToClipboard();
  // The clipboard still held q:10 from the copy above, so a size of 1 also shows that a copy
  // replaces the old entries.
  ASSERT_EQ(g_ScoreClipboard.entries.size(), 1u);
  EXPECT_EQ(g_ScoreClipboard.entries[0].bytes, ObjectOf("q:12,16"));
}

TEST_F(ScoreClipboardTest, OneObjectPastedOntoACaretReplacesANoteOrAttachesAText) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 h:14 lyric:la | / //"));
  CaretOn(1);
  FlagHeads({0});
  CopyToClipboard();
  CaretOn(2);
  PasteClipboard();
  // The quarter takes the place of the whole half note, and the lyric behind it stays. The item
  // count is unchanged, so the lyric is still item 3 for the next copy.
  EXPECT_STAFF(1, "clef:treble q:10 q:10 lyric:la | / //");
  CaretOn(3);
  CopyToClipboard();
  CaretOn(1);
  PasteClipboard();
  // A lyric goes in after the caret's note instead of replacing it.
  EXPECT_STAFF(1, "clef:treble q:10 lyric:la q:10 lyric:la | / //");
  ExpectStreamsWalk("pasted");
  // A page text pasted onto another takes its text and style, and keeps the other's place.
  Apply(ScoreFixture().Staff(u"One", "clef:treble page:One@300,200 q:10 page:Two@900,400 | / //"));
  CaretOn(1);
  CopyToClipboard();
  CaretOn(3);
  PasteClipboard();
  EXPECT_STAFF(1, "clef:treble page:One@300,200 q:10 page:One@900,400 | / //");
  ExpectStreamsWalk("page text pasted");
}

struct DeleteCase {
  const char* name;
  int code;
  std::vector<int> heads;
  const char* after;
  const char* clipboard;  // empty: the clipboard stays empty
};

// With all three heads flagged the chord itself goes; with fewer, the other heads stay as one
// chord, so flagging 0 and 2 of 10,12,14 leaves q:12.
const DeleteCase kDeletes[] = {
    {"delete whole chord", 127, {0, 1, 2}, "clef:treble q:18 | / //", ""},
    {"backspace two heads", 8, {0, 2}, "clef:treble q:12 q:18 | / //", ""},
    {"cut whole chord", 24, {0, 1, 2}, "clef:treble q:18 | / //", "q:10,12,14"},
    {"cut one head", 24, {1}, "clef:treble q:10,14 q:18 | / //", "q:12"},
};

TEST_F(ScoreClipboardTest, CutAndDeleteRemoveTheChordOrOnlyItsFlaggedHeads) {
  for (const DeleteCase& c : kDeletes) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,12,14 q:18 | / //"));
    // Clipboard and undo history outlast a loop pass, so both are emptied to keep an earlier case
    // from satisfying the checks below.
    ClearScoreClipboard();
    ResetScoreUndo();
    CaretOn(1);
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{0});
    for (int h : c.heads) g_HeadFlags[h] = 1;
    HandleScoreKey(c.code);
    EXPECT_STAFF(1, c.after);
    ExpectStreamsWalk(c.name);
    if (*c.clipboard == 0) {
      EXPECT_TRUE(g_ScoreClipboard.entries.empty()) << c.name;
    } else {
      ASSERT_EQ(g_ScoreClipboard.entries.size(), 1u) << c.name;
      EXPECT_EQ(g_ScoreClipboard.entries[0].bytes, ObjectOf(c.clipboard)) << c.name;
    }
    ASSERT_TRUE(UndoScoreEdit()) << c.name;
    EXPECT_STAFF(1, "clef:treble q:10,12,14 q:18 | / //");
  }
}

TEST_F(ScoreClipboardTest, CutOfASelectionCopiesAndDeletesEverySelectedItem) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 r:q q:14 | / //"));
  ResetScoreUndo();
  Select({1, 2});
  HandleScoreKey(score_key::kCut);
  EXPECT_EQ(g_ScoreClipboard.entries.size(), 2u);
  // Removing item 1 moves the rest from index 2 to 1. Deleting index 2 after that would take q:14
  // and leave the rest, which this result rules out.
  EXPECT_STAFF(1, "clef:treble q:14 | / //");
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 0);
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble q:10 r:q q:14 | / //");
}

}  // namespace
}  // namespace score_test
