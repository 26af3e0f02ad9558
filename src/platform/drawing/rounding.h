// Rounding of real values to whole numbers by the one rule that drawing, layout and the rhythm
// search share.
#pragma once

#include <cmath>

// The nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3), as a double. The sum is
// taken in double precision, so a float argument just below a half (0.49999997f) stays 0 and a
// float beyond 2^23 keeps its value; float arithmetic would round both up.
inline double RoundHalfAway(double value) { return std::trunc(value + (value < 0.0 ? -0.5 : 0.5)); }
