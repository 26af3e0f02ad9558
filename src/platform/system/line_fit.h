// Weighted least-squares line through a set of points, in single precision.
#pragma once

// Fits y = slope x + intercept to the n points (x[i], y[i]) weighted by w[i] (w >= 0), minimising
// the weighted sum of squared y errors. The sums are taken in float in point order, so the result
// is the same wherever it is called. Writes 0 to both and returns false when n <= 0 or the weighted
// x values do not spread (the determinant is exactly 0: one x, or every weight 0).
bool TLWeightedLineFit(const float* x, const float* y, const float* w, int n, float* slope, float* intercept);
