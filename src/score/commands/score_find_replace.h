// Find and replace in the texts of the score (staff texts and page texts), page by page: the
// search position, the dialog's parameters and the three commands (Find Next, Replace, Replace
// All).
//
// Global records (score_globals.h): `g_FindItem`, `g_FindStart`, `g_FindEnd`,
// `g_FindFromStart` (the search position; -1 when no search is under way). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"
#include "platform/windows/window_handle.h"

inline constexpr int kFindNext = 1;
inline constexpr int kFindReplace = 9;
inline constexpr int kFindReplaceAll = 10;
// The longest replacement taken (16-bit characters).
inline constexpr int kMaxReplacementUnits = 512;

// The text sub-kind of text style `style` (0-15): 9 is the menu's separator (sub-kind 0).
int TextStyleSubKind(int style);
// Carries out `command` (kFindNext, kFindReplace, kFindReplaceAll; others do nothing and give
// true). `window` is the dialog (0 when it is not shown: nothing is moved or enabled). Styles are
// indices of the window's style pop-ups: 0 any style (find) or keep the style (replace), 1 a
// separator, k >= 2 text style k - 2.
bool FindReplaceCommand(HWND window, int command, int findStyle, const std::u16string& findText,
                        int replaceStyle, const std::u16string& replacement, bool matchCase, bool wholeWords);
// Finds the next match from the search position and makes it current; true when found. Without a
// window nothing is asked or reported and the search stays on the page where it stops.
bool FindNextText(HWND window, int findStyle, const std::u16string& findText, bool matchCase,
                  bool wholeWords);
// Replaces the current match; an empty text deletes its item. True when replaced.
bool ReplaceFoundText(int replaceStyle, const std::u16string& replacement, bool takeSnapshot);
// Puts the search position back to "no search" (the dialog's showing, Cancel and closing).
void ResetFindPosition();
