// The engine's cursor reference type and the size of the cursor slot table. Apart from cursors.h
// so that the platform's globals header can name the slot table without the cursor calls.
#pragma once

#include <cstdint>

// A cursor made by `Cursor_LoadPNG` or taken from the system; 0 is none.
using CursorRef = std::intptr_t;

inline constexpr int kCursorSlots = 23;
