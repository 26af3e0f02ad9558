// Fundamental and inharmonicity of a series of eight measured harmonics (harmonics 1 to 8).
// Arrays: frequencies in Hz, amplitudes and floors (the noise level near each harmonic) on the
// 16-bit scale; a harmonic is strong when its amplitude exceeds its floor + 16. Pure functions.
#pragma once

#include "song/harmonic_math.h"  // IWYU pragma: export

// Amplitude-weighted mean of f_k / k over the strong harmonics, or over every harmonic with a
// non-zero amplitude when none is strong (the count is then 0); 0 when no weight. strongCount
// (optional) receives the number of strong harmonics.
float TLHarmonicFit(const float frequencies[8], const double amplitudes[8], const double floors[8],
                    int* strongCount);
// Fits f_k = k f0 (1 + B (k^2 - 1)). *fundamental: 0 for a free fit, else the fixed fundamental.
// Returns B. Too few strong harmonics give B = 0. With `bound`, a B outside
// [TLMinInharmonicity(f0), TLHighPitchPenalty(f0)] becomes 0. A free slot receives the harmonic fit
// when B ends as 0 and is left at 0 otherwise.
float TLInharmonicFit(float* fundamental, const float frequencies[8], const double amplitudes[8],
                      const double floors[8], bool bound);
// The smallest inharmonicity kept: 1 / (1108.2979 x 575) for a fundamental other than 0.
double TLMinInharmonicity(double fundamentalHz);
