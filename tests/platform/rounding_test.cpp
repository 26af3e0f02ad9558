#include "platform/drawing/rounding.h"

#include <gtest/gtest.h>

namespace {

TEST(Rounding, HalfAwayFromZero) {
  const struct {
    double value;
    double rounded;
  } cases[] = {
      {0.0, 0.0},
      {0.5, 1.0},
      {-0.5, -1.0},
      {2.5, 3.0},
      {-2.5, -3.0},
      {1.49, 1.0},
      {-1.49, -1.0},
      {1.51, 2.0},
      {-1.51, -2.0},
      {1e9 + 0.5, 1e9 + 1.0},
      // Float values that a sum in float precision rounds the wrong way: just below a half
      // (0.5 - 2^-25), and an odd whole number beyond 2^23, where x + 0.5f ties to the even one.
      {0.49999997f, 0.0},
      {-0.49999997f, 0.0},
      {8388609.0f, 8388609.0},
      {-8388609.0f, -8388609.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundHalfAway(c.value), c.rounded);
  }
}

}  // namespace
