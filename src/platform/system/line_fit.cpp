// Single-precision weighted least-squares fit of a line through points.
#include "platform/system/line_fit.h"

bool TLWeightedLineFit(const float* x, const float* y, const float* w, int n, float* slope,
                       float* intercept) {
  *slope = 0.0f;
  *intercept = 0.0f;
  if (n <= 0) return false;
  float sw = 0.0f, swx = 0.0f, swy = 0.0f, swxx = 0.0f, swxy = 0.0f;
  for (int i = 0; i < n; ++i) {
    sw += w[i];
    swx += w[i] * x[i];
    swy += w[i] * y[i];
    swxx += w[i] * x[i] * x[i];
    swxy += w[i] * x[i] * y[i];
  }
  // For the points (0,1) and (1,3) with weight 1 the sums are sw 2, swx 1, swy 4, swxx 1 and swxy
  // 3, so det is 1, slope 2 and intercept 1.
  const float det = sw * swxx - swx * swx;
  if (det == 0.0f) return false;
  *slope = (sw * swxy - swx * swy) / det;
  *intercept = (swxx * swy - swxy * swx) / det;
  return true;
}
