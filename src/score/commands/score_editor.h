// What the score window's view and controller hand to the score editor: keys, the selection and
// caret redraws (score_mouse_editing.h) and the end of performance mode (performance_mode.h). Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "score/playback/performance_mode.h"
#include "score/pointer/score_mouse_editing.h"

// The score's key dispatcher: handles the engine key code; true when the key was used.
bool HandleScoreKey(int code);
// The keypad palette's shortcut for a keypad code; true when the keypad used it.
bool KeypadHandleKey(int keypadCode);

// ---- What the score dialogs read and store of the object at the caret (the creation commands
// are in score_create_commands.h, the search in score_find_replace.h).
// The caret object's bytes (the edited copy) and its staff index (0-based) when the caret is on
// an object; null when it is on none.
const uint8_t* ScoreCaretObject(int* staffIndex);
// The object being edited: the caret object's edited copy (its bytes, at least 16), and whether
// it is a newly placed item (the sheet that edits it then cannot be cancelled).
uint8_t* ScoreEditedObject();
bool ScoreNewItemFlag();
// The caret object's text (staff or page text) with its control units; false when it holds none.
bool GetTextItemText(std::u16string* text);
// Stores `text` (control units first, music symbols as units 1..7) as the edited text object of
// text style `style`, replacing the caret object or placing a new one; false when there is no
// place for it.
bool StoreTextItem(const char16_t* text, int style, bool replacing);
