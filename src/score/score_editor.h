// What the score window's view and controller hand to the score editor: keys, the selection and
// caret redraws and the end of performance mode. Main task only.
#pragma once

#include <cstdint>

// The score's key dispatcher: handles the engine key code; true when the key was used.
bool HandleScoreKey(int code);
// The keypad palette's shortcut for a keypad code; true when the keypad used it.
bool KeypadHandleKey(int keypadCode);
// Redraws the area of the selected items; of the object with the stored extent.
void InvalidateSelectionArea();
void InvalidateObjectExtent(int32_t item);
// Leaves full-screen performance mode.
void LeavePerformanceMode();
