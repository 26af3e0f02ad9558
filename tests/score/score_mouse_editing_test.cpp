// The score window's pointer: which item and which heads a click selects for each modifier,
// heads added by double-clicks, the rubber band, and dragging heads, hairpins and texts.
#include "score/pointer/score_mouse_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"
#include "score/commands/score_create_commands.h"
#include "score/files/score_undo.h"
#include "score/pages/page_item_object.h"
#include "score/pointer/score_item_drag.h"

namespace score_test {
namespace {

// Builds small scores from a text notation, feeds clicks straight into HandleScoreMouseDown and
// compares the resulting caret, selection, head flags and staff contents with expected values.
// Click is the common entry: it writes the hovered item into g_ScoreHover and turns a staff
// position into window coordinates through the current page layout, so a score has to be applied
// before a click is built. Modifier keys are global state, held by Hold and released by
// Key_ResetForTests. Drag tests press twice, once plainly to select and once with the drag code,
// before ItemDragStep moves the item and EndScoreDrag finishes.
class ScoreMouseEditingTest : public CommandTest {
 protected:
  void Apply(const ScoreFixture& fixture) {
    CommandTest::Apply(fixture);
    // Several tests apply a fresh score for every case, so undo state from the previous case is
    // dropped before the next one starts.
    ResetScoreUndo();
    // No real pointer moves here, so the hover facts are filled in by hand: the first staff row,
    // and a pointer inside the window.
    SetHoveredStaffRow(0);
    g_ScoreHover.pointerInside = true;
  }
  void TearDown() override {
    // The key state is global; a modifier still held at the end of a test would turn the next
    // test's plain clicks into Shift or Command clicks.
    Key_ResetForTests();
    CommandTest::TearDown();
  }
};

// Window x of document x, and window y (upwards) of staff position `position` of the first row.
int32_t WindowX(int docX) { return static_cast<int32_t>(DocLengthToScreen(docX + GetViewOriginX())); }
// The vertical origin is subtracted where WindowX adds the horizontal one, because y counts
// upwards here. Positions 10 and 14 lie 4 * 3 = 12 document units apart before scaling to the
// screen.
int32_t WindowY(int position) {
  const int upward = StaffPositionBase(1) + 3 * position;  // a normal staff steps 3 units
  return static_cast<int32_t>(DocLengthToScreen(upward - GetViewOriginY()));
}

// Building a click has a side effect: the hovered item is stored globally at once. Build it right
// before it is handled, since a second call replaces the hover of the first. Pass -1 as `hovered`
// for empty space.
WimpMouseClickBlock Click(int32_t hovered, int position, int buttons, int docX = -1) {
  g_ScoreHover.item = hovered;
  WimpMouseClickBlock click;
  // An explicit docX wins; otherwise the click falls 10 units inside the hovered item's box, or at
  // x 2000 when nothing is hovered. The box is read from the current layout, so the item index
  // must exist in the applied score.
  const int x = docX >= 0 ? docX : hovered >= 0 ? g_ScorePageBoxes.boxes[hovered].left + 10 : 2000;
  click.x = WindowX(x);
  click.y = WindowY(position);
  click.buttons = buttons;
  click.icon = -1;
  return click;
}

// Gives the items in the order in which they are stored, not sorted, so the tests also pin down
// that order. A lone caret is not part of it: the list is then empty.
std::vector<int> Selection() {
  return std::vector<int>(g_ScoreCaretState.selection,
                          g_ScoreCaretState.selection + g_ScoreCaretState.selectionCount);
}

// The descriptions of the texts of the first staff.
std::vector<std::string> StaffTexts() {
  std::vector<std::string> texts;
  const std::vector<uint8_t> bytes = StreamBytes(1);
  ForEachScoreObject(bytes.data(), bytes.size(), g_ScoreStreamVersion, 0,
                     [&](size_t, const uint8_t* o, int n) {
                       // The low three bits of an object's first byte are its kind, and 7 is a
                       // text; the upper five bits, the sub-kind, do not matter here.
                       if ((o[0] & 7) == 7) texts.push_back(DescribeScoreObject(o, n, g_ScoreStreamVersion));
                       return true;
                     });
  return texts;
}

// Copies only the first `heads` flags, so a flag set further up goes unnoticed unless the caller
// asks for more. Flag 0 belongs to the lowest head.
std::vector<int> HeadFlags(int heads) { return std::vector<int>(g_HeadFlags, g_HeadFlags + heads); }

// The key stays down for all following clicks until Key_ResetForTests.
void Hold(int key) { Key_SetState(key, true); }

// The other tests aim at heads through WindowY, so its result has to survive the trip back through
// PointerToStaffPosition exactly. One step off would hit a neighbouring position and make their
// failures misleading. Positions 1 and 31 are the ends of the range.
TEST_F(ScoreMouseEditingTest, TheStaffPositionHelperMatchesThePointerReading) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 | / //"));
  for (int position : {1, 10, 16, 31}) EXPECT_EQ(PointerToStaffPosition(WindowY(position), 1, 0), position);
}

// Items are 0 clef, 1 the chord 10,14, 2 q:12, 3 bar line. In the chord, flag 0 is head 10 and
// flag 1 is head 14, so a plain click at 14 gives {0, 1}. A Command click toggles one head: 14
// joins 10, while 10 clicked again leaves no head, and the caret goes with it.
TEST_F(ScoreMouseEditingTest, PlainAndCommandClicksChooseTheCaretAndItsHeads) {
  struct Case {
    const char* what;
    int clickedBefore;  // a head position clicked plainly first, 0 for none
    bool command;
    int position;
    int32_t item;
    int32_t caret;
    std::vector<int> flags;
  };
  const Case cases[] = {
      {"a head alone", 0, false, 14, 1, 1, {0, 1}},
      {"off every head: all heads", 0, false, 20, 1, 1, {1, 1}},
      {"Command adds a head to the selected one", 10, true, 14, 1, 1, {1, 1}},
      {"Command takes the only selected head away: no caret", 10, true, 10, 1, -1, {0, 0}},
      {"empty space: no caret", 0, false, 14, -1, -1, {0, 0}},
      {"a bar line: the whole item", 0, false, 16, 3, 3, {1, 1}},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 q:12 | q:16 | / //"));
    // This click comes before the modifier is held, so it selects one head plainly and gives the
    // Command click something to add to or take from.
    if (c.clickedBefore != 0) HandleScoreMouseDown(Click(1, c.clickedBefore, kClickSelectSingle));
    if (c.command) Hold(kKeyCommand);
    HandleScoreMouseDown(Click(c.item, c.position, kClickSelectSingle));
    Key_ResetForTests();
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret) << c.what;
    // Selecting heads of a single item works through the caret and the flags; it does not create a
    // multi-selection.
    EXPECT_TRUE(Selection().empty()) << c.what;
    EXPECT_EQ(HeadFlags(2), c.flags) << c.what;
  }
}

// The first selected head: the lowest flagged index among the item's heads (a chord's own
// heads, all 31 flags for other items), 0 when none is flagged.
TEST_F(ScoreMouseEditingTest, FirstSelectedHeadLooksOnlyAtTheItemsHeads) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 q:12 | q:16 | / //"));
  HandleScoreMouseDown(Click(1, 14, kClickSelectSingle));
  EXPECT_EQ(FirstSelectedHead(1), 1) << "the clicked upper head";
  HandleScoreMouseDown(Click(1, 20, kClickSelectSingle));
  EXPECT_EQ(FirstSelectedHead(1), 0) << "all heads";
  // The flag is set directly, because the point is an index that the two-head chord does not have.
  // The same flag is then read once for the chord, where it is ignored, and once for the bar line,
  // where it counts.
  ClearHeadFlags();
  SetHeadFlag(5);
  EXPECT_EQ(FirstSelectedHead(1), 0) << "a flag beyond the chord's two heads";
  EXPECT_EQ(FirstSelectedHead(3), 5) << "a bar line counts all flags";
  ClearHeadFlags();
  // With no flag set the result is 0, the same value as for a selected lowest head, so the return
  // value alone does not tell the two apart.
  EXPECT_EQ(FirstSelectedHead(3), 0) << "none flagged";
}

// A multi-selection holds two items or more and leaves no caret; when it shrinks to one, that item
// becomes the caret and the list is emptied. The first clicked item stays in front: Shift from 5
// back to 2 gives 5, 2, 4, with bar 3 left out.
TEST_F(ScoreMouseEditingTest, ShiftAndCommandClicksBuildTheMultiSelection) {
  struct Case {
    const char* what;
    int key;
    std::vector<int32_t> clicks;  // a plain click on the first, the modifier on the rest
    std::vector<int> selection;
    int32_t caret;
  };
  // Items: 0 clef, 1 q:10, 2 q:12, 3 bar, 4 q:14, 5 q:16, 6 bar, 7 time.
  const Case cases[] = {
      {"Shift: every selectable item between, bar lines skipped", kKeyShift, {1, 5}, {1, 2, 4, 5}, -1},
      {"Shift backwards", kKeyShift, {5, 2}, {5, 2, 4}, -1},
      {"Command adds one item", kKeyCommand, {1, 4}, {1, 4}, -1},
      {"Command on the only other item: the caret stays alone", kKeyCommand, {1, 4, 4}, {}, 1},
      {"Shift onto a bar line: nothing joins but the caret", kKeyShift, {2, 3}, {}, 2},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | q:14 q:16 | time:3/4 / //"));
    // Position 20 is on none of the heads in this score, so the click takes the whole item and
    // single-head selection stays out of these cases.
    HandleScoreMouseDown(Click(c.clicks[0], 20, kClickSelectSingle));
    // Held only from the second click on; the first has to be plain to give the selection its
    // starting item.
    Hold(c.key);
    for (std::size_t i = 1; i < c.clicks.size(); ++i)
      HandleScoreMouseDown(Click(c.clicks[i], 20, kClickSelectSingle));
    Key_ResetForTests();
    EXPECT_EQ(Selection(), c.selection) << c.what;
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret) << c.what;
  }
}

// Flags are indexed by the sorted chord, not by the order of entry: adding 6 below 10 and 14 makes
// the new head index 0, hence {1, 0, 0}. Selecting all heads sets flags past the chord's own count
// too, which is why a two-head chord shows three.
TEST_F(ScoreMouseEditingTest, DoubleClicksAddAHeadOrSelectAllHeads) {
  struct Case {
    const char* what;
    int position;
    const char* after;
    std::vector<int> flags;
  };
  const Case cases[] = {
      {"an empty position gets a head, selected alone", 18, "clef:treble q:10,14,18 | / //", {0, 0, 1}},
      {"a new head below sorts first", 6, "clef:treble q:6,10,14 | / //", {1, 0, 0}},
      {"an existing head selects all", 14, "clef:treble q:10,14 | / //", {1, 1, 1}},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 | / //"));
    // Leaves head 10 alone selected, so the results show a change: adding a head must clear this
    // flag, and double-clicking an existing head must widen it to all.
    HandleScoreMouseDown(Click(1, 10, kClickSelectSingle));
    HandleScoreMouseDown(Click(1, c.position, kClickSelectDouble));
    EXPECT_STAFF(1, c.after);
    EXPECT_EQ(HeadFlags(3), c.flags) << c.what;
    // A new head makes the chord's object one byte longer and shifts what follows, so the streams
    // are walked again to see that the object boundaries still fit.
    ExpectStreamsWalk(c.what);
  }
}

// The hook lambda below captures nothing, so it records its calls here. Cleared for each case.
std::vector<int> g_shownUi;

// The list of shown dialogs is compared as a whole, so a second call fails a case just as a
// missing one does. An empty list, as for a double-click on a chord's head, means the hook must
// stay untouched.
TEST_F(ScoreMouseEditingTest, DoubleAndContextClicksOpenTheItemsDialogOrMenu) {
  struct Case {
    const char* what;
    int32_t item;
    int buttons;
    std::vector<int> shown;
  };
  // Items: 0 clef, 1 key, 2 time, 3 q:10, 4 bar rest, 5 bar line.
  const Case cases[] = {
      {"double-click on a clef", 0, kClickSelectDouble, {kScoreItemUiClefDialog}},
      {"context click on a clef", 0, kClickContext, {kScoreItemUiClefDialog}},
      {"double-click on a key signature", 1, kClickSelectDouble, {kScoreItemUiKeySigDialog}},
      {"double-click on a time signature", 2, kClickSelectDouble, {kScoreItemUiTimeSigDialog}},
      {"double-click on a bar rest", 4, kClickSelectDouble, {kScoreItemUiBarRestDialog}},
      {"double-click on a bar line: its menu", 5, kClickSelectDouble, {kScoreItemUiBarlineMenu}},
      {"right button on a chord: the create menu", 3, kClickRightButton, {kScoreItemUiCreateMenu}},
      {"context click on empty space: the create menu", -1, kClickContext, {kScoreItemUiCreateMenu}},
      {"double-click on a chord: none", 3, kClickSelectDouble, {}},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble key:+2 time:3/4 q:10 R:4 | / //"));
    g_shownUi.clear();
    // Replaces the real dialog or menu with a recorder that keeps the identifier and drops the two
    // other arguments.
    g_Hooks.showScoreItemUi = [](int32_t which, int32_t, int32_t) { g_shownUi.push_back(which); };
    HandleScoreMouseDown(Click(c.item, 10, c.buttons));
    EXPECT_EQ(g_shownUi, c.shown) << c.what;
    // Besides opening something, the click also makes the item the caret. Empty space has no item
    // to compare with, so that case is left out.
    if (c.item >= 0) {
      EXPECT_EQ(g_ScoreCaretState.caret, c.item) << c.what;
    }
  }
}

// The head count sits in the upper five bits of the chord's first byte, so 31 is the largest it
// can hold. A further head would not fit, and the staff has to come back unchanged.
TEST_F(ScoreMouseEditingTest, AChordOfThirtyOneHeadsTakesNoMore) {
  std::string heads;
  // Builds "1,2,3" and so on up to 31, with the comma put before every number but the first.
  for (int p = 1; p <= 31; ++p) heads += (p > 1 ? "," : "") + std::to_string(p);
  const std::string staff = "clef:treble q:" + heads + " | / //";
  Apply(ScoreFixture().Staff(u"One", staff));
  HandleScoreMouseDown(Click(1, 40, kClickSelectSingle));
  HandleScoreMouseDown(Click(1, 40, kClickSelectDouble));
  EXPECT_STAFF(1, staff);
}

TEST_F(ScoreMouseEditingTest, OptionClickWithAMultiSelectionReportsAndChangesNothing) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | / //"));
  HandleScoreMouseDown(Click(1, 20, kClickSelectSingle));
  Hold(kKeyCommand);
  HandleScoreMouseDown(Click(2, 20, kClickSelectSingle));
  // Command is released first so that the next click is judged by its adjust button code alone.
  Key_ResetForTests();
  ASSERT_EQ(Selection().size(), 2u);
  // The report counter is global and may not start at 0, so the test compares it with its value
  // before the click.
  const int32_t reports = g_ScoreDiagnostics.reportCount;
  HandleScoreMouseDown(Click(2, 20, kClickAdjustSingle));
  EXPECT_EQ(g_ScoreDiagnostics.reportCount, reports + 1);
  EXPECT_STREQ(g_ScoreDiagnostics.lastKey, "ER_nocopym");
  EXPECT_STAFF(1, "clef:treble q:10 q:12 | / //");
}

// Option-clicks arrive as the adjust button code, so no key is held. The source stays where it is:
// the text Hi appears twice afterwards, once at its old place and once behind q:12. A refused copy
// leaves the stream as it was.
TEST_F(ScoreMouseEditingTest, OptionClickCopiesTheCaretToWhereThePointerIs) {
  struct Case {
    const char* what;
    int32_t caret;
    int32_t target;  // -1: empty staff space at the x of item 3
    int position;
    const char* after;
  };
  // Items: 0 clef, 1 q:10, 2 text "Hi", 3 q:12, 4 bar line.
  const Case cases[] = {
      {"a text onto another note", 2, 3, 20, "clef:treble q:10 text:Hi q:12 text:Hi | / //"},
      {"a chord onto a bar line is refused", 1, 4, 20, "clef:treble q:10 text:Hi q:12 | / //"},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:Hi q:12 | / //"));
    // Position 30 is clear of the heads, so the caret item is taken whole and not as a single
    // head.
    HandleScoreMouseDown(Click(c.caret, 30, kClickSelectSingle));
    HandleScoreMouseDown(Click(c.target, c.position, kClickAdjustSingle));
    EXPECT_STAFF(1, c.after);
    ExpectStreamsWalk(c.what);
  }
}

// The number of flagged heads in the caret chord decides what the click means. Clicked at 20 the
// chord has all heads selected and replaces the target; clicked at 10 it has one, and the click
// edits the target's heads instead. Adding 20 to q:12 gives 12,20 with only the new upper head
// flagged, hence {0, 1}.
TEST_F(ScoreMouseEditingTest, OptionClickOntoAnotherChordWorksOnItsHeadsUnlessAllHeadsWereSelected) {
  struct Case {
    const char* what;
    int caretPosition;  // where the caret chord q:10,14 was clicked: a head alone, or all heads
    int position;       // where the other chord is Option-clicked
    const char* after;
    int32_t caret;
    std::vector<int> flags;
  };
  // Items: 0 clef, 1 q:10,14, 2 q:12, 3 bar line.
  const Case cases[] = {
      {"all heads: the chord replaces the other", 20, 20, "clef:treble q:10,14 q:10,14 | / //", 2, {1, 1}},
      {"one head, an empty position: a head added there",
       10,
       20,
       "clef:treble q:10,14 q:12,20 | / //",
       2,
       {0, 1}},
      {"one head, on a head: that head alone selected", 10, 12, "clef:treble q:10,14 q:12 | / //", 2, {1, 0}},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10,14 q:12 | / //"));
    HandleScoreMouseDown(Click(1, c.caretPosition, kClickSelectSingle));
    HandleScoreMouseDown(Click(2, c.position, kClickAdjustSingle));
    EXPECT_STAFF(1, c.after);
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret) << c.what;
    EXPECT_EQ(HeadFlags(2), c.flags) << c.what;
    ExpectStreamsWalk(c.what);
  }
}

// The lowest head lands on the clicked position and the others keep their distance: 10,14 placed
// at 6 becomes 6,10, and at 18 becomes 18,22. The stem is worked out anew and not copied, so a
// stem-down chord at 20 turns stem-up at 8, while the voice is kept and voice 2 stays stem-down
// even at 6.
TEST_F(ScoreMouseEditingTest, OptionClickOntoEmptySpaceMovesTheCopyAndSetsItsStem) {
  struct Case {
    const char* what;
    const char* staff;
    int position;
    const char* after;
  };
  // The caret is item 1; the copy goes onto the empty space after the last chord.
  const Case cases[] = {
      {"voice 1 low: stem up", "clef:treble q:10,14 q:12 | / //", 6,
       "clef:treble q:10,14 q:12 q:6,10 | / //"},
      {"voice 1 high: stem down", "clef:treble q:10,14 q:12 | / //", 18,
       "clef:treble q:10,14 q:12 q:18,22:d | / //"},
      {"voice 2: stem down", "clef:treble q:10:v1 q:12 | / //", 6, "clef:treble q:10:v1 q:12 q:6:v1d | / //"},
      {"a stem-down chord of voice 1 low: stem up", "clef:treble q:20:d q:12 | / //", 8,
       "clef:treble q:20:d q:12 q:8 | / //"},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", c.staff));
    HandleScoreMouseDown(Click(1, 30, kClickSelectSingle));
    // Nothing is hovered and x lies 30 units past the last chord's box, so the place in the staff
    // has to come from the pointer alone.
    HandleScoreMouseDown(Click(-1, c.position, kClickAdjustSingle, g_ScorePageBoxes.boxes[2].right + 30));
    EXPECT_STAFF(1, c.after);
    ExpectStreamsWalk(c.what);
  }
}

// Items are 0 clef, 1 time, 2 q:14, 3 q:16. The copy of q:16 is dropped at the x of item 2 and at
// position 10, so it becomes head 10 and joins head 14. The original q:16 remains.
TEST_F(ScoreMouseEditingTest, AChordCopiedOntoTheTimeOfAnotherBecomesOneChordWithIt) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:14 q:16 | / //"));
  HandleScoreMouseDown(Click(3, 30, kClickSelectSingle));
  HandleScoreMouseDown(Click(-1, 10, kClickAdjustSingle, g_ScorePageBoxes.boxes[2].left + 10));
  EXPECT_STAFF(1, "clef:treble time:4/4 q:10,14 q:16 | / //");
  // The upper five bits of a chord's first byte are its head count, so 2 here means that the edit
  // buffer holds the merged chord and not the single-head copy.
  ASSERT_EQ(g_ScoreEditor.editBuffer[0] >> 3, 2) << "the caret is the merged chord";
  ExpectStreamsWalk("merged");
}

// In the notation a TAB head is fret/string. The lowest string goes from 1 to the clicked 3, so
// both heads move up two strings: 3/1,5/2 becomes 3/3,5/4.
TEST_F(ScoreMouseEditingTest, OptionClickOntoEmptyTabSpaceMovesTheStringsAndKeepsTheFrets) {
  Apply(ScoreFixture().TabStaff(u"Guitar", "clef:tab6 q:3/1,5/2 q:0/0 | / //"));
  // The window y of string `string` of the TAB row: strings lie 9 units apart above its base.
  const auto stringY = [](int string) {
    return static_cast<int32_t>(DocLengthToScreen(StaffPositionBase(1) + 1 + 9 * string - GetViewOriginY()));
  };
  // Checks the helper's 9-unit spacing first; if it were off, the copy below would land on another
  // string for no fault of the command.
  ASSERT_EQ(PointerToStaffPosition(stringY(3), 1, 0), 3);
  HandleScoreMouseDown(Click(1, 30, kClickSelectSingle));
  WimpMouseClickBlock click = Click(-1, 0, kClickAdjustSingle, g_ScorePageBoxes.boxes[2].right + 30);
  // Click computes y with the 3-unit steps of a normal staff, which do not fit this row, so its y
  // is replaced.
  click.y = stringY(3);
  HandleScoreMouseDown(click);
  EXPECT_STAFF(1, "clef:tab6 q:3/1,5/2 q:0/0 q:3/3,5/4 | / //");
  ExpectStreamsWalk("TAB copy");
}

// The click that places a waiting text lands on an existing one. In both halves a single text is
// left, which shows replacement and not insertion. Only the page text takes over the old
// coordinates, 300,200.
TEST_F(ScoreMouseEditingTest, AWaitingTextReplacesAHoveredTextItMayReplace) {
  // Items: 0 clef, 1 q:10, 2 text "Hi", 3 bar line.
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 text:Hi | / //"));
  CreateTextObject(0);  // an expression text, waiting for its place
  // Without a text waiting, the next click would merely select the hovered one, so the rest would
  // prove nothing.
  ASSERT_TRUE(g_PlacementMode);
  HandleScoreMouseDown(Click(2, 20, kClickSelectSingle));
  EXPECT_EQ(StaffTexts(), std::vector<std::string>{"expression offset 0,-7 \"Expression\""});
  EXPECT_FALSE(g_PlacementMode);
  ExpectStreamsWalk("staff text");
  // A page text keeps the hovered one's place.
  Apply(ScoreFixture().Staff(u"One", "clef:treble page:Title@300,200 q:10 | / //"));
  CreatePageText(7);  // a composer text
  ASSERT_TRUE(g_PlacementMode);
  HandleScoreMouseDown(Click(1, 20, kClickSelectSingle));
  EXPECT_EQ(StaffTexts(), std::vector<std::string>{"composer at 300,200 \"Composer\""});
  ExpectStreamsWalk("page text");
}

// Both clicks are dropped, but the return value differs: true in performance mode, false while a
// drag is running. The single caret check at the end covers both.
TEST_F(ScoreMouseEditingTest, ClicksAreIgnoredInPerformanceModeAndDuringADrag) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 | / //"));
  g_ScoreViewFacts.performanceMode = true;
  EXPECT_TRUE(HandleScoreMouseDown(Click(1, 10, kClickSelectSingle)));
  g_ScoreViewFacts.performanceMode = false;
  g_ScoreDragInProgress = true;
  EXPECT_FALSE(HandleScoreMouseDown(Click(1, 10, kClickSelectSingle)));
  g_ScoreDragInProgress = false;
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
}

// ---- Dragging

// Presses on item `item` at staff position `position` (document x `docX`), starts the drag there
// and moves the pointer by (dx, dy) window units in one tick.
void Drag(int32_t item, int position, int docX, int32_t dx, int32_t dy) {
  // The plain click makes the item the caret before the drag press arrives.
  HandleScoreMouseDown(Click(item, position, kClickSelectSingle, docX));
  const WimpMouseClickBlock press = Click(item, position, kClickSelectDrag, docX);
  HandleScoreMouseDown(press);
  ItemDragStep(press.x + dx, press.y + dy);
  EndScoreDrag();
}

// A head keeps its place in the sorted chord up to date while it moves: 10 dragged to 18 in 10,14
// gives 14,18. Two heads may share a position but three may not, so 10 cannot join 14 and 14/2.
// Moves beyond the top stop at 31.
TEST_F(ScoreMouseEditingTest, DraggedHeadsMoveUpAndDownTheStaffWithinItsRange) {
  struct Case {
    const char* what;
    const char* before;
    int grabbed;
    int to;
    const char* after;
  };
  const Case cases[] = {
      {"up a third", "q:12", 12, 14, "q:14"},
      {"down a step", "q:12", 12, 11, "q:11"},
      {"a head moved past another is sorted", "q:10,14", 10, 18, "q:14,18"},
      {"the top of the range holds", "q:30", 30, 40, "q:31"},
      {"a position taken by two heads is refused", "q:10,14,14/2", 10, 14, "q:10,14,14/2"},
      {"a position with one head takes a second", "q:10,14", 10, 14, "q:14,14"},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", std::string("clef:treble ") + c.before + " | / //"));
    HandleScoreMouseDown(Click(1, c.grabbed, kClickSelectSingle));
    const WimpMouseClickBlock press = Click(1, c.grabbed, kClickSelectDrag);
    HandleScoreMouseDown(press);
    // If the press had not started a drag, the step below would leave the staff alone, and the
    // case that expects no change would pass for the wrong reason.
    ASSERT_TRUE(g_ScoreDragInProgress) << c.what;
    ItemDragStep(press.x, WindowY(c.to));
    EndScoreDrag();
    EXPECT_STAFF(1, std::string("clef:treble ") + c.after + " | / //");
    EXPECT_FALSE(g_ScoreDragInProgress);
  }
}

TEST_F(ScoreMouseEditingTest, AHeadDragReadsThePointerAgainstTheStaffWhereItBegan) {
  // The drag's own edits lay the page out again; when that moves the staff on the page, the
  // pointer held at a third above the grabbed head still asks for a third.
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 | / //"));
  HandleScoreMouseDown(Click(1, 12, kClickSelectSingle));
  const WimpMouseClickBlock press = Click(1, 12, kClickSelectDrag);
  HandleScoreMouseDown(press);
  ASSERT_TRUE(g_ScoreDragInProgress);
  // Taken before the rows are moved, because WindowY reads the current layout and would follow
  // them.
  const int32_t third = WindowY(14);
  // Stands in for a new layout in the middle of the drag. The shift of 24 units is as high as
  // eight staff steps, so it cannot vanish in rounding.
  for (int row = 0; row < g_ScoreStaffRows.count; ++row) g_ScoreStaffRows.rows[row].middleY -= 24;
  ItemDragStep(press.x, third);
  EndScoreDrag();
  EXPECT_STAFF(1, "clef:treble q:14 | / //");
}

// Two steps are made, 12 to 14 and 14 to 18. A single undo has to return to 12; stopping at 14
// would mean that each step took its own snapshot.
TEST_F(ScoreMouseEditingTest, OneUndoRevertsAWholeDrag) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 | / //"));
  HandleScoreMouseDown(Click(1, 12, kClickSelectSingle));
  const WimpMouseClickBlock press = Click(1, 12, kClickSelectDrag);
  HandleScoreMouseDown(press);
  ItemDragStep(press.x, WindowY(14));
  ItemDragStep(press.x, WindowY(18));
  EndScoreDrag();
  EXPECT_STAFF(1, "clef:treble q:18 | / //");
  UndoScoreEdit();
  EXPECT_STAFF(1, "clef:treble q:12 | / //");
}

TEST_F(ScoreMouseEditingTest, AHairpinChangesFromTheEndThatWasGrabbed) {
  // The hairpin's box runs from x 305 to 345 (40 pixels); offsets and lengths are half
  // millimetres at 300 dots per inch: 60 pixels are 10, 100 pixels 16.
  struct Case {
    const char* what;
    int grabX;
    int32_t dx;
    const char* after;
  };
  const Case cases[] = {
      {"the right quarter: the end", 340, 100, "cresc:0,5,23,5,1"},
      {"the left quarter: the start and the length", 306, -60, "cresc:-10,5,16,5,1"},
      {"the middle: the whole, length kept", 325, 100, "cresc:0,5,30,5,1"},
  };
  // The edited length starts from the drawn box, not from the stored 30. Pulling the end by 100
  // gives 40 + 100 = 140 pixels, stored as 23; pulling the start by -60 gives offset -10 and 40 +
  // 60 = 100 pixels, stored as 16.
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble cresc:0,5,30,5,1 q:12 q:14 | / //"));
    // The table is in document pixels while Drag moves the pointer in window units, so the
    // distance is scaled first.
    const int32_t scaled = static_cast<int32_t>(DocLengthToScreen(c.dx));
    Drag(1, 20, c.grabX, scaled, 0);
    EXPECT_STAFF(1, std::string("clef:treble ") + c.after + " q:12 q:14 | / //");
  }
}

// Bytes 3 and 4 of the raw text are its x and y offsets, with the top bit as sign and seven bits
// of size. Hence 7f is 127, ff is -127, and a drag of 4000 stops there instead of running into the
// sign bit.
TEST_F(ScoreMouseEditingTest, TextsMoveOnlyPastTheThresholdAndStopAtTheLargestOffset) {
  struct Case {
    const char* what;
    int32_t dx, dy;
    const char* after;
  };
  // A coda text (sub-kind 9) "T" with offsets 0, 7.
  const Case cases[] = {
      {"16 units: nothing", 16, 0, "raw:4f,04,00,00,07,54,00"},
      {"far right: offset 127", 4000, 0, "raw:4f,04,00,7f,07,54,00"},
      {"far down: offset -127", 0, -4000, "raw:4f,04,00,00,ff,54,00"},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:12 raw:4f,04,00,00,07,54,00 | / //"));
    Drag(2, 20, g_ScorePageBoxes.boxes[2].left + 5, c.dx, c.dy);
    EXPECT_STAFF(1, std::string("clef:treble q:12 ") + c.after + " | / //");
  }
}

TEST_F(ScoreMouseEditingTest, ALyricDraggedPastTheNextLinesCentreMovesToItsFirstChord) {
  // Rows: staff One centred at y 350, staff Two at 600 (document units, downwards).
  Apply(ScoreFixture()
            .Staff(u"One", "clef:treble q:10 lyric:la | / //")
            .Staff(u"Two", "clef:treble q:12 q:14 | / //"));
  // The item index is searched for, not assumed, as two staves share the page list. First byte
  // 0x0F is a text of sub-kind 1, the lyric; -1 means none was found.
  int lyric = -1;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i)
    if (PageItemObject(i)[0] == 0x0F) lyric = i;
  ASSERT_GE(lyric, 0);
  HandleScoreMouseDown(Click(lyric, 20, kClickSelectSingle));
  const WimpMouseClickBlock press = Click(lyric, 20, kClickSelectDrag);
  HandleScoreMouseDown(press);
  const auto windowYAt = [](int downward) {
    // The argument counts downwards from the page top while window y counts upwards, hence the
    // minus sign.
    return static_cast<int32_t>(DocLengthToScreen(-downward - GetViewOriginY()));
  };
  ItemDragStep(press.x, windowYAt(580));  // above the centre of Two: stays on One
  EXPECT_EQ(DescribeStream(StreamBytes(2)),
            DescribeStream(StreamOf("clef:treble q:12 q:14 | / //", g_ScoreStreamVersion)));
  // Continues the same drag: at 580 the lyric was still on One, and crossing the centre at 600 is
  // what moves it to Two.
  ItemDragStep(press.x, windowYAt(620));
  EndScoreDrag();
  EXPECT_STAFF(1, "clef:treble q:10 | / //");
  const std::string two = DescribeStream(StreamBytes(2));
  // The lyric must directly follow the chord with head 12. Merely finding it somewhere in Two
  // would also accept a place behind q:14.
  EXPECT_NE(two.find("chord quarter dots 0 voice 0 heads [12/0]\nlyric"), std::string::npos) << two;
  ExpectStreamsWalk("the lyric moved");
}

// The band is judged by x: 390 to 750 takes the items at 400, 500 and 700 and skips the bar line
// at 600. A single catch becomes the caret, as with clicks, and an empty band leaves neither caret
// nor selection.
TEST_F(ScoreMouseEditingTest, ARubberBandSelectsWhatItEncloses) {
  struct Case {
    const char* what;
    int fromX, toX;
    std::vector<int> selection;
    int32_t caret;
  };
  // Items: 0 clef at 300, 1 q:10 at 400, 2 q:12 at 500, 3 bar at 600, 4 q:14 at 700.
  const Case cases[] = {
      {"three notes, the bar line skipped", 390, 750, {1, 2, 4}, -1},
      {"exactly one: it becomes the caret", 390, 450, {}, 1},
      {"nothing", 1000, 1100, {}, -1},
  };
  for (const Case& c : cases) {
    Apply(ScoreFixture().Staff(u"One", "clef:treble q:10 q:12 | q:14 | / //"));
    // The band is put into its active state directly, with one corner stored in document units;
    // MarqueeDragEnd reads the opposite corner from the pointer.
    g_ScoreMouse.marqueeActive = true;
    int32_t* r = g_ScoreMouse.marqueeRect;
    r[0] = c.fromX;
    r[1] = 200;
    // The pointer ends at the other corner.
    Mouse_StorePosition(static_cast<int16_t>(DocLengthToScreen(600 + GetViewOriginY())),
                        static_cast<int16_t>(WindowX(c.toX)));
    Mouse_SetPointerWindow(g_OutputWindow);
    Mutex_Lock(&g_EngineMutex, kWaitForever);  // as the drag machinery holds it
    MarqueeDragEnd();
    Mutex_Unlock(&g_EngineMutex);
    EXPECT_EQ(Selection(), c.selection) << c.what;
    EXPECT_EQ(g_ScoreCaretState.caret, c.caret) << c.what;
    EXPECT_FALSE(g_ScoreMouse.marqueeActive);
  }
}

}  // namespace
}  // namespace score_test
