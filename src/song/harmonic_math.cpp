// The harmonic series' phase wrap, inharmonicity bound and inharmonicity estimate.
#include "song/harmonic_math.h"

#include <algorithm>
#include <cmath>

double WrapPhase(double x) {
  const double twoPi = 2.0 * M_PI;
  if (x < 0.0) {
    // Adds one turn more than the whole turns in -x: -1 gains one turn and becomes about 5.283.
    // Exactly -2 pi gains two turns and lands on 2 pi, which the clamp below turns into the upper
    // bound, not 0.
    x += (std::trunc(-x / twoPi) + 1.0) * twoPi;
  } else if (x >= twoPi) {
    x -= std::trunc(x / twoPi) * twoPi;
  }
  return std::clamp(x, 0.0, kTLPhaseClamp);
}

double TLHighPitchPenalty(double fundamentalHz) {
  if (fundamentalHz < 110.0) return 0.0;
  const double d = fundamentalHz - 110.0;
  // At 440 Hz this is 330 x 330 x 1e-7, about 0.0109.
  return d * d * 1e-7;
}

// Least squares of f_k / (k f0) - 1 = B (k^2 - 1) over the harmonics with a mean frequency.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount) {
  if (meanFundamental <= 0.0f || meanFrequencies == nullptr || harmonicCount < 2) {
    return 0.0f;
  }
  double numerator = 0.0;
  double denominator = 0.0;
  // Starts at the second harmonic because k = 1 makes x zero and adds nothing to either sum.
  for (int32_t index = 1; index < std::min(harmonicCount, 8); ++index) {
    const double k = index + 1.0;
    if (meanFrequencies[index] <= 0.0f) {
      continue;
    }
    const double x = k * k - 1.0;
    const double y = meanFrequencies[index] / (k * meanFundamental) - 1.0;
    numerator += x * y;
    denominator += x * x;
  }
  if (denominator <= 0.0) {
    return 0.0f;
  }
  // With f0 = 100 and only a second harmonic at 200.6, x = 3 and y = 0.003, so B = 0.001. A
  // negative slope, from partials lying below the exact multiples, becomes 0.
  return static_cast<float>(std::max(0.0, numerator / denominator));
}
