// Small pure functions of a note's harmonic series that the track store and the pitch analysis
// both use: the phase wrap, the frequency of a stretched partial, and the inharmonicity bound and
// estimate. No global record is read or written.
#pragma once

#include <cstdint>

// Phase wrapped into [0, 2 pi - 1e-7].
double WrapPhase(double angle);
inline constexpr double kTLPhaseClamp = 6.283185207179586;
// Frequency of partial n of f0: kind 1 stretched by c, band kinds (> 3) f0, others 0.
inline double HarmonicPartialFrequency(int kind, int n, double stretch, double f0Hz) {
  if (kind == 1) {
    if (stretch > 0.0) return n * f0Hz * ((static_cast<double>(n) * n - 1.0) * stretch + 1.0);
    return n * f0Hz;
  }
  if (kind > 3) return f0Hz;
  return 0.0;
}
// The largest inharmonicity kept at a fundamental: (f - 110)^2 x 1e-7 from 110 Hz on, else 0.
double TLHighPitchPenalty(double fundamentalHz);
// The inharmonicity coefficient B from the amplitude-weighted mean fundamental (Hz) and, for
// harmonics 1..count (count <= 8), their weighted mean frequencies and mean squares; 0 when the
// data allow no estimate.
float TLEstimateInharmonicity(float meanFundamental, const float* meanFrequencies, const float* meanSquares,
                              int32_t harmonicCount);
