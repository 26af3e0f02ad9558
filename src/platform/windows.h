// Windows of the platform's window layer, as the engine asks for them.
//
// The window layer is not built yet: src/platform/platform_stand_ins.cpp defines these until it
// is.
#pragma once

#include <cstdint>

// The view-pages window's handle (0 until the shell makes the window).
extern int32_t g_ViewPagesWindow;

// Marks the whole of a window for redrawing.
void Window_Invalidate(int32_t window);
// Marks a work-area rectangle of a window (window units) for redrawing; the redraw is posted to
// the main task.
void Wimp_ForceRedraw(int32_t window, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
