// Beam groups with their stems and the articulations at the stem ends: the beam line through the
// stem ends (least squares, slope limited), the stems up to it, full beams between neighbours and
// stubs for the beams a note has beyond them. Document units, y up; drawn through the notation
// primitives (score_draw_state.h). Main task only; reads `g_ScoreDraw`.
#pragma once

#include <cstdint>

// Least squares through (x[i], y[i]), i < count: slope and intercept (y = slope x + intercept).
// Unless `unlimited`, a slope steeper than 1/6 (1/3 with `mixed` stem directions) is set to that
// limit and one shallower than half the limit to 0, turning the line about the group's middle;
// returns true when the slope was changed so. A zero denominator gives 0, 0 and false.
bool FitBeamLine(const double* x, const double* y, int count, double* slope, double* intercept, bool mixed,
                 bool unlimited);

// Draws one beam group of `count` notes (stems left to right). Per note: the stem x, the y where
// the stem its chord drew ends (away from the head; the stem is carried on to the beam line from
// there), the beam count (1-5), the direction byte (nonzero = stem down), the
// colour (an index into `map`) and a hidden flag (null: none hidden). `right`: the stubs of a
// lone note point right. The pending articulations (x, y offset from the stem end, flags) near a
// stem are drawn at the beam and cleared (their x set to -100). `beamColour` is a colour-table
// index; `unlimited` skips the slope limit.
void DrawBeamGroup(const double* stemX, const double* stemEndY, const std::uint8_t* beams,
                   const std::uint8_t* stemDown, bool right, int count, const std::uint8_t* colours,
                   const std::uint8_t* hidden, double* markX, const double* markY,
                   const std::int32_t* markFlags, int markCount, const int* map, int beamColour,
                   bool unlimited);

// The articulation glyphs of `flags` at (x, y): flags of 256 and above carry a kind in their high
// byte (1 fermata, 5 staccato dot, 6 staccatissimo), below 256 a set of bits (4 tenuto, 1 accent,
// 2 marcato, 0x20 harmonic, 0x40 plus, 8 up-bow, 0x10 down-bow). `colour` is an index into `map`.
void DrawArticulations(int flags, double x, double y, int colour, bool stemDown, const int* map);
