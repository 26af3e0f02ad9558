// The keypad palette's button tables.
#include "score/keypad/keypad_buttons.h"

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "score/score_globals.h"

// Holds the keypad's two button tables and answers which table a window uses and which button lies
// under a point. Buttons are appended to a table and placed in the palette through a hook under
// the same index, so table order and view order agree. The current page selects the table.
KeypadButtonTable g_KeypadButtonsNumeric;
KeypadButtonTable g_KeypadButtonsWide;
PressedButton g_PressedButton;
int32_t g_KeypadPage = -1;

namespace {

bool IsKeypadTable(const KeypadButtonTable* table) {
  return table == &g_KeypadButtonsNumeric || table == &g_KeypadButtonsWide;
}

}  // namespace

void Keypad_AddButton(KeypadButton* table, int32_t* count, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t kind, int32_t id, int32_t value) {
  if (*count < 0 || *count >= kKeypadTableRoom) return;
  const int32_t index = *count;
  KeypadButton& button = table[index];
  button = KeypadButton{};
  button.left = x;
  button.top = y;
  // Storing one less makes the far edge inclusive: x 10 with width 20 covers 10 to 29.
  button.widthMinusOne = width - 1;
  button.heightMinusOne = height - 1;
  button.id = id;
  button.kind = static_cast<uint16_t>(kind + 1);
  button.style = value;
  g_Hooks.keypadPlaceButtonView(index, x, y, width, height);
  *count = index + 1;
}

KeypadButtonTable* Btn_GetGroup(HWND window) {
  // The test for 0 keeps a null window from matching while g_KeypadWindow is itself 0.
  if (window == 0 || window != g_KeypadWindow) return nullptr;
  return g_KeypadPage < kKeypadWidePage ? &g_KeypadButtonsNumeric : &g_KeypadButtonsWide;
}

void Btn_Refresh(const KeypadButtonTable* table, int index) {
  if (IsKeypadTable(table)) g_Hooks.keypadUpdateButtonView(index);
}

void Btn_RefreshLocked(HWND, const KeypadButtonTable* table, int index) { Btn_Refresh(table, index); }

int Btn_HitTest(const KeypadButtonTable& table, int32_t x, int32_t y) {
  for (int i = 0; i < table.count; ++i) {
    const KeypadButton& b = table.buttons[i];
    // Off, hover, pressed and on take the pointer; 3, 4, 5 and values above 6 do not.
    if (b.state == kKeypadDisabled || (b.state > kKeypadDisabled && b.state != kKeypadOn)) continue;
    if (x >= b.left && x <= b.left + b.widthMinusOne && y >= b.top && y <= b.top + b.heightMinusOne) return i;
  }
  return -1;
}

void ResetKeypadButtonsForTests() {
  g_KeypadButtonsNumeric.count = 0;
  g_KeypadButtonsWide.count = 0;
  g_PressedButton = PressedButton{};
  g_KeypadPage = -1;
}
