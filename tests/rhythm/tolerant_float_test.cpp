/*
 * Checks that CTolerantFloat compares times within an absolute tolerance of 0.0001, and how that
 * tolerance survives assignment and subtraction. The cases cover both sides of the tolerance, NaN
 * operands, and times large enough for float spacing to matter.
 */
#include "rhythm/tolerant_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TolerantFloat, ComparisonsAroundABarLine) {
  const float line = 2.0f;
  // Offsets are half and twice the tolerance, so float rounding near 2.0 cannot flip a result.
  const struct {
    float offset;
    bool equal, greater, less;
  } cases[] = {
      {0.0f, true, false, false},    {0.00005f, true, false, false}, {-0.00005f, true, false, false},
      {0.0002f, false, true, false}, {-0.0002f, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    CTolerantFloat t(line + c.offset);
    EXPECT_EQ(t.IsEqual(line), c.equal);
    EXPECT_EQ(t.IsGreater(line), c.greater);
    EXPECT_EQ(t.IsLess(line), c.less);
    EXPECT_EQ(t.IsLessOrEqual(line), c.less || c.equal);
    EXPECT_EQ(t.IsGreaterOrEqual(line), c.greater || c.equal);
  }
}

// The combined tests must fail too, so "less or equal" cannot be written as "not greater", which
// NaN would turn true.
TEST(TolerantFloat, NaNMakesEveryTestFalse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CTolerantFloat a(nan);
  CTolerantFloat b(1.0f);
  for (const bool result :
       {a.IsEqual(1.0f), a.IsGreater(1.0f), a.IsLess(1.0f), a.IsLessOrEqual(1.0f), a.IsGreaterOrEqual(1.0f),
        b.IsEqual(nan), b.IsLessOrEqual(nan), b.IsGreaterOrEqual(nan)}) {
    EXPECT_FALSE(result);
  }
}

TEST(TolerantFloat, AssignKeepsToleranceAndMinusIsFresh) {
  CTolerantFloat t(1.0f);
  t = 3.0f;
  EXPECT_FLOAT_EQ(t.Value(), 3.0f);
  EXPECT_FLOAT_EQ(t.Tolerance(), 0.0001f);
  // The tolerances are not summed: two operands at 0.0001 still give 0.0001.
  CTolerantFloat d = t.Minus(CTolerantFloat(1.0f));
  EXPECT_FLOAT_EQ(d.Value(), 2.0f);
  EXPECT_FLOAT_EQ(d.Tolerance(), 0.0001f);
  // Right-hand wrapped time: only its value is read.
  EXPECT_TRUE(CTolerantFloat(1.00005f).IsEqual(CTolerantFloat(1.0f)));
}

TEST(TolerantFloat, LargeTimesStayInSinglePrecision) {
  // Near 1000 s a float step is about 6e-5 s, so one step is still equal, three are not.
  const float line = 1000.0f;
  const float oneStep = std::nextafter(line, 2000.0f);
  float threeSteps = line;
  // The 2000 only sets the direction; three steps add about 0.00018, beyond the tolerance.
  for (int i = 0; i < 3; ++i) threeSteps = std::nextafter(threeSteps, 2000.0f);
  EXPECT_TRUE(CTolerantFloat(oneStep).IsEqual(line));
  EXPECT_TRUE(CTolerantFloat(threeSteps).IsGreater(line));
}

}  // namespace
