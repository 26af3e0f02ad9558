// Redraw requests of the window layer that score drawing makes: the whole window, or a
// work-area rectangle of it (window units), posted to the main task.
#pragma once

#include <cstdint>

void Window_Invalidate(std::int32_t window);
void Wimp_ForceRedraw(std::int32_t window, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                      std::int32_t y1);
