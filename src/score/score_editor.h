// What the score window's view and controller hand to the score editor: keys, hover tracking, the
// pointer entering and leaving the window, the selection and caret redraws and the end of
// performance mode. Main task only.
#pragma once

#include <cstdint>

// The score's key dispatcher: handles the engine key code; true when the key was used.
bool HandleScoreKey(int code);
// The keypad palette's shortcut for a keypad code; true when the keypad used it.
bool KeypadHandleKey(int keypadCode);
// Hover tracking over the current page (`forced` runs it even during a drag).
void UpdateScoreHover(int forced, int pageChanged);
// The pointer entered or left the score window.
void ScorePointerEntered();
void ScorePointerLeft();
// Redraws the area of the selected items; of the object with the stored extent.
void InvalidateSelectionArea();
void InvalidateObjectExtent(int32_t item);
// Leaves full-screen performance mode.
void LeavePerformanceMode();
// The item under the pointer on the current page (-1 none).
int32_t HoveredScoreItem();
