// The keypad palette's press state machine: a press on a toggle completes its click at once, a
// release over the pressed button runs its action, anywhere else ends the press without one.
#include "score/keypad/keypad_press.h"

#include "platform/platform_globals.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_palette.h"
#include "score/score_globals.h"

namespace {

// The pressed button of `table`, null when none is pressed or the index lies outside it.
KeypadButton* Pressed(KeypadButtonTable* table) {
  const int p = g_PressedButton.index;
  return p >= 0 && p < table->count ? &table->buttons[p] : nullptr;
}

void ForgetPress() { g_PressedButton = PressedButton{}; }

// The state a hit button takes for a pointer of `kind` (1 hover, 2 press).
int16_t NewState(const KeypadButton& button, int index, HWND window, int kind) {
  if (button.kind != kKeypadToggleKind) return static_cast<int16_t>(kind);
  const bool held = button.state == kKeypadPressed || button.state == kKeypadOn;
  if (kind == 1) return held ? kKeypadOn : kKeypadHover;
  // Tabs, voices, the layout toggle and the escape cell stay on when pressed again; the other
  // grid cells toggle off.
  if (held) return window == g_KeypadWindow && index <= kKeypadFirstGrid ? kKeypadOn : kKeypadOff;
  return button.state == kKeypadHover ? kKeypadOn : kKeypadPressed;
}

}  // namespace

void Btn_Pointer(HWND window, int32_t x, int32_t y, int kind) {
  KeypadButtonTable* table = Btn_GetGroup(window);
  if (table == nullptr) return;
  const int e = Btn_HitTest(*table, x, y);
  const int p = g_PressedButton.index;
  if (const KeypadButton* pressed = Pressed(table);
      pressed != nullptr && (pressed->state == kKeypadPressed || pressed->state == 4 || pressed->state == 5))
    return;  // a press in progress is not disturbed
  KeypadButton* hit = e >= 0 ? &table->buttons[e] : nullptr;
  const int16_t n = hit != nullptr ? NewState(*hit, e, window, kind) : 0;
  if (!(e == p && (hit == nullptr || n == hit->state))) {
    if (KeypadButton* pressed = Pressed(table); pressed != nullptr && pressed->state != kKeypadDisabled) {
      const bool latched = pressed->kind == kKeypadToggleKind &&
                           (pressed->state == kKeypadPressed || pressed->state == kKeypadOn);
      if (!latched) {
        pressed->state = kKeypadOff;
        Btn_Refresh(table, p);
      }
    }
    if (hit != nullptr && hit->state != kKeypadDisabled) {
      hit->state = n;
      Btn_Refresh(table, e);
    }
  }
  g_PressedButton = PressedButton{e, e >= 0 ? window : 0, e >= 0};
  if (hit != nullptr && kind == 2 && hit->kind == kKeypadToggleKind) {
    // A toggle's press completes the click at once.
    Btn_CancelPress(window);
    Btn_Pointer(window, x, y, 1);
    Btn_Release(window, x, y);
    ForgetPress();
  }
}

void Btn_CancelPress(HWND window) {
  KeypadButtonTable* table = Btn_GetGroup(window);
  KeypadButton* pressed = table != nullptr ? Pressed(table) : nullptr;
  if (pressed == nullptr) return;
  if (pressed->state != kKeypadDisabled) {
    if (pressed->kind != kKeypadToggleKind) {
      pressed->state = kKeypadOff;
    } else if (pressed->state == kKeypadPressed) {
      pressed->state = kKeypadOn;
    }
    Btn_Refresh(table, g_PressedButton.index);
  }
  // A press on a button that became disabled is forgotten too: it could never be released.
  ForgetPress();
}

void Btn_Release(HWND window, int32_t x, int32_t y) {
  KeypadButtonTable* table = Btn_GetGroup(window);
  if (table == nullptr) return;
  const KeypadButton* pressed = Pressed(table);
  if (pressed != nullptr && pressed->state == kKeypadDisabled) {
    Btn_CancelPress(window);
    return;
  }
  const int p = g_PressedButton.index;
  const int released = x == -1 && y == -1 ? p : Btn_HitTest(*table, x, y);
  Btn_CancelPress(window);
  if (released < 0 || released != p) return;
  if (window == g_KeypadWindow) Keypad_ButtonClicked(released);
}
