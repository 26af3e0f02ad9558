// The program's pointer shapes: a table of 23 slots filled once at start-up with the system's
// shapes and the program's own PNG images (resources folder), and the calls that make one
// current. The installed user-interface backend (host/ui.h) shows the shape.
//
// Global records (cursors.cpp): the slot table `g_Cursors` (platform_globals.h; its type in
// cursor_ref.h) and the cursors made so far (at most
// `kMaxCursors`; a further one is refused with a message). `Cursor_ResetForTests` empties both.
// Main task only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/input/cursor_ref.h"
#include "platform/text/tchar.h"

inline constexpr int kMaxCursors = 32;

inline constexpr int CURSOR_ADJUST1 = 0;
inline constexpr int CURSOR_ADJUST2 = 1;
inline constexpr int CURSOR_ADJUST3 = 2;
inline constexpr int CURSOR_ADJUST4 = 3;
inline constexpr int CURSOR_CROSS = 4;
inline constexpr int CURSOR_RESIZE_DIAGONAL = 6;
inline constexpr int CURSOR_RESIZE_UPDOWN = 7;
inline constexpr int CURSOR_RESIZE_LEFTRIGHT = 10;
inline constexpr int CURSOR_IBEAM = 13;
inline constexpr int CURSOR_PEN_DOT = 18;
inline constexpr int CURSOR_PEN_ERASE = 19;
inline constexpr int CURSOR_HAND = 22;

// What a cursor shows: a system shape by its CSS cursor name ("pointer", "text", ...) or a PNG
// file (absolute path) with its hot spot.
struct CursorShape {
  std::string systemName;
  std::string pngPath;
  int hotX = 0;
  int hotY = 0;
};

// Fills the slot table (hand, I-beam, adjust 1 to 4, cross, pen dot, pen erase, left-right,
// up-down, diagonal); true.
bool Cursor_LoadAll();
// Makes the cursor current; 0 leaves the pointer unchanged.
void Cursor_Set(CursorRef cursor);
// `Cursor_Set` of a slot's cursor; a slot outside the table is refused with the message
// "Cursor_Set() - No such cursor slot" and leaves the pointer unchanged.
void Cursor_SetSlot(int slot);
void Cursor_SetArrow();
// A cursor from a PNG file of the resources folder with its hot spot; 0 when the file is missing
// or is no PNG image (or the cursor store is full, with a message).
CursorRef Cursor_LoadPNG(const TCHAR* name, int hotX, int hotY);
// What the cursor shows; null for 0 and unknown cursors.
const CursorShape* Cursor_Shape(CursorRef cursor);

void Cursor_ResetForTests();
