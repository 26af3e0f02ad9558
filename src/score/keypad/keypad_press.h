// The keypad palette's press state machine: the pointer's hover and press over a button of the
// keypad window's table, its release and the cancel of a press. A completed click ends in the
// keypad's button action (`Keypad_ButtonClicked`, keypad_palette.h).
//
// Reads and writes the tables and `g_PressedButton` of keypad_buttons.h. Main thread only.
#pragma once

#include <cstdint>

#include "platform/windows/window_handle.h"

// The pointer over (x, y) of `window`: kind 1 hover, 2 press. A press on a toggle completes the
// click at once (cancel, hover, release), so that the button's action runs.
void Btn_Pointer(HWND window, int32_t x, int32_t y, int kind);
// The button released at (x, y); (-1, -1) means at the pressed button. Over the pressed button
// the keypad's action runs (`Keypad_ButtonClicked`); elsewhere the press ends without one.
void Btn_Release(HWND window, int32_t x, int32_t y);
// Ends a press without action: a pressed toggle stays on.
void Btn_CancelPress(HWND window);
