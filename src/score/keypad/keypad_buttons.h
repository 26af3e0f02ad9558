// The keypad palette's button tables: the `KeypadButton` record, the table of each layout,
// appending a button, finding the table of a window, hit-testing and showing a button. The press
// state machine that drives them is in keypad_press.h.
//
// Global records (keypad_buttons.cpp, declared in score_globals.h; reset by ResetScoreGlobals):
// `g_KeypadButtonsNumeric` (numeric-keypad layout, pages 0-4), `g_KeypadButtonsWide` (wide
// layout, page 5), `g_PressedButton` and `g_KeypadPage`. Only the table of the current layout has buttons.
// The palette's window shows the states through the engine hook `keypadUpdateButtonView`. Main thread only
// (this platform has no drawing thread, so no drawing lock is taken).
#pragma once

#include <cstdint>

#include "platform/windows/window_handle.h"

// The current page (`g_KeypadPage`): 0-4 the numeric-keypad layout's pages, 5 the wide layout.
inline constexpr int kKeypadWidePage = 5;
// Button indices of a table: page tabs 0-4, voices 5-8, the layout toggle 9, grid from 10.
inline constexpr int kKeypadFirstVoice = 5;
inline constexpr int kKeypadLayoutToggle = 9;
inline constexpr int kKeypadFirstGrid = 10;

// Display states of a keypad button.
inline constexpr int16_t kKeypadOff = 0;
inline constexpr int16_t kKeypadHover = 1;
inline constexpr int16_t kKeypadPressed = 2;
inline constexpr int16_t kKeypadDisabled = 3;
inline constexpr int16_t kKeypadOn = 6;
// The button kind of every keypad button: a toggle, which latches.
inline constexpr uint16_t kKeypadToggleKind = 2;

// One button, fields in their stored order.
struct KeypadButton {
  int32_t left = 0;  // top-left corner in the palette view (y downwards)
  int32_t top = 0;
  int32_t widthMinusOne = 0;  // the hit rectangle runs from left to left + this, inclusive
  int32_t heightMinusOne = 0;
  int32_t spacing = 0;         // gap before a strip button; 0 here
  const void* icon = nullptr;  // icon of a strip button; null here
  int32_t id = 0;              // grid: the function code; tabs 256-260, voices 512-515, layout toggle 517
  char16_t label[64] = {};
  uint8_t shown = 1;
  int16_t state = kKeypadOff;
  uint16_t kind = kKeypadToggleKind;
  int32_t style = 16;  // 16 tabs, voices, toggle and empty cells; 19 the other grid cells
  uint8_t groupPosition = 1;
  uint8_t groupSize = 1;
  int32_t command = 0;
  int32_t noCommand = 0;
};

// Room of each table: the wide layout's 54 buttons.
inline constexpr int kKeypadTableRoom = 54;

struct KeypadButtonTable {
  KeypadButton buttons[kKeypadTableRoom];
  int32_t count = 0;
};

// The button being pressed (-1 none), the window it belongs to and the press-active flag.
struct PressedButton {
  int32_t index = -1;
  HWND window = 0;
  bool active = false;
};

// Appends a button at index `*count` of `table`: the rectangle (x, y, width, height in view
// pixels), state off, kind `kind` + 1, `id`, style `value`, group position and size 1, an empty
// label; the palette's window is told (`keypadPlaceButtonView`), and the count grows by one. A
// full table takes nothing.
void Keypad_AddButton(KeypadButton* table, int32_t* count, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t kind, int32_t id, int32_t value);

// The button table of `window`: for the keypad window the current layout's (numeric while
// `g_KeypadPage` is below 5), with its count; for any other window null and 0.
KeypadButtonTable* Btn_GetGroup(HWND window);
// Shows button `index` of a keypad table in the palette's window; nothing for another table.
void Btn_Refresh(const KeypadButtonTable* table, int index);
void Btn_RefreshLocked(HWND window, const KeypadButtonTable* table, int index);
// The first button in table order whose state takes the pointer (not disabled) and whose
// rectangle holds (x, y), edges included; -1 none.
int Btn_HitTest(const KeypadButtonTable& table, int32_t x, int32_t y);

void ResetKeypadButtonsForTests();
