// Durations and times in seconds to whole analysis frames and back, for a frame period given in
// seconds per frame (a track's `framePeriod`, the analysis' period). Each rounding the engine uses
// has one function here; callers pick the one whose rounding their frame counts were made with.
// Arguments: seconds >= 0 unless stated, period > 0 (callers check it); results must fit in
// 32 bits. Pure functions: no global state.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// trunc(seconds / period + 0.5): the nearest frame count, halves up.
inline int32_t FramesNearest(double seconds, double periodSeconds) {
  return static_cast<int32_t>(seconds / periodSeconds + 0.5);
}

// max(1, FramesNearest): the length of a window or a minimum run, which is never empty.
inline int32_t FramesNearestAtLeastOne(double seconds, double periodSeconds) {
  return std::max(1, FramesNearest(seconds, periodSeconds));
}

// trunc(seconds / period + 0.5001): as FramesNearest, but a fraction from 0.4999 already rounds up,
// so a duration a hair short of a half frame through floating error still counts it.
inline int32_t FramesNearestWithMargin(double seconds, double periodSeconds) {
  return static_cast<int32_t>(seconds / periodSeconds + 0.5001);
}

// max(1, lround(seconds / period)): the nearest frame count rounded by the C library (halves
// away from zero, without the double-precision sum of FramesNearest), at least one.
inline int32_t FramesLroundAtLeastOne(double seconds, double periodSeconds) {
  return std::max(1, static_cast<int32_t>(std::lround(seconds / periodSeconds)));
}

// trunc(seconds / period): the whole frames that fit in the duration.
inline int32_t FramesTruncated(double seconds, double periodSeconds) {
  return static_cast<int32_t>(seconds / periodSeconds);
}

// floor(seconds / period): the frame holding a time, for times of either sign.
inline int32_t FrameFloor(double seconds, double periodSeconds) {
  return static_cast<int32_t>(std::floor(seconds / periodSeconds));
}

// frames x period, seconds (exact for any frame count below 2^53).
inline double SecondsOfFrames(int64_t frames, double periodSeconds) {
  return static_cast<double>(frames) * periodSeconds;
}
