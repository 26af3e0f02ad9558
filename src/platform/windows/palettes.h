// Palette windows (the keypad and the input level meter) kept at an offset from one of the four
// corners of the visible screen area, pulled back onto it when they would leave it, and
// re-anchored to the nearest corner after the user moved them.
//
// Coordinates have y downwards. The reference area is the visible area of the screen of the
// palette's anchor window (the wave window for the meter, the output window otherwise).
//
// Global records (palettes.cpp): the skip counter of move notices; the placement records belong
// to the shell. `Palette_ResetForTests` zeroes the counter. Main task only.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "platform/windows/window_table.h"

inline constexpr std::uint8_t kCornerTopLeft = 0;
inline constexpr std::uint8_t kCornerTopRight = 1;
inline constexpr std::uint8_t kCornerBottomLeft = 2;
inline constexpr std::uint8_t kCornerBottomRight = 3;

// A palette's placement: offsets from its corner (negative from a right or bottom corner), its
// frame size and the corner (another value: not placed).
struct PaletteDock {
  HWND window = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t corner = 0;
};

// Opens "VelKeypad" or "TLMeter" titled with the key's text; the window, 0 for another name.
HWND Palette_OpenWithKey(PaletteDock* dock, const TCHAR* name, const char* titleKey);
HWND Palette_Open(PaletteDock* dock, const TCHAR* name, const TCHAR* title);
// Moves the palette to its corner and offsets, correcting and storing them to keep it on screen
// (its top at least 72 below the area's top).
void Palette_Place(PaletteDock* dock);
void Palette_Resize(PaletteDock* dock, std::int32_t width, std::int32_t height);
// Re-anchors the record after the palette was moved or resized; ignored while the shell creates
// the windows and for the two notices after a `Palette_Resize`.
void Palette_NoteMoved(PaletteDock* dock);

void Palette_ResetForTests();
