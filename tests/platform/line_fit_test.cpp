#include "platform/system/line_fit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LineCase {
  const char* what;
  std::vector<float> x, y, w;
  bool fits;
  float slope, intercept;
};

TEST(LineFit, WeightedLeastSquares) {
  const LineCase cases[] = {
      {"points on a line", {0, 1, 2, 3}, {1, 3, 5, 7}, {1, 1, 1, 1}, true, 2.0f, 1.0f},
      // A zero weight takes the stray point out of the fit.
      {"weight 0 ignores a point", {0, 1, 2, 3}, {1, 3, 5, 100}, {1, 1, 1, 0}, true, 2.0f, 1.0f},
      // Least squares, not a line through two points: y = 0, 0, 3 at x = 0, 1, 2 gives 1.5x - 0.5.
      {"least squares", {0, 1, 2}, {0, 0, 3}, {1, 1, 1}, true, 1.5f, -0.5f},
      // Doubling a point's weight is counting it twice: 0, 0, 3, 3 at x = 0, 1, 2, 2.
      {"weight counts a point twice", {0, 1, 2}, {0, 0, 3}, {1, 1, 2}, true, 18.0f / 11.0f, -6.0f / 11.0f},
      {"one x value", {2, 2, 2}, {1, 2, 3}, {1, 1, 1}, false, 0.0f, 0.0f},
      {"every weight 0", {0, 1, 2}, {1, 2, 3}, {0, 0, 0}, false, 0.0f, 0.0f},
      {"no points", {}, {}, {}, false, 0.0f, 0.0f},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    float slope = -9.0f;
    float intercept = -9.0f;
    EXPECT_EQ(TLWeightedLineFit(c.x.data(), c.y.data(), c.w.data(), static_cast<int>(c.x.size()), &slope,
                                &intercept),
              c.fits);
    EXPECT_NEAR(slope, c.slope, 1e-5f);
    EXPECT_NEAR(intercept, c.intercept, 1e-5f);
  }
}

}  // namespace
