// The key dispatcher: each key on a caret chord (table), per-item keys on a selection as one
// undo step, navigation over the items of a page, Select All and Escape.
#include "score/commands/score_key_dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "host/clock.h"
#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/commands/score_clipboard.h"
#include "score/files/score_undo.h"
#include "score/pages/page_item_object.h"
#include "score/pages/score_page_switch.h"
#include "score/pointer/score_mouse_editing.h"

namespace score_test {
namespace {

using namespace score_key;

class ScoreKeyDispatchTest : public CommandTest {};

struct KeyCase {
  const char* name;
  int code;
  const char* before;  // item 1 is the caret chord, its top head flagged alone
  const char* after;
};

const KeyCase kKeys[] = {
    {"Up", kUp, "q:12", "q:13"},
    {"Down", kDown, "q:12", "q:11"},
    {"Command+Up", kOctaveUp, "q:12", "q:19"},
    {"Command+Down", kOctaveDown, "q:12", "q:5"},
    {"step up", kStepUp, "q:12", "q:13"},
    {"Down refused at the lowest position", kDown, "q:1", "q:1"},
    {"Up moves only the flagged top head", kUp, "q:10,12", "q:10,13"},
    {"digit 3: a third above", '3', "q:12", "q:12,14"},
    {"Shift+3: a third below", 183, "q:12", "q:10,12"},
    {"Shift+3 onto a position the chord has", 183, "q:10,12", "q:10,12"},
    {"digit beyond the staff", '3', "q:30", "q:30"},
    {"X flips the stem", kStemFlip, "q:12", "q:12:d"},
    {"Delete", kDelete, "q:12", ""},
    {"Backspace", kBackspace, "q:12", ""},
    {"an unknown key", 'Q', "q:12", "q:12"},
};

TEST_F(ScoreKeyDispatchTest, EachKeyOnACaretChordGivesItsCommand) {
  for (const KeyCase& c : kKeys) {
    const std::string staff = std::string("clef:treble ") + c.before + " q:20 | / //";
    Apply(ScoreFixture().Staff(u"One", staff));
    ResetScoreUndo();
    CaretOn(1);
    const int heads = g_ScoreEditor.editBuffer[0] >> 3;
    std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{0});
    g_HeadFlags[heads - 1] = 1;
    HandleScoreKey(c.code);
    const std::string after = std::string("clef:treble ") + c.after + (*c.after ? " " : "") + "q:20 | / //";
    EXPECT_STAFF(1, after);
    ExpectStreamsWalk(c.name);
    if (staff != after) {
      ASSERT_TRUE(UndoScoreEdit()) << c.name;
      EXPECT_STAFF(1, staff);
    }
  }
}

// On a TAB staff digits type the fret of the selected heads: a digit within a second of the last
// one follows the fret of the first selected head (head 0's when none is selected), a number of
// 32 or more starts again at the digit. Heads keep their strings.
TEST_F(ScoreKeyDispatchTest, DigitsOnATabStaffTypeTheFretOfTheSelectedHeads) {
  struct Case {
    const char* name;
    std::vector<int> flagged;  // the caret chord's selected heads
    const char* keys;          // typed 0.5 s apart
    const char* text;          // the fret digits typed then
    const char* after;         // the caret chord then
  } const kCases[] = {
      {"one head, two digits", {1}, "12", "12", "q:2/1,12/2"},
      {"both heads", {0, 1}, "9", "9", "q:9/1,9/2"},
      {"32 or more starts again", {0}, "40", "0", "q:0/1,7/2"},
      // With no head selected the digits follow head 0's fret and no head changes.
      {"no head selected", {}, "53", "23", "q:2/1,7/2"},
  };
  host::Clock_InstallManual(100'000'000);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    host::Clock_Advance(5'000'000);  // a new fret number
    const std::string before = "clef:tab6 q:2/1,7/2 q:5/3 | / //";
    Apply(ScoreFixture().TabStaff(u"Guitar", before));
    CaretOn(1);
    ClearHeadFlags();
    for (const int head : c.flagged) SetHeadFlag(head);
    for (const char* key = c.keys; *key != 0; ++key) {
      HandleScoreKey(*key);
      host::Clock_Advance(500'000);
    }
    EXPECT_STREQ(g_FretEntryText, c.text);
    EXPECT_STAFF(1, std::string("clef:tab6 ") + c.after + " q:5/3 | / //");
  }
  host::Clock_UseReal();
}

// The first selected head of a chord counts only its own heads; other items count all 31 flags.
TEST_F(ScoreKeyDispatchTest, TheFirstSelectedHeadIsAmongTheItemsHeads) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,12,14 r:q q: | / //"));
  struct Case {
    int item;  // 1 a chord of three heads, 2 a rest, 3 a chord without heads
    std::vector<int> flagged;
    int first;
  } const kCases[] = {
      {1, {2}, 2}, {1, {1, 2}, 1}, {1, {}, 0}, {1, {5}, 0}, {2, {5}, 5}, {2, {30}, 30}, {3, {4}, 0},
  };
  for (const Case& c : kCases) {
    ClearHeadFlags();
    for (const int head : c.flagged) SetHeadFlag(head);
    EXPECT_EQ(FirstSelectedHead(c.item), c.first) << c.item << " " << testing::PrintToString(c.flagged);
  }
}

// Command+2..9 make a tuplet on the caret chord that is bracketed as the tuplet sheet's bracket
// choice (asked through the hooks) says.
TEST_F(ScoreKeyDispatchTest, CommandDigitTupletsFollowTheSheetsBracketChoice) {
  static bool choice = false;
  for (const bool bracket : {false, true}) {
    choice = bracket;
    g_Hooks.tupletBracketChoice = [] { return choice; };
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 q:14 q:16 q:18 | / //"));
    ResetScoreUndo();
    CaretOn(1);
    HandleScoreKey(131);  // Command+3
    const std::vector<uint8_t> bytes = StreamBytes(1);
    int tuplets = 0;
    ForEachScoreObject(bytes.data(), bytes.size(), g_ScoreStreamVersion, 0,
                       [&](size_t, const uint8_t* o, int) {
                         if (o[0] != 0x86) return true;
                         ++tuplets;
                         EXPECT_EQ(o[3] & 0x7F, 3) << bracket;
                         EXPECT_EQ((o[3] & 0x80) != 0, bracket);
                         return true;
                       });
    EXPECT_EQ(tuplets, 1) << bracket;
    ExpectStreamsWalk(bracket ? "bracketed" : "unbracketed");
  }
  Hooks_ResetForTests();
}

TEST_F(ScoreKeyDispatchTest, DownOnASelectionMovesEveryHeadOfEveryChordInOneUndoStep) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 q:12 r:q q:16 | / //"));
  ResetScoreUndo();
  HandleScoreKey(kSelectAll);
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 5);  // the clef, three chords and the rest
  HandleScoreKey(kDown);
  EXPECT_STAFF(1, "clef:treble q:9,13 q:11 r:q q:15 | / //");
  ASSERT_TRUE(UndoScoreEdit());
  EXPECT_STAFF(1, "clef:treble q:10,14 q:12 r:q q:16 | / //");
  EXPECT_FALSE(CanUndoScoreEdit());
}

struct MoveCase {
  const char* name;
  int code;
  int caret;  // -1: none
  int expectCaret;
  std::vector<int> expectSelection;
};

// Items: clef 0, time 1, chords 2-3, bar line 4, chords 5-6, bar line 7, chord 8, bar line 9.
const MoveCase kMoves[] = {
    {"Right to the next chord", kRight, 2, 3, {}},
    {"Right over the bar line is the bar line", kRight, 3, 4, {}},
    {"Left", kLeft, 5, 4, {}},
    {"Tab from nothing starts at the second item", kTab, -1, 1, {}},
    {"Command+Right to the first item of the next bar", kBarRight, 2, 5, {}},
    {"Command+Left on a bar's first note to the previous bar", kBarLeft, 8, 5, {}},
    {"Command+Left in the page's first bar stays", kBarLeft, 3, 3, {}},
    {"Shift+Right over the bar line", kShiftRight, 3, -1, {3, 5}},
    {"Command+Shift+Right to the bar's end", kBarSelectRight, 2, -1, {2, 3}},
};

TEST_F(ScoreKeyDispatchTest, NavigationMovesTheCaretOrExtendsTheSelection) {
  for (const MoveCase& c : kMoves) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:10 q:12 | q:14 q:16 | q:18 | / //"));
    if (c.caret >= 0) CaretOn(c.caret);
    EXPECT_TRUE(HandleScoreKey(c.code)) << c.name;
    EXPECT_EQ(g_ScoreCaretState.caret, c.expectCaret) << c.name;
    const std::vector<int> selection(g_ScoreCaretState.selection,
                                     g_ScoreCaretState.selection + g_ScoreCaretState.selectionCount);
    EXPECT_EQ(selection, c.expectSelection) << c.name;
  }
}

TEST_F(ScoreKeyDispatchTest, MovingPastAStaffOriginMarkChangesThePageStaffAndScrollsToTheCaret) {
  // Items: row 0: clef 0, q:10 1, bar line 2, system end 3; row 1: the staff's origin mark 4,
  // q:12 5, bar line 6, system end 7.
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / raw:87,04,00,00,00,00,00 q:12 | / //"));
  ASSERT_EQ(PageItemObject(4)[0], 0x87);
  WatchScoreScroll();
  g_ScoreEditor.currentLine = 0;  // the first line's staff pop-up was used
  CaretOn(2);
  struct Step {
    const char* what;
    int code;
    int32_t caret, line, targetY, scrollV;
  };
  const Step steps[] = {
      {"Right onto the next line's chord", kRight, 5, 1, kRowTop + kRowStep + 50,
       kRowTop + kRowStep + 50 - 150},
      {"Left back onto the first line's bar line", kLeft, 2, 0, kRowTop + 50, kRowTop + 50 - 150},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(HandleScoreKey(s.code)) << s.what;
    EXPECT_EQ(g_ScoreCaretState.caret, s.caret) << s.what;
    EXPECT_EQ(g_ScoreEditor.currentLine, s.line) << s.what;
    EXPECT_EQ(g_PageImageTarget.shownLine, s.line) << s.what;
    EXPECT_EQ(g_PageImageTarget.x, kRowLeft) << s.what;
    EXPECT_EQ(g_PageImageTarget.y, s.targetY) << s.what;
    EXPECT_EQ(g_ViewScrollV, s.scrollV) << s.what;
  }
  Hooks_ResetForTests();
}

TEST_F(ScoreKeyDispatchTest, EscapeClearsCaretAndSelectionAndArrowsWithoutCaretScroll) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  CaretOn(1);
  EXPECT_TRUE(HandleScoreKey(kEscape));
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  EXPECT_TRUE(HandleScoreKey(kRight));  // scrolls the view; no caret appears
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  EXPECT_STAFF(1, "clef:treble q:10 | / //");
}

TEST_F(ScoreKeyDispatchTest, KeysAreRefusedWhileADragRunsAndUndoKeysAreUndoAndRedo) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  ResetScoreUndo();
  CaretOn(1);
  g_ScoreDragInProgress = true;
  EXPECT_FALSE(HandleScoreKey(kUp));
  g_ScoreDragInProgress = false;
  g_HeadFlags[0] = 1;
  HandleScoreKey(kUp);
  EXPECT_STAFF(1, "clef:treble q:11 | / //");
  HandleScoreKey(kUndo);
  EXPECT_STAFF(1, "clef:treble q:10 | / //");
  g_ScoreEditLocked = false;  // the restored page has no page data file to unlock it
  HandleScoreKey(kRedo);
  EXPECT_STAFF(1, "clef:treble q:11 | / //");
}

// Select All and Delete empty the score but keep its tempo mark, and every bar emptied gets a
// whole-bar rest; one undo brings everything back.
TEST_F(ScoreKeyDispatchTest, DeletingEverythingKeepsTheTempoMarkAndFillsTheBarsWithBarRests) {
  // raw: a tempo mark (a text of sub-kind 23) after the first note.
  const std::string score = "clef:treble q:10 raw:bf,04,00,00,00,41,00 q:12 | q:14 | / //";
  Apply(ScoreFixture().Staff(u"One", score));
  ResetScoreUndo();
  HandleScoreKey(kSelectAll);
  ASSERT_GT(g_ScoreCaretState.selectionCount, 3);
  HandleScoreKey(kDelete);
  // The tempo mark follows the rest of its bar, where it stood on the page.
  EXPECT_STAFF(1, "clef:treble R:1 raw:bf,04,00,85,00,41,00 | R:1 | / //");
  // The first rest stands inside its bar, between the clef and the bar line.
  const int32_t* clef = g_PageLayout.objectBoxes[0];
  const int32_t* rest = g_PageLayout.objectBoxes[1];
  const int32_t* bar = g_PageLayout.objectBoxes[3];
  EXPECT_GT(rest[0], clef[1]);
  EXPECT_LT(rest[1], bar[0]);
  HandleScoreKey(kUndo);
  EXPECT_STAFF(1, score);
}

// Undo and redo bring the caret back loaded from the restored score: the next Up raises the note
// the score now holds, not the copy the edit undone had made.
TEST_F(ScoreKeyDispatchTest, AfterUndoAndRedoTheCaretEditsTheRestoredNote) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  ResetScoreUndo();
  CaretOn(1);
  g_HeadFlags[0] = 1;
  HandleScoreKey(kUp);
  HandleScoreKey(kUndo);
  g_ScoreEditLocked = false;  // the restored page has no page data file to unlock it
  HandleScoreKey(kUp);
  EXPECT_STAFF(1, "clef:treble q:11 | / //");
  HandleScoreKey(kUp);
  HandleScoreKey(kUndo);
  g_ScoreEditLocked = false;
  HandleScoreKey(kRedo);
  g_ScoreEditLocked = false;
  HandleScoreKey(kUp);
  EXPECT_STAFF(1, "clef:treble q:13 | / //");
}

// The caret and the selection are items of the page that shows them: another page starts with
// neither, so a key pressed there edits nothing that was chosen on the page before.
TEST_F(ScoreKeyDispatchTest, ANewPageStartsWithoutCaretOrSelection) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | / // q:14 q:16 | / //"));
  ResetScoreUndo();
  HandleScoreKey(kSelectAll);
  ASSERT_GT(g_ScoreCaretState.selectionCount, 0);
  ASSERT_TRUE(GoToScorePage(2, false, false, false));
  LayOutPage();  // the window measures the new page
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 0);
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  HandleScoreKey(kDelete);
  EXPECT_STAFF(1, "clef:treble q:10 q:12 | / // q:14 q:16 | / //");
}

}  // namespace
}  // namespace score_test
