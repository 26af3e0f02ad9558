// The staff stream editor: writing, replacing and deleting each object kind at the start, middle
// and end of a bar (one staff or all staves), the refusals, the rules of clefs, key signatures and
// ties, the page starts, and the item lookups.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "editor_test_base.h"
#include "platform/input/keys.h"
#include "score/files/score_undo.h"

namespace score_test {
namespace {

// Bar 2 of this staff (items 5 to 7) is the bar edited: its bar line is item 4.
const std::string kBase = "clef:treble key:+1 time:4/4 q:12 | q:14 q:16 q:18 | q:20 / //";

enum class Op { kInsert, kReplace, kDelete };

// `allStaves` decides what staff 2 must hold after an edit made in staff 1: the edited words when
// it is true, its own unchanged words when it is false.
struct KindCase {
  const char* word;
  bool allStaves;
};

// Each kind the editor writes, and whether it goes into every staff.
const KindCase kKinds[] = {
    {"e:20", false}, {"r:q", false},    {"clef:bass", false}, {"key:-2", false}, {"time:3/4", true},
    {"||", true},    {"tuplet", false}, {"text:Hi", false},   {"R:2", true},
};

struct Position {
  const char* name;
  int after;    // the word a new object goes behind
  int replace;  // the word replaced
};
// Indexes count the words of `kBase` from 0: the bar line is 4, the bar's chords are 5, 6 and 7.
// "end" has 7 twice because a new object goes behind the last chord, while a replacement takes
// that chord itself.
const Position kPositions[] = {{"start", 4, 5}, {"middle", 5, 6}, {"end", 7, 7}};

class StaffStreamEditorTest : public EditorTest {};

// Runs nine kinds at three places with three operations, 81 edits on fresh fixtures. The notes
// behind a new clef or key are expected to keep their positions; `g_RewriteNotes` is the switch
// that the rewriting tests turn on.
TEST_F(StaffStreamEditorTest, EachKindIsInsertedReplacedAndDeletedAtEachPlaceOfABar) {
  for (const KindCase& kind : kKinds) {
    for (const Position& at : kPositions) {
      for (Op op : {Op::kInsert, Op::kReplace, Op::kDelete}) {
        const std::string context = std::string(kind.word) + " " + at.name + " op " + std::to_string(int(op));
        std::vector<std::string> before = Words(kBase), after = Words(kBase);
        int caret = 0;
        if (op == Op::kInsert) {
          // `insert` puts the word in front of the given index, so the + 1 places it behind word
          // `at.after`. For "start" the new word becomes index 5, directly behind the bar line.
          after.insert(after.begin() + at.after + 1, kind.word);
          caret = at.after;
        } else if (op == Op::kReplace) {
          after[at.replace] = kind.word;
          caret = at.replace;
        } else {
          // Deleting is the insertion turned round: the extra word is put into `before`, `after`
          // stays plain `kBase`, and the caret points at the extra word, for example item 6 for
          // "middle".
          before.insert(before.begin() + at.after + 1, kind.word);
          caret = at.after + 1;
        }
        Apply(ScoreFixture().Staff(u"One", Join(before)).Staff(u"Two", Join(before)));
        // Building the fixture must not leave an undo step behind, otherwise `CanUndoScoreEdit`
        // below would not show that this one edit took a snapshot.
        ResetScoreUndo();
        if (op == Op::kInsert) InsertAfter(caret, ObjectOf(kind.word));
        if (op == Op::kReplace) ReplaceAt(caret, ObjectOf(kind.word));
        if (op == Op::kDelete) DeleteAt(caret);
        EXPECT_EQ(StreamBytes(1), StreamOf(Join(after), 5)) << context;
        // For a kind of one staff only, staff 2 is compared with `before`, which catches an edit
        // that leaks into a staff it does not belong to.
        EXPECT_EQ(StreamBytes(2), StreamOf(Join(kind.allStaves ? after : before), 5)) << context;
        ExpectStreamsWalk(context);
        EXPECT_EQ(g_ScoreSaved, 0) << context;
        EXPECT_TRUE(CanUndoScoreEdit()) << context;
        // The snapshot taken first gives the score back.
        ASSERT_TRUE(UndoScoreEdit()) << context;
        EXPECT_EQ(StreamBytes(1), StreamOf(Join(before), 5)) << context;
        EXPECT_EQ(StreamBytes(2), StreamOf(Join(before), 5)) << context;
      }
    }
  }
}

// Each staff has eleven items here, since the page end gets none: staff 1 holds items 0 to 10 and
// staff 2 starts at 11. One insertion in staff 1 therefore moves staff 2's first item to 12.
TEST_F(StaffStreamEditorTest, InsertedItemTakesItsPlaceInTheItemTableAndMovesLaterOffsets) {
  Apply(ScoreFixture().Staff(u"One", kBase).Staff(u"Two", kBase));
  const int count = g_ScorePageBoxes.count;
  // These offsets have to be read before the insertion, because the edit changes the table in
  // place and the checks compare the new entries with the old values.
  const int32_t afterOffset = g_ScorePageBoxes.boxes[6].offset;
  const int32_t otherStaff = g_ScorePageBoxes.boxes[15].offset;  // staff 2's fifth item
  InsertAfter(5, ObjectOf("q:20,22"));                           // seven bytes
  EXPECT_EQ(g_ScorePageBoxes.count, count + 1);
  EXPECT_EQ(g_ScoreCaretState.caret, 6);
  // The new chord takes over the offset where q:16 stood, and q:16 itself, now item 7, lies seven
  // bytes further on: five bytes ahead of the heads plus one for each of the two heads.
  EXPECT_EQ(g_ScorePageBoxes.boxes[6].offset, afterOffset);
  EXPECT_EQ(g_ScorePageBoxes.boxes[7].offset, afterOffset + 7);
  EXPECT_EQ(g_ScorePageBoxes.boxes[16].offset, otherStaff);  // staff 2 moved one index on, same offset
  EXPECT_EQ(g_ScoreStaffRows.rows[1].firstObject, 12);
  EXPECT_EQ(FindItemAt(1, afterOffset), 6);
  EXPECT_EQ(g_PageLayout.itemCount, count + 1);
}

TEST_F(StaffStreamEditorTest, InsertBeforeTheFirstItemOfALine) {
  Apply(ScoreFixture().Staff(u"One", "q:14 q:16 / //"));
  g_ScoreEditor.caretLine = 0;
  g_ScoreEditor.pointerX = kRowLeft - 10;  // left of every item
  ASSERT_TRUE(LoadCaretObject(false));
  // Caret 0 alone would mean "behind item 0". The flag is what makes the commit write in front of
  // it, and the commit has to clear it so that the next edit goes behind its caret again.
  EXPECT_TRUE(g_ScoreEditor.insertBefore);
  EXPECT_EQ(g_ScoreCaretState.caret, 0);
  PutInEditBuffer(ObjectOf("clef:bass"));
  CommitEditedObject(false, false, true, false, true);
  EXPECT_STAFF(1, "clef:bass q:14 q:16 / //");
  EXPECT_FALSE(g_ScoreEditor.insertBefore);
}

// Items are q:14 (0), the text (1), q:16 (2), q:18 in the same column (3) and the system end (4).
// The caret moves on from the nearest chord over whatever belongs to it, so an insertion cannot
// separate a chord from its text or its column mate.
TEST_F(StaffStreamEditorTest, PointerPlacesTheCaretBehindTheNearestItemAndItsColumnMatesAndTexts) {
  Apply(ScoreFixture().Staff(u"One", "q:14 text:a q:16 q:18:& / //"));
  g_ScoreEditor.caretLine = 0;
  g_ScoreEditor.pointerX = kRowLeft + kObjectStep + 10;  // just right of q:16's left edge
  ASSERT_TRUE(LoadCaretObject(false));
  EXPECT_FALSE(g_ScoreEditor.insertBefore);
  EXPECT_EQ(g_ScoreEditor.editLength, 0);
  EXPECT_EQ(g_ScoreCaretState.caret, 3);  // q:16 and its column mate q:18
  g_ScoreEditor.pointerX = kRowLeft + 10;
  ASSERT_TRUE(LoadCaretObject(false));
  EXPECT_EQ(g_ScoreCaretState.caret, 1);  // q:14 and its text
  EXPECT_EQ(g_ScoreEditor.caretBox[0], kRowLeft + 10);
  EXPECT_EQ(g_ScoreEditor.caretBox[1], kRowLeft + 40);
}

// Fixes the boundary between the two behaviours: a rest of one bar leaves staff 2 as it was, while
// three bars here, and two bars in `kKinds`, are written into both staves.
TEST_F(StaffStreamEditorTest, OneBarRestStaysInItsStaffAndLongerRestsGoEverywhere) {
  Apply(ScoreFixture().Staff(u"One", kBase).Staff(u"Two", kBase));
  InsertAfter(8, ObjectOf("R:1"));
  EXPECT_STAFF(1, "clef:treble key:+1 time:4/4 q:12 | q:14 q:16 q:18 | R:1 q:20 / //");
  EXPECT_STAFF(2, kBase);
  Apply(ScoreFixture().Staff(u"One", kBase).Staff(u"Two", kBase));
  InsertAfter(8, ObjectOf("R:3"));
  for (int s : {1, 2}) EXPECT_STAFF(s, "clef:treble key:+1 time:4/4 q:12 | q:14 q:16 q:18 | R:3 q:20 / //");
}

TEST_F(StaffStreamEditorTest, SystemEndGoesIntoEveryStreamAndOnlyTheSameMarkReplacesIt) {
  Apply(ScoreFixture().Staff(u"One", kBase).Staff(u"Two", kBase));
  InsertAfter(5, ObjectOf("/"));
  const std::string split = "clef:treble key:+1 time:4/4 q:12 | q:14 / q:16 q:18 | q:20 / //";
  EXPECT_STAFF(1, split);
  EXPECT_STAFF(2, split);
  // Stream 0 is the base staff and stream 9 has no fixture staff, yet both gain the mark. System
  // ends must agree in number across all streams, or the systems of different streams would no
  // longer correspond.
  EXPECT_STAFF(0, "/ / //");
  EXPECT_STAFF(9, "/ / //");
  ExpectStreamsWalk("system split");
  LayOutPage();
  // Clears the step taken by the split, so that `CanUndoScoreEdit` being false further down proves
  // that both refused replacements took no snapshot.
  ResetScoreUndo();
  ReplaceAt(6, ObjectOf("q:16"));  // the new system end
  ReplaceAt(5, ObjectOf("/"));     // a chord
  EXPECT_STAFF(1, split);
  EXPECT_FALSE(CanUndoScoreEdit());
  // Deletion is allowed where replacement was not: taking out item 6 removes the mark from the
  // other streams too and joins the systems again.
  DeleteAt(6);
  EXPECT_STAFF(1, kBase);
  EXPECT_STAFF(0, "/ //");
  ExpectStreamsWalk("systems joined");
}

TEST_F(StaffStreamEditorTest, KeySignatureWithCommandGoesIntoEveryStaffButTablature) {
  Apply(ScoreFixture()
            .Staff(u"One", kBase)
            .Staff(u"Two", kBase)
            .TabStaff(u"Tab", "q:1 | q:2 q:3 q:4 | q:5 / //"));
  Key_SetState(kKeyCommand, true);
  InsertAfter(4, ObjectOf("key:+3"));
  // The key state is global and outlasts the insertion, so it is released at once; otherwise later
  // edits would still see the command key held down.
  Key_SetState(kKeyCommand, false);
  const std::string expected = "clef:treble key:+1 time:4/4 q:12 | key:+3 q:14 q:16 q:18 | q:20 / //";
  EXPECT_STAFF(1, expected);
  EXPECT_STAFF(2, expected);
  EXPECT_STAFF(3, "q:1 | q:2 q:3 q:4 | q:5 / //");
  ExpectStreamsWalk("command key");
}

// The line has one clef and one key signature. Deleting the clef changes nothing, while deleting
// the key writes `key:0h` in its place, so the line keeps an object there, and caret and hover are
// set to -1, no item.
TEST_F(StaffStreamEditorTest, OnlyClefOfALineStaysAndOnlyKeyBecomesTheEmptyKey) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble key:+2 q:14 / //"));
  DeleteAt(0);
  EXPECT_STAFF(1, "clef:treble key:+2 q:14 / //");
  LayOutPage();
  DeleteAt(1);
  EXPECT_STAFF(1, "clef:treble key:0h q:14 / //");
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  EXPECT_EQ(g_ScoreHover.item, -1);
}

TEST_F(StaffStreamEditorTest, ClefChangeWithRewritingTurnsFollowingEqualClefsUpToTheFirstThatDiffers) {
  g_RewriteNotes = true;
  Apply(ScoreFixture().Staff(u"One",
                             "clef:treble q:16 | clef:treble q:16 | clef:alto q:16 | clef:treble q:16 / //"));
  const std::vector<uint8_t> before = StreamBytes(1);
  ReplaceAt(0, ObjectOf("clef:bass"));
  const std::vector<uint8_t> after = StreamBytes(1);
  ASSERT_EQ(after.size(), before.size());
  std::vector<uint8_t> clefs;
  ForEachScoreObject(after.data(), after.size(), 5, 0, [&](size_t, const uint8_t* o, int) {
    if ((o[0] & 7) == 1) clefs.push_back(o[0]);
    return true;
  });
  // The low three bits of the first byte are the kind and the rest is the clef type: 0x39 is type
  // 7 (bass), 0x21 type 4 (alto), 0x09 type 1 (treble). The second treble follows the change, the
  // alto clef stops it, and the treble behind the alto stays.
  EXPECT_EQ(clefs, (std::vector<uint8_t>{0x39, 0x39, 0x21, 0x09}));
  // The clef takes two bytes and a chord has five bytes ahead of its heads, so index 7 is the head
  // of the first note.
  EXPECT_NE(after[2 + 5], before[2 + 5]) << "the first note is written for the bass clef";
  ExpectStreamsWalk("clef rewrite");
}

// Item 2 is the chord behind the tie. The tie is not removed with it: a five-byte placeholder
// stands in its place, and the remaining q:16 does not become the tie's new end.
TEST_F(StaffStreamEditorTest, DeletingAChordTurnsItsTieIntoThePlaceholder) {
  Apply(ScoreFixture().Staff(u"One", "q:14 tie q:16 q:16 / //"));
  DeleteAt(2);
  EXPECT_STAFF(1, "q:14 raw:fe,01,00,40,0a q:16 / //");
}

TEST_F(StaffStreamEditorTest, DeletingABeamedEighthRecomputesTheStemsOfItsGroup) {
  g_RewriteNotes = true;
  // A beam group written with stems up although its heads lie high: the rule turns them down.
  Apply(ScoreFixture().Staff(u"One", "e:20:n e:22:b e:24:b q:14 / //"));
  DeleteAt(0);
  const std::vector<uint8_t> stream = StreamBytes(1);
  // Chords with one head are six bytes long, so after the deletion they start at 0, 6 and 12. Bit
  // 0x20 of byte 4 means stem down; the heads left in the group, 22 and 24, have a mean of 23,
  // which is high enough for it.
  EXPECT_NE(stream[4] & 0x20, 0) << "first chord left in the group";
  EXPECT_NE(stream[6 + 4] & 0x20, 0) << "second chord left in the group";
  EXPECT_EQ(stream[12 + 4] & 0x20, 0) << "the quarter outside the group";
}

// Unlike the treble to bass change, this one does not stop at a clef that differs: bass and alto
// are both replaced, the latter even behind a system end.
TEST_F(StaffStreamEditorTest, PercussionClefReplacesTheLaterClefsOfThePage) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:14 | clef:bass q:16 / clef:alto q:16 / //"));
  ReplaceAt(0, ObjectOf("clef:perc"));
  EXPECT_STAFF(1, "clef:perc q:14 | clef:perc q:16 / clef:perc q:16 / //");
}

TEST_F(StaffStreamEditorTest, EditsChangeTheLaterPagesStartsOfTheirStreamOnly) {
  Apply(ScoreFixture()
            .Staff(u"One", "q:14 q:16 / // q:18 / // q:20 / //")
            .Staff(u"Two", "q:14 q:16 / // q:18 / // q:20 / //"));
  const ScorePageEntry page2 = g_ScorePageStarts[1], page3 = g_ScorePageStarts[2];
  // Page 2 of staff 1 starts at 14 (two chords of six bytes, a system end and a page end), so
  // these eight bytes move it to 22. Deleting the six-byte q:14 later brings it back to 16.
  InsertAfter(0, ObjectOf("q:12,14,16"));  // 8 bytes
  for (int s = 0; s < kScoreStreamCount; ++s) {
    EXPECT_EQ(g_ScorePageStarts[1].offsets[s], page2.offsets[s] + (s == 1 ? 8 : 0)) << s;
    EXPECT_EQ(g_ScorePageStarts[2].offsets[s], page3.offsets[s] + (s == 1 ? 8 : 0)) << s;
  }
  LayOutPage();
  DeleteAt(0);
  EXPECT_STAFF(1, "q:12,14,16 q:16 / // q:18 / // q:20 / //");
  EXPECT_EQ(g_ScorePageStarts[1].offsets[1], page2.offsets[1] + 8 - 6);
  ExpectStreamsWalk("page starts");
}

// A stream at the editor's limit: an edit that would make it longer is refused with a message and
// changes nothing (not the other staves either, and no undo step is taken).
TEST_F(StaffStreamEditorTest, EditThatWouldMakeAStreamTooLongIsRefusedAndChangesNothing) {
  Apply(ScoreFixture().Staff(u"One", kBase).Staff(u"Two", kBase));
  // Staff 2 filled up to the limit exactly: placeholders and one staff text of the odd rest.
  const int32_t room = kStaffStreamMaxBytes - g_ScoreDocument.staves[2].length;
  // The text must have an odd length and leave a multiple of five for the placeholders. Starting
  // at 5, one of 5, 7, 9, 11 or 13 always fits: with a room that leaves 2 when divided by five, it
  // is 7.
  int32_t textBytes = 5;
  while ((room - textBytes) % 5 != 0 || textBytes % 2 == 0) ++textBytes;
  std::vector<uint8_t> filler(static_cast<size_t>(room - textBytes), 0xFE);
  for (size_t i = 0; i < filler.size(); i += 5) std::fill_n(filler.begin() + i + 1, 4, 0);
  // The second byte holds the object's length less three, so it has to match the padding of 'x'
  // that `resize` adds, or a walk through the stream would lose its place.
  filler.insert(filler.end(), {0x07, static_cast<uint8_t>(textBytes - 3), 0, 0, 0});
  filler.resize(static_cast<size_t>(room), 'x');
  const int32_t end = g_ScoreDocument.staves[2].length - 3;  // before "/ // end"
  // Writes straight into the stream, past the editor's commit, so no undo step or message comes
  // from the filling. The bytes go in behind staff 2's last chord, which keeps the offset of item
  // 14 valid.
  ASSERT_TRUE(ReplaceStaffStreamBytes(2, end, 0, filler.data(), static_cast<int32_t>(filler.size())));
  ASSERT_EQ(g_ScoreDocument.staves[2].length, kStaffStreamMaxBytes);
  const std::vector<uint8_t> one = StreamBytes(1), two = StreamBytes(2);
  const int items = g_ScorePageBoxes.count, undo = g_ScoreUndoCount;
  const size_t alerts = AlertCount();
  struct Edit {
    const char* word;
    bool replace;
    int item;
  };
  // Into staff 2; into every staff; over an object of staff 2; over an object of every staff.
  const Edit edits[] = {
      {"q:10,12,14,16", false, 14}, {"||", false, 4}, {"text:far", true, 14}, {"time:3/4", true, 4}};
  for (const Edit& edit : edits) {
    if (edit.replace) {
      ReplaceAt(edit.item, ObjectOf(edit.word));
    } else {
      InsertAfter(edit.item, ObjectOf(edit.word));
    }
    EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_stafflong") << edit.word;
    // The "||" and "time:3/4" edits start in staff 1, which has room, and fail only because of
    // staff 2. Staff 1 being unchanged shows that no staff is written before all of them are known
    // to fit.
    EXPECT_EQ(StreamBytes(1), one) << edit.word;
    EXPECT_EQ(StreamBytes(2), two) << edit.word;
    EXPECT_EQ(g_ScorePageBoxes.count, items) << edit.word;
    EXPECT_EQ(g_ScoreUndoCount, undo) << edit.word;
  }
  EXPECT_EQ(AlertCount(), alerts + 4);
  EXPECT_EQ(g_ScoreSaved, 1);
  // A replacement of the same length still goes in.
  ReplaceAt(14, ObjectOf("q:20"));
  EXPECT_EQ(g_ScoreSaved, 0);
}

TEST_F(StaffStreamEditorTest, ItemLookupsAndSelectionCompaction) {
  Apply(ScoreFixture().Staff(u"One", "q:14 q:16 / //").Staff(u"Two", "q:18 q:20 / //"));
  EXPECT_EQ(FindItemAt(2, g_ScorePageBoxes.boxes[4].offset), 4);
  EXPECT_EQ(FindItemAt(2, 99), -1);
  EXPECT_EQ(FindItemLine(1), 1);  // row 1 starts at item 3
  // The result holds the row in its upper sixteen bits and the place within the row in the lower
  // ones: item 1 is row 0, place 1, and item 3 is row 1, place 0.
  EXPECT_EQ(FindItemLine(3), 0x10000);
  g_ScoreCaretState.caret = 1;
  g_ScoreCaretState.selection[0] = 4;
  g_ScoreCaretState.selectionCount = 1;
  EXPECT_TRUE(IsCaretOrSelected(1, g_ScorePageBoxes.boxes[1].offset));
  EXPECT_TRUE(IsCaretOrSelected(2, g_ScorePageBoxes.boxes[4].offset));
  EXPECT_FALSE(IsCaretOrSelected(1, 0));
  struct Case {
    std::vector<int16_t> selection;
    int caret, count;
  };
  // Entries of -1 are dropped. A single survivor becomes the caret and leaves the selection empty,
  // no survivor sets the caret to -1, and two or more stay selected with the caret, 9, untouched.
  const Case cases[] = {{{-1, 5, -1}, 5, 0}, {{-1, -1}, -1, 0}, {{3, -1, 7}, 9, 2}};
  for (const Case& c : cases) {
    g_ScoreCaretState.caret = 9;
    std::copy(c.selection.begin(), c.selection.end(), g_ScoreCaretState.selection);
    g_ScoreCaretState.selectionCount = static_cast<int16_t>(c.selection.size());
    CompactSelection();
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret);
    EXPECT_EQ(g_ScoreCaretState.selectionCount, c.count);
  }
  // Reads what the last case left behind: 7 has moved from index 2 to 1, over the dropped entry.
  EXPECT_EQ(g_ScoreCaretState.selection[1], 7);
}

TEST_F(StaffStreamEditorTest, DeletingWithASelectionMarksTheDeletedEntryAndShiftsTheLaterOnes) {
  Apply(ScoreFixture().Staff(u"One", "q:14 q:16 q:18 q:20 / //"));
  const int16_t selection[] = {0, 1, 3};
  std::copy(std::begin(selection), std::end(selection), g_ScoreCaretState.selection);
  g_ScoreCaretState.selectionCount = 3;
  g_ScoreCaretState.caret = 1;
  DeleteCaretObject(true, false);
  EXPECT_STAFF(1, "q:14 q:18 q:20 / //");
  EXPECT_EQ(g_ScoreCaretState.selection[0], 0);
  // The deleted item's entry becomes -1 but keeps its slot, and item 3 is renumbered to 2 because
  // one item before it has gone. The array is not shortened here; `CompactSelection` is what drops
  // such entries.
  EXPECT_EQ(g_ScoreCaretState.selection[1], -1);
  EXPECT_EQ(g_ScoreCaretState.selection[2], 2);
  EXPECT_EQ(g_ScoreSaved, 1) << "the caller finishes a selection edit once";
}

}  // namespace
}  // namespace score_test
