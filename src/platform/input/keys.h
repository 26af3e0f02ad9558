// The keyboard state map that the engine tests keys against, and the abort chord. The host layer
// keeps the map up to date from the desktop's key events (engine virtual key codes 0 to 127) and
// tells whether this program is in front.
//
// Global record (keys.cpp): 128 key bits and the in-front flag, safe to read from any thread.
// `Key_ResetForTests` releases every key and puts the program in front.
#pragma once

#include <cstdint>

// Engine virtual key codes that the engine tests by number.
inline constexpr int kKeyPeriod = 47;
inline constexpr int kKeyEscape = 53;
inline constexpr int kKeyCommand = 55;
inline constexpr int kKeyShift = 56;
inline constexpr int kKeyOption = 58;
inline constexpr int kKeyControl = 59;

// True when the key `code` (0 to 127; others are never down) is down now. Without `realKey`, the
// Control key (59) is answered by the Command key (55), so engine code written for a Control
// modifier follows Command.
bool Key_IsPressed(int code, bool realKey);

// True only while this program is in front and Escape is down, or Command and period together.
bool Key_AbortRequested();

// Host side: records key `code` (0 to 127; others are ignored) as down or up.
void Key_SetState(int code, bool down);

// Host side: releases every key (for example when the program loses the keyboard focus).
void Key_ReleaseAll();

// Host side: whether this program is the one in front (true at start-up; the headless host
// never changes it).
void Key_SetFrontmost(bool frontmost);

void Key_ResetForTests();
