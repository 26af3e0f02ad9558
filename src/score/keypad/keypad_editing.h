// The keypad edit of the caret chord or rest: durations, dots, articulations, grace and cue,
// head shape, accidentals, beams, stem, rest and bar-rest conversions; and note entry, where a
// click on a staff inserts a new note with the keypad's state.
//
// Global records (score_globals.h): `g_KeypadState` (the keypad palette's highlight flags, per
// button code, and the armed note entry) and `g_SelectionWalkAdjust`. Reads and writes the caret,
// edit buffer and head flags through the staff stream editor. Main thread only.
#pragma once

#include <cstdint>

// Button codes of the keypad read by the edit.
namespace keypad {
inline constexpr int kDurationButtons[9] = {0x38, 0x39, 0x4A, 0x02, 0x01,
                                            0x00, 0x03, 0x04, 0x36};  // code 0..8
inline constexpr int kOneDot = 0x05, kTwoDots = 0x3B, kThreeDots = 0x3A;
inline constexpr int kStaccato = 0x08, kFermata = 0x09, kStaccatissimo = 0x21;
inline constexpr int kClearArticulations = 0x83;
inline constexpr int kGrace = 0x57, kCue = 0x49, kCrossHead = 0x33;
inline constexpr int kNoAccidental = 0x84;
inline constexpr int kBeamStart = 0x3D, kBeamed = 0x3E, kNotBeamed = 0x3F, kUnbeam = 0x81;
inline constexpr int kStem = 0x45, kRest = 0x80, kBarRest = 0x86, kChordMark = 0x1D;
// Code -1: the whole keypad state; -2: no button (only the steps that read no code).
inline constexpr int kWholeState = -1, kNoButton = -2;
}  // namespace keypad

struct KeypadState {
  // Non-zero: the button of that code is on.
  uint8_t highlights[256] = {};
  // Note entry is armed: the next placement click on a staff enters a note.
  bool noteEntryArmed = false;
  int32_t armedButton = -1;
};

// Applies the keypad to the caret's edit buffer and writes it back (`replace` false inserts it
// after the caret). `code`: a button code, kWholeState or kNoButton. `singleButton`: only the
// pressed button's field changes (else articulations and beams follow the whole state). Nothing
// without a caret or unless the edit buffer holds a chord, a rest or a symbol.
void ApplyKeypadToCaret(bool replace, bool applyVoice, int code, bool singleButton);

// The placement click of armed note entry on staff row `row`, `x` page pixels, at staff position
// `position` (16 the middle line): a new chord (or rest, with the rest or bar-rest button on) goes
// in after the item left of `x`, with the keypad's state. On a hovered chord or rest
// (`hoveredItem` >= 0) the keypad state is applied to it instead. False (a beep) when the keypad
// allows no note and no bar rest, or the row takes no caret.
bool EnterKeypadNote(int32_t row, int32_t x, int32_t position, int32_t hoveredItem);
