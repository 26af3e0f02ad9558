// What the score window's view and controller hand to the score editor: keys, the selection and
// caret redraws and the end of performance mode. Main task only.
#pragma once

#include <cstdint>
#include <string>

// The score's key dispatcher: handles the engine key code; true when the key was used.
bool HandleScoreKey(int code);
// The keypad palette's shortcut for a keypad code; true when the keypad used it.
bool KeypadHandleKey(int keypadCode);
// Redraws the area of the selected items; of the object with the stored extent.
void InvalidateSelectionArea();
void InvalidateObjectExtent(int32_t item);
// Leaves full-screen performance mode.
void LeavePerformanceMode();

// ---- The score dialogs' edits (the score editor's creation commands)
// Each acts at the caret or on the selection, or arms the placement of a new object, taking its
// own undo snapshot.

// A time signature: numerator, denominator code (7 - log2 denominator), the common/cut-time
// symbol flag and the invisible flag.
void CreateTimeSignature(int numerator, int code, int symbol, int invisible);
// A key signature of key index 0..14 (7 - flats, 7 + sharps).
void CreateKeySignature(int keyIndex);
// A multi-bar rest of `count` bars (1..1023).
void CreateBarRest(int count);
// A tuplet of `count` (2..127) notes in the time of `ratio` (0: the usual) with or without a
// bracket; with nothing selected a bad count or ratio is refused with "ER_badtupl".
void ApplyTupletDialog(int count, int ratio, int bracket);
// Sets or clears the bracket of every tuplet of the score; no undo step.
void SetAllTupletBrackets(int flag);
// The clef of the clef picker's row (0..16).
void CreateClef(int row);
// The clef picker's row of the clef at the caret; -1 when the caret is on no clef.
int GetSelectedClefRow();
// The score symbol of the symbol picker's code (208, 209, 211..215, 224, 225).
void ApplySymbolDialog(int code);
// The caret object's bytes (the edited copy) and its staff index (0-based) when the caret is on
// an object; null when it is on none.
const uint8_t* ScoreCaretObject(int* staffIndex);
// The score editor's find-and-replace command over the texts of the score: `command` 1 find
// next, 9 replace, 10 replace all; the style indices are those of the find and replace window's
// menus (0 any or keep, 2..10 the staff text styles, 12..17 the page text styles); the flags 0
// or 1.
void FindReplaceCommand(int command, int findStyleIndex, const char16_t* findText, int replaceStyleIndex,
                        const char16_t* replaceText, int matchCase, int wholeWords);
// Puts the editor's search state back to -1: the next search starts from the beginning.
void ResetScoreSearchState();
// The object being edited: the caret object's edited copy (its bytes, at least 16), and whether
// it is a newly placed item (the sheet that edits it then cannot be cancelled).
uint8_t* ScoreEditedObject();
bool ScoreNewItemFlag();
// Writes the edited copy back into the staff: replacing the object at the caret, or inserting it
// as a new one.
void CommitEditedObject(bool replacing);
// The caret object's text (staff or page text) with its control units; false when it holds none.
bool GetTextItemText(std::u16string* text);
// Stores `text` (control units first, music symbols as units 1..7) as the edited text object of
// text style `style`, replacing the caret object or placing a new one; false when there is no
// place for it.
bool StoreTextItem(const char16_t* text, int style, bool replacing);
