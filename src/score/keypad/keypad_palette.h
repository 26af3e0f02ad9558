// The keypad palette's logic: its pages of functions, the current page and voice, the lit
// function codes, what a click on each button does, the keys of the computer's numeric keypad
// that press its buttons, and the lit codes that follow the score window's selection.
//
// Global records (keypad_palette.cpp, declared in score_globals.h; reset by ResetScoreGlobals):
// `g_KeypadVoice` (0-3, -1 before the first page is shown). The lit codes,
// `g_KeypadLitCodes`, are the keypad state's flags that the score's keypad edit reads
// (`g_KeypadState.highlights`, keypad_editing.h). Button states live in the tables of
// keypad_buttons.h, and so does the current page, `g_KeypadPage`. The layout setting "Use Glyphanote Keypad"
// (on: the wide layout) and the palette's window are the shell's, reached through the engine hooks. Main
// thread only.
#pragma once

#include <cstdint>

#include "score/keypad/keypad_buttons.h"
#include "score/score_globals.h"

inline constexpr int kKeypadNumericCells = 18;
inline constexpr int kKeypadWideCells = 44;
// The function code of an empty cell.
inline constexpr int kKeypadEmptyCell = 18;

// The keypad groups of the function table: 0 independent toggles, 1 note value, 2 beam, 3 dots,
// 4 accidental (1-4 one at a time), 8 clearing, 9 not available (disabled).
inline constexpr int kKeypadGroupToggle = 0, kKeypadGroupValue = 1, kKeypadGroupBeam = 2;
inline constexpr int kKeypadGroupDots = 3, kKeypadGroupAccidental = 4, kKeypadGroupClear = 8;
inline constexpr int kKeypadGroupNone = 9;

// One cell of the function table.
struct KeypadFunction {
  uint8_t code;
  uint8_t group;
};
// The function table `g_KeypadFunctionTable`: 18 cells for each of pages 0-4, then 44 for page 5.
inline constexpr int kKeypadFunctionCells = 5 * kKeypadNumericCells + kKeypadWideCells;
extern const KeypadFunction g_KeypadFunctionTable[kKeypadFunctionCells];

// The number of grid cells of `page` (18, or 44 for page 5) and the function of cell `position`.
int Keypad_PageCells(int page);
KeypadFunction Keypad_Function(int page, int position);
// `Keypad_GlyphImageName`: the glyph image name of button `index` on `page` ("keypad_" and the
// glyph, e.g. "keypad_crotchet"); empty for no glyph (an empty cell, the layout toggle, a tab on
// page 5).
const char* Keypad_GlyphImageName(int page, int index);
// The glyph of function `code` ("crotchet"), from the first cell that has it; empty for a code
// that no cell shows.
const char* Keypad_CodeName(int code);

// The palette's window was loaded: no voice, nothing lit, and the page of the layout setting
// shown (which always lays the window out).
void Keypad_PaletteLoaded();

// Fills the current layout's table (the wide one when `wide`), leaving the other empty.
void Keypad_LayoutButtons(bool wide);
// Resizes the palette's window for the layout of the setting and lays its buttons out again.
void Keypad_RebuildWindow();
// Shows `page` (0-5; the current one again to refresh): tabs, cell states from the lit codes,
// the layout rebuilt when its family changes, voice 0 chosen when none is.
void Keypad_SelectPage(int page);
void Keypad_SetTabLit(int tab, bool on);
void Keypad_SelectVoice(int voice);
// Turns every grid button from position 1 on that is on off; the lit codes stay.
void Keypad_ClearLitButtons();
// Whether any function of page `tab` is lit.
bool Keypad_IsPageLit(int tab);
// The action of a completed click on button `index`, or of its shortcut key.
void Keypad_ButtonClicked(int index);
// The lit codes follow the score window's selection (or caret item).
void UpdateKeypadFromSelection();
// Lights in `lit` the codes of a chord or rest object (`object`, its bytes): its note value,
// dots, accidentals of the considered heads (first to last head, none when `lastHead` < 0,
// accidentals left out when `tablature`), articulations, beam, head shape and small size.
void Keypad_LightObjectCodes(const uint8_t* object, int firstHead, int lastHead, bool tablature,
                             uint8_t* lit);

void ResetKeypadPaletteForTests();
