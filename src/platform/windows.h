// Windows of the platform's window layer, as the engine asks for them.
//
// The window layer is not built yet: src/platform/platform_stand_ins.cpp defines these until it
// is.
#pragma once

#include <cstdint>

// Marks the whole of a window for redrawing.
void Window_Invalidate(int32_t window);
