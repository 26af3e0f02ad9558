// The engine's window handle types: `HWND` for the Windows-style calls, `window_handle` for the
// Wimp-style ones, both pointer-sized (window_table.h says what their values mean). Apart from
// the window table so that the platform's globals header can name the window slots without it.
#pragma once

#include <cstdint>

using HWND = std::intptr_t;
using window_handle = std::intptr_t;
