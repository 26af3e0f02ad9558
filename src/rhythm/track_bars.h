// Bar lookups on any track's bar grid, bounded by its bar count: the metre of a track (an unset
// numerator or denominator counts as 4), the bar that holds a time and a bar's length, with the
// last bar's length standing for every bar past the grid.
#pragma once

#include <cstdint>

#include "rhythm/time_signature.h"
#include "song/track_types.h"

// The track's metre; an unset denominator and then an unset numerator become 4.
CTimeSignature TrackTimeSignature(const TLTrack& track);
// How a time that lies exactly on a bar line is placed.
enum class BarLineSide : uint8_t {
  kOpensNextBar,  // the bar line belongs to the following bar
  kClosesItsBar,  // the bar line belongs to the bar it closes
};
// The bar that holds `seconds`, searched forward from `fromBar`: the first bar whose closing line
// lies after it (or at or after it, by `side`); the last bar when the time is past the grid.
// 0 without bar lines.
uint32_t BarHoldingTime(const TLTrack& track, uint32_t fromBar, float seconds, BarLineSide side);
// The length of bar `bar` (bar 0 from the score start time); past the grid the last bar's
// length. Without bar lines: a bar at the song tempo when the grid follows the tempo, else 2 s.
float TrackBarLength(const TLTrack& track, uint32_t bar);
