// The score window's command and key dispatcher: every key and Edit menu command given while the
// score window is the key window arrives as one score command code (the engine key code; see the
// table in the .cpp), applied once or to every selected item; and the keypad palette's note
// buttons, applied to the selection, the caret item, or arming note entry.
//
// Global records (score_globals.h): `g_FretEntryText`, `g_FretEntryTime` (the TAB fret being
// typed). Reads and writes the caret, selection, hovered item, head flags and edit buffer through
// the staff stream editor. Main thread only.
#pragma once

#include <cstdint>

// The score command codes named in this file.
namespace score_key {
inline constexpr int kSelectAll = 1, kBarRest = 2, kCopy = 3, kChordSymbol = 11, kPaste = 22, kCut = 24;
inline constexpr int kRedo = 25, kUndo = 26, kEscape = 27, kHome = 30, kSpace = 32, kBackspace = 8;
inline constexpr int kDelete = 127, kStemFlip = 88, kKeyMenu = 75, kLineMenu = 76, kZoomIn = 140;
inline constexpr int kTab = 394, kEnd = 395, kLeft = 396, kRight = 397, kDown = 398, kUp = 399;
inline constexpr int kShiftTab = 410, kShiftLeft = 412, kShiftRight = 413, kPageDown = 414, kPageUp = 415;
inline constexpr int kBarLeft = 428, kBarRight = 429, kOctaveDown = 430, kOctaveUp = 431;
inline constexpr int kBarSelectLeft = 444, kBarSelectRight = 445, kStepDown = 2446, kStepUp = 2447;
inline constexpr int kFollowPageForward = 10414, kFollowPageBack = 10415;
}  // namespace score_key

// Decides whether `code` is applied once or to every selected item (one undo snapshot), and
// carries it out. True when the code was used.
bool HandleScoreKey(int code);
// Carries out one code on the current caret, selection and page.
bool ScoreKeyCommand(int code);
// A note button of the keypad (`buttonIndex` 5-9 the rest buttons, others looked up as
// `buttonCode`): applied to every selected item, to the caret item, or arming note entry.
void ApplyKeypadButton(int buttonCode, int buttonIndex);
