// The keypad palette: the press state machine over its button table, the page, voice and layout
// switches, the exclusive choices among lit codes, the shortcut keys, and the lit codes that follow
// the selected chords and rests.
#include "score/keypad/keypad_palette.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_test_base.h"
#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/window_table.h"
#include "score/commands/score_editor.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_editing.h"
#include "score/keypad/keypad_press.h"
#include "score/pages/page_item_object.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"

namespace score_test {
namespace {

// The layout setting as the shell keeps it.
bool g_wideSetting = false;

// Button indices of the numeric layout's page 0 (grid position + 10).
constexpr int kStaccato = 12, kSharp = 15, kMinus = 17, kCrotchet = 18, kMinim = 19, kPlus = 21;
constexpr int kQuaver = 24, kRestCell = 26, kDotCell = 27;

class KeypadPaletteTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    g_wideSetting = false;
    g_Hooks.keypadWideLayoutSetting = [] { return g_wideSetting; };
    g_Hooks.setKeypadWideLayoutSetting = [](bool on) { g_wideSetting = on; };
    g_KeypadWindow = kFirstRealWindow + 20;  // the palette's handle; no window is drawn
    Keypad_PaletteLoaded();
  }
  void TearDown() override {
    g_KeypadWindow = 0;
    CommandTest::TearDown();
  }
  static KeypadButtonTable& Table() {
    return g_KeypadPage == kKeypadWidePage ? g_KeypadButtonsWide : g_KeypadButtonsNumeric;
  }
  static int16_t State(int index) { return Table().buttons[index].state; }
  // A click on the button's view, as the palette window makes it: press and release at its corner.
  static void Click(int index) {
    const KeypadButton& b = Table().buttons[index];
    Btn_Pointer(g_KeypadWindow, b.left + 1, b.top + 1, 2);
    Btn_Release(g_KeypadWindow, b.left + 1, b.top + 1);
  }
  static std::vector<int> Lit() {
    std::vector<int> codes;
    for (int code = 0; code < kKeypadLitCodeCount; ++code)
      if (g_KeypadLitCodes[code] != 0) codes.push_back(code);
    return codes;
  }
  // The item of the page whose object is the `n`th (from 0) chord or rest of staff 1.
  static int NoteItem(int n) {
    for (int item = 0; item < g_ScorePageBoxes.count; ++item) {
      const uint8_t* object = PageItemObject(item);
      if (object == nullptr || g_ScorePageBoxes.boxes[item].staffSlot != 1) continue;
      if (((object[0] & 7) == 4 || (object[0] & 7) == 5) && n-- == 0) return item;
    }
    return -1;
  }
};

TEST_F(KeypadPaletteTest, LoadingShowsTheLayoutOfTheSetting) {
  // Setting off: the numeric-keypad layout on page 1 (tab 0 on), voice 1 on, its tall Enter cell
  // and wide 0 cell; empty cells disabled.
  EXPECT_EQ(g_KeypadPage, 0);
  ASSERT_EQ(g_KeypadButtonsNumeric.count, 28);
  EXPECT_EQ(g_KeypadButtonsWide.count, 0);
  EXPECT_EQ(State(0), kKeypadOn);
  EXPECT_EQ(State(1), kKeypadOff);
  EXPECT_EQ(State(kKeypadFirstVoice), kKeypadOn);
  EXPECT_EQ(g_KeypadVoice, 0);
  const KeypadButton& enter = Table().buttons[25];
  EXPECT_EQ(enter.widthMinusOne + 1, 28);
  EXPECT_EQ(enter.heightMinusOne + 1, 56);
  const KeypadButton& zero = Table().buttons[26];
  EXPECT_EQ(zero.widthMinusOne + 1, 56);
  EXPECT_EQ(zero.id, 128);  // the rest
  // Setting on: the wide layout on page 5, with its 44 cells and no tab in view.
  g_wideSetting = true;
  ResetKeypadPaletteForTests();
  Keypad_PaletteLoaded();
  EXPECT_EQ(g_KeypadPage, kKeypadWidePage);
  ASSERT_EQ(g_KeypadButtonsWide.count, 54);
  EXPECT_EQ(g_KeypadButtonsNumeric.count, 0);
  EXPECT_LT(Table().buttons[0].top, 0);
  EXPECT_EQ(Table().buttons[kKeypadFirstGrid + 26].id, 0);  // the crotchet
  EXPECT_EQ(State(kKeypadFirstGrid + 19), kKeypadDisabled);
  EXPECT_STREQ(Keypad_GlyphImageName(kKeypadWidePage, kKeypadFirstGrid + 26), "keypad_crotchet");
  EXPECT_STREQ(Keypad_GlyphImageName(kKeypadWidePage, kKeypadFirstGrid + 19), "");
}

TEST_F(KeypadPaletteTest, OneClickFollowsThePressStateMachine) {
  struct Case {
    const char* name;
    int page;
    int index;
    int16_t before;
    int16_t after;
    std::vector<int> lit;  // the lit codes after the click
  };
  const Case cases[] = {
      {"an off cell turns on and lights its code", 0, kStaccato, kKeypadOff, kKeypadOn, {8}},
      {"a hovered cell turns on", 0, kStaccato, kKeypadHover, kKeypadOn, {8}},
      {"an on cell turns off (shown off)", 0, kStaccato, kKeypadOn, kKeypadHover, {}},
      {"an on tab stays on", 0, 0, kKeypadOn, kKeypadOn, {}},
      {"the on voice stays on", 0, kKeypadFirstVoice, kKeypadOn, kKeypadOn, {}},
      {"a disabled cell takes no click", 1, 13, kKeypadDisabled, kKeypadDisabled, {}},
  };
  for (const Case& c : cases) {
    Keypad_SelectPage(c.page);
    if (c.before == kKeypadOn && c.index == kStaccato) g_KeypadLitCodes[8] = 1;
    Table().buttons[c.index].state = c.before;
    Click(c.index);
    EXPECT_EQ(State(c.index), c.after) << c.name;
    EXPECT_EQ(Lit(), c.lit) << c.name;
    // A toggle's press completes at once: no press is left behind.
    EXPECT_EQ(g_PressedButton.index, -1) << c.name;
    std::fill(std::begin(g_KeypadLitCodes), std::end(g_KeypadLitCodes), 0);
  }
}

TEST_F(KeypadPaletteTest, ReleasingOffThePressedButtonDoesNothing) {
  for (const int16_t before : {kKeypadOff, kKeypadOn}) {
    Table().buttons[kStaccato].state = before;
    const KeypadButton& b = Table().buttons[kStaccato];
    Btn_Pointer(g_KeypadWindow, b.left + 1, b.top + 1, 1);  // the pointer over it
    ASSERT_EQ(g_PressedButton.index, kStaccato);
    Btn_Release(g_KeypadWindow, 500, 500);  // dragged off the palette
    EXPECT_EQ(State(kStaccato), before == kKeypadOn ? kKeypadOn : kKeypadHover) << before;
    EXPECT_EQ(g_PressedButton.index, -1);
    // No action ran: with nothing selected a keypad action arms note entry.
    EXPECT_FALSE(g_PlacementMode) << before;
  }
  // A release at the pressed button (-1, -1) is its click.
  const KeypadButton& b = Table().buttons[kStaccato];
  Btn_Pointer(g_KeypadWindow, b.left + 1, b.top + 1, 1);
  Btn_Release(g_KeypadWindow, -1, -1);
  EXPECT_TRUE(g_PlacementMode);
}

TEST_F(KeypadPaletteTest, PagesVoicesAndTheLayoutSwitch) {
  // A tab shows its page: its tab alone on, the cells of the page in place.
  Click(2);
  EXPECT_EQ(g_KeypadPage, 2);
  EXPECT_EQ(State(2), kKeypadOn);
  EXPECT_EQ(State(0), kKeypadOff);
  EXPECT_EQ(Table().buttons[kKeypadFirstGrid + 2].id, 63);  // no beam
  EXPECT_EQ(State(kKeypadFirstGrid + 1), kKeypadDisabled);
  // Plus pages on, the fifth page wrapping to the first; minus always shows the first.
  struct Step {
    int from, button, to;
  };
  for (const Step& s : {Step{2, kPlus, 3}, Step{4, kPlus, 0}, Step{3, kMinus, 0}, Step{0, kMinus, 0}}) {
    Keypad_SelectPage(s.from);
    Click(s.button);
    EXPECT_EQ(g_KeypadPage, s.to) << s.from;
    EXPECT_EQ(State(s.button), kKeypadOff) << "the page cell does not stay lit";
    EXPECT_EQ(State(s.to), kKeypadOn);
  }
  // A voice button: the old one off, the new one on, and new notes take that voice.
  Click(kKeypadFirstVoice + 2);
  EXPECT_EQ(g_KeypadVoice, 2);
  EXPECT_EQ(State(kKeypadFirstVoice), kKeypadOff);
  EXPECT_EQ(State(kKeypadFirstVoice + 2), kKeypadOn);
  EXPECT_EQ(g_ScoreEditor.keypadVoice, 2);
  // The layout toggle turns the setting on and shows the wide layout, and back.
  Click(kKeypadLayoutToggle);
  EXPECT_TRUE(g_wideSetting);
  EXPECT_EQ(g_KeypadPage, kKeypadWidePage);
  EXPECT_EQ(g_KeypadButtonsNumeric.count, 0);
  EXPECT_EQ(g_KeypadButtonsWide.count, 54);
  EXPECT_EQ(State(kKeypadFirstVoice + 2), kKeypadOn) << "the new layout shows the voice";
  Click(kKeypadLayoutToggle);
  EXPECT_FALSE(g_wideSetting);
  EXPECT_EQ(g_KeypadPage, 0);
  EXPECT_EQ(g_KeypadButtonsNumeric.count, 28);
}

TEST_F(KeypadPaletteTest, OneValueOneAccidentalOneDotsChoiceAtATime) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> clicks;  // (page, button index)
    std::vector<int> lit;
  };
  const Case cases[] = {
      {"a new value replaces the old; accidental and articulation stay",
       {{0, kSharp}, {0, kStaccato}, {0, kCrotchet}, {0, kMinim}},
       {3, 8, 13}},
      {"dot and rest are independent of the value",
       {{0, kQuaver}, {0, kDotCell}, {0, kRestCell}},
       {1, 5, 128}},
      {"no articulation turns every other lit button off", {{3, 11}, {3, 12}, {3, 26}}, {131}},
      {"an articulation turns no articulation off", {{3, 26}, {3, 15}}, {32}},
      {"a bar rest clears the values and the rest", {{0, kCrotchet}, {0, kRestCell}, {1, 26}}, {134}},
      {"a double dot replaces the dot", {{0, kDotCell}, {1, 23}}, {59}},
  };
  for (const Case& c : cases) {
    std::fill(std::begin(g_KeypadLitCodes), std::end(g_KeypadLitCodes), 0);
    for (const auto& [page, button] : c.clicks) {
      Keypad_SelectPage(page);
      Click(button);
    }
    EXPECT_EQ(Lit(), c.lit) << c.name;
    EXPECT_TRUE(g_PlacementMode) << c.name << ": with nothing selected the keypad arms note entry";
  }
}

TEST_F(KeypadPaletteTest, EscapeCellClearsThenDropsThePendingNote) {
  Click(kCrotchet);
  ASSERT_TRUE(g_KeypadState.noteEntryArmed);
  Click(kKeypadFirstGrid);  // first: what is lit goes
  EXPECT_TRUE(Lit().empty());
  EXPECT_FALSE(g_PlacementMode);
  EXPECT_TRUE(g_KeypadState.noteEntryArmed);
  Click(kKeypadFirstGrid);  // then, with nothing lit, the pending note
  EXPECT_FALSE(g_KeypadState.noteEntryArmed);
  EXPECT_EQ(State(kKeypadFirstGrid), kKeypadOff) << "the escape cell only flashes";
}

TEST_F(KeypadPaletteTest, ShortcutKeysPressTheCellsInTheirPlace) {
  struct Case {
    const char* name;
    int page;
    int code;
    int modifier;  // a key held, 0 none
    bool used;
    int pageAfter, voiceAfter;
    std::vector<int> lit;
  };
  const Case cases[] = {
      {"keypad 5: the minim", 0, 87, 0, true, 0, 0, {3}},
      {"keypad 5 with Shift held is not the keypad's", 0, 87, kKeyShift, false, 0, 0, {}},
      {"keypad 1 on page 2: the dot", 1, 83, 0, true, 1, 0, {5}},
      {"F8: the second tab", 0, 100, 0, true, 1, 0, {}},
      {"F12: the fifth tab", 0, 111, 0, true, 4, 0, {}},
      {"Option-3: the third voice", 0, 51, kKeyOption, true, 0, 2, {}},
      {"3 without Option is no voice", 0, 51, 0, false, 0, 0, {}},
      {"keypad 5 on the wide layout is not used", kKeypadWidePage, 87, 0, false, kKeypadWidePage, 0, {}},
      {"Option-2 on the wide layout: the second voice",
       kKeypadWidePage,
       50,
       kKeyOption,
       true,
       kKeypadWidePage,
       1,
       {}},
  };
  for (const Case& c : cases) {
    ResetKeypadPaletteForTests();
    g_wideSetting = c.page == kKeypadWidePage;
    Keypad_PaletteLoaded();
    Keypad_SelectPage(c.page);
    g_PlacementMode = false;
    std::fill(std::begin(g_KeypadLitCodes), std::end(g_KeypadLitCodes), 0);
    if (c.modifier != 0) Key_SetState(c.modifier, true);
    EXPECT_EQ(KeypadHandleKey(c.code), c.used) << c.name;
    if (c.modifier != 0) Key_SetState(c.modifier, false);
    EXPECT_EQ(g_KeypadPage, c.pageAfter) << c.name;
    EXPECT_EQ(g_KeypadVoice, c.voiceAfter) << c.name;
    EXPECT_EQ(Lit(), c.lit) << c.name;
  }
}

TEST_F(KeypadPaletteTest, EscapeEndsPlacementThenDropsTheSelection) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:16 q:18 | / //"));
  g_ScoreCaretState.selection[0] = static_cast<int16_t>(NoteItem(0));
  g_ScoreCaretState.selection[1] = static_cast<int16_t>(NoteItem(1));
  g_ScoreCaretState.selectionCount = 2;
  g_PlacementMode = true;
  EXPECT_TRUE(KeypadHandleKey(27));
  EXPECT_FALSE(g_PlacementMode);
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 2) << "the first Escape only ends placement";
  EXPECT_TRUE(KeypadHandleKey(27));
  EXPECT_EQ(g_ScoreCaretState.selectionCount, 0);
  EXPECT_EQ(g_ScoreCaretState.caret, -1);
  // During a drag the score's own Escape undoes it.
  g_ScoreDragInProgress = true;
  EXPECT_FALSE(KeypadHandleKey(27));
  g_ScoreDragInProgress = false;
}

TEST_F(KeypadPaletteTest, LitCodesFollowTheSelection) {
  // Notes 0-8: quarter, eighth, dotted quarter, quarter rest, tied quarter, quarter, sharp
  // quarter, bar rest, quarter in voice 2.
  Apply(ScoreFixture().Staff(
      u"One", "clef:treble time:4/4 q:16 e:16 q:.16 r:q | tie q:16 q:16 q:16/2 | R:4 | q:16:v2 | / //"));
  struct Case {
    const char* name;
    std::vector<int> notes;  // one: the caret; more: the selection
    std::vector<int> lit;
    int voice;
  };
  const Case cases[] = {
      {"one quarter", {0}, {0}, 0},
      {"an eighth, unbeamed", {1}, {1, 63}, 0},
      {"a quarter and an eighth share nothing", {0, 1}, {}, 0},
      {"a dotted quarter", {2}, {0, 5}, 0},
      {"a rest", {3}, {0, 128}, 0},
      {"a tied quarter", {4}, {0, 29}, 0},
      {"two quarters, one sharp: the value only", {5, 6}, {0}, 0},
      {"a sharp quarter", {6}, {0, 13}, 0},
      {"a bar rest: bar rest and rest only", {7}, {128, 134}, 0},
      {"a chord of the third voice", {8}, {0}, 2},
      {"nothing", {}, {}, 0},
  };
  for (const Case& c : cases) {
    g_ScoreCaretState = ScoreCaretState();
    if (c.notes.size() == 1) {
      g_ScoreCaretState.caret = NoteItem(c.notes[0]);
      SelectAllHeads();
    } else {
      for (int n : c.notes)
        g_ScoreCaretState.selection[g_ScoreCaretState.selectionCount++] = static_cast<int16_t>(NoteItem(n));
    }
    UpdateKeypadFromSelection();
    EXPECT_EQ(Lit(), c.lit) << c.name;
    EXPECT_EQ(g_KeypadVoice, c.voice) << c.name;
    // The cells of the page show the lit codes: the crotchet cell is on exactly when 0 is lit.
    EXPECT_EQ(State(kCrotchet) == kKeypadOn, g_KeypadLitCodes[0] != 0) << c.name;
  }
}

TEST_F(KeypadPaletteTest, AccidentalsOfTheConsideredHeadsOnly) {
  struct Case {
    const char* name;
    bool tablature;
    std::vector<int> headsMarked;  // empty: every head
    std::vector<int> lit;
  };
  // A chord of a sharp head and a flat head (heads 0 and 1, lowest first).
  const Case cases[] = {
      {"every head", false, {}, {0, 12, 13}},
      {"the upper head marked", false, {1}, {0, 12}},
      {"the lower head marked", false, {0}, {0, 13}},
      {"on a tablature staff no accidental", true, {}, {0}},
  };
  for (const Case& c : cases) {
    if (c.tablature) {
      Apply(ScoreFixture().TabStaff(u"Tab", "clef:tab6 time:4/4 q:16/2,20/3 | / //"));
    } else {
      Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:16/2,20/3 | / //"));
    }
    g_ScoreCaretState.caret = NoteItem(0);
    SelectAllHeads();
    if (!c.headsMarked.empty()) {
      std::fill(std::begin(g_HeadFlags), std::end(g_HeadFlags), 0);
      for (int head : c.headsMarked) g_HeadFlags[head] = 1;
    }
    UpdateKeypadFromSelection();
    EXPECT_EQ(Lit(), c.lit) << c.name;
  }
}

TEST_F(KeypadPaletteTest, AValueClickedChangesTheCaretNoteAndLightsIt) {
  Apply(ScoreFixture().Staff(u"One", "clef:treble time:4/4 q:16 q:18 h:17 | / //"));
  g_ScoreHover.item = NoteItem(0);  // the note clicked
  ASSERT_TRUE(LoadCaretObject(true));
  SelectAllHeads();
  UpdateKeypadFromSelection();
  ASSERT_EQ(Lit(), std::vector<int>{0});
  Click(kQuaver);
  EXPECT_STAFF(1, "clef:treble time:4/4 e:16 q:18 h:17 | / //");
  // The palette follows the changed note: the quaver lit, the crotchet no longer.
  EXPECT_EQ(Lit(), (std::vector<int>{1, 63}));
  EXPECT_EQ(State(kQuaver), kKeypadOn);
  EXPECT_EQ(State(kCrotchet), kKeypadOff);
  EXPECT_FALSE(g_PlacementMode);
}

}  // namespace
}  // namespace score_test
