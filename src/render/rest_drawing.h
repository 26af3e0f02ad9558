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
// How far the chords of the voices on the other side of a rest reach in the rest's bar (voices 1
// and 3 for a rest of voice 0 or 2, voices 0 and 2 for a rest of voice 1 or 3): the highest and
// the lowest head position; `found` is false when they hold no chord in the bar.
struct OtherVoicesReach {
  bool found = false;
  int high = 0, low = 31;
};

// The reach of the other side's voices in the bar of the rest at walk->offset, read from the
// system's objects in the current stream (walk->rowStart up to its system end).
OtherVoicesReach OtherVoicesInBar(const PageWalk& walk, bool lowerRest);

// The offset o (document units, positive = lower) of a plain rest from its standard place. A rest
// that does not share a chord's time moves clear of the other side's chords of its bar
// (`others`): an upper voice's rest up, as far as one sharing the time of their highest head,
// a lower voice's rest down, below their lowest head, never less than its 2 s.
double RestVerticalOffset(const std::uint8_t* rest, double s, bool afterChord, bool previousCross,
                          int previousHigh, int previousLow, const OtherVoicesReach& others = {});

// Draws the rest at walk->offset and records its box.
void DrawRestObject(PageWalk* walk, const std::uint8_t* rest);
