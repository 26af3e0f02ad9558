// Rest drawing: one rest object (kind 5) for the staff renderer (staff_renderer.h), a plain rest
// with its dots and fermata or a multi-bar rest as an H-bar with its count, and its object box.
// Main task only (the drawing); the rules are pure.
#pragma once

#include <cstdint>

struct PageWalk;

// Box width (units, normal size) and dot offset of rest code 0-7.
inline constexpr int kRestBoxWidths[8] = {15, 14, 12, 10, 8, 7, 9, 9};
inline constexpr int kRestDotOffsets[8] = {-4, -5, -7, -8, 0, 0, 2, 4};

// Ticks (256 a quarter) of a plain rest of code r with `dots` dots: 8 << r, times 1.5, 1.75 or
// 1.875.
int RestTicks(int restCode, int dots);
// The offset o (document units, positive = lower) of a plain rest from the middle line.
double RestVerticalOffset(const std::uint8_t* rest, double s, bool afterChord, bool previousCross,
                          int previousHigh, int previousLow);

// Draws the rest at walk->offset and records its box.
void DrawRestObject(PageWalk* walk, const std::uint8_t* rest);
