// The keys that drive the keypad palette: the computer's numeric keypad pressing the cell in
// its place, F7-F12 the page tabs, Option with 1-4 the voices, and Escape.
#include <algorithm>
#include <iterator>

#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_editing.h"
#include "score/keypad/keypad_palette.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

constexpr int kEscapeKey = 27;

struct KeyButton {
  int code;
  int button;
};
// Codes that reach a button whatever modifiers are held (Command-slash, Option-1 to 4 are checked
// apart).
constexpr KeyButton kKeyButtons[] = {{71, 10}, {81, 11}, {75, 12}, {76, 25}, {98, 0},
                                     {100, 1}, {101, 2}, {109, 3}, {103, 4}, {111, 4}};
// The numeric keypad's keys pressing the cell in their place, with no modifier held.
constexpr KeyButton kNumericKeypad[] = {{67, 13}, {89, 14}, {91, 15}, {92, 16}, {78, 17}, {86, 18}, {87, 19},
                                        {88, 20}, {69, 21}, {83, 22}, {84, 23}, {85, 24}, {82, 26}, {65, 27}};

bool Held(int key) { return Key_IsPressed(key, true); }

int ButtonOfKey(int code) {
  const bool command = Held(kKeyCommand), option = Held(kKeyOption);
  if (code >= 49 && code <= 52 && option) return kKeypadFirstVoice + code - 49;
  if (g_KeypadPage == kKeypadWidePage) return -1;
  if (!command && !option && !Held(kKeyShift) && !Held(kKeyControl)) {
    const auto* key = std::find_if(std::begin(kNumericKeypad), std::end(kNumericKeypad),
                                   [code](const KeyButton& k) { return k.code == code; });
    if (key != std::end(kNumericKeypad)) return key->button;
  }
  if (code == 47 && command) return kKeypadFirstGrid;
  const auto* key = std::find_if(std::begin(kKeyButtons), std::end(kKeyButtons),
                                 [code](const KeyButton& k) { return k.code == code; });
  return key != std::end(kKeyButtons) ? key->button : -1;
}

bool Busy() { return g_ScoreViewFacts.performanceMode || g_Hooks.isScorePlaying(false); }

// Escape: ends placement, else drops the selection and the caret.
bool EscapePressed() {
  if (Busy()) return false;
  if (g_PlacementMode) {
    g_PlacementMode = false;
    UpdateScoreCursor();
    UpdateKeypadFromSelection();
    return true;
  }
  ScoreCaretState& state = g_ScoreCaretState;
  if (state.selectionCount > 0) {
    InvalidateSelectionArea();
    state.selectionCount = 0;
  }
  if (state.caret != -1) {
    InvalidateItemExtent(state.caret);
    state.caret = -1;
  }
  g_KeypadState.noteEntryArmed = false;
  g_KeypadState.armedButton = -1;
  Window_Invalidate(g_OutputWindow);
  UpdateKeypadFromSelection();
  return true;
}

}  // namespace

bool KeypadHandleKey(int keypadCode) {
  if (g_ScoreDragInProgress) return false;  // the score's own Escape ends a drag
  if (keypadCode == kEscapeKey) return EscapePressed();
  if (g_KeypadPage < 0) return false;  // the palette was never loaded
  const int index = ButtonOfKey(keypadCode);
  KeypadButtonTable* table = Btn_GetGroup(g_KeypadWindow);
  if (index < 0 || table == nullptr || index >= table->count) return false;
  KeypadButton& button = table->buttons[index];
  if (button.state == kKeypadDisabled) return false;
  const ScoreCaretState& state = g_ScoreCaretState;
  if (state.caret >= 0 && state.selectionCount <= 1 && index < kKeypadFirstGrid && button.state == kKeypadOn)
    return false;
  if (index == kKeypadFirstGrid && button.state == kKeypadOn) {
    g_PlacementMode = false;
    Cursor_SetArrow();
    return false;
  }
  if (Busy()) return true;
  button.state = button.state == kKeypadOn ? kKeypadOff : kKeypadOn;
  Btn_Refresh(table, index);
  Keypad_ButtonClicked(index);
  return true;
}
