// Harmonic and inharmonic fits of an eight-harmonic series.
#include "analysis/candidates/harmonic_fit.h"

#include <algorithm>

#include "analysis/sum_perturbation.h"

namespace {

// Estimates the fundamental of a harmonic series and how far its upper harmonics are stretched.
// TLInharmonicFit first calls TLHarmonicFit for a mean and a count of strong harmonics, and fits a
// weighted least-squares line only when that count suffices. The line's intercept is the
// fundamental and its slope gives the stretch.
constexpr double kStrongMargin = 16.0;

bool IsStrong(double amplitude, double floor) { return amplitude > floor + kStrongMargin; }

// Single-precision running sum: each product is added in double and stored back as a float.
void Accumulate(float* sum, double term) { *sum = static_cast<float>(static_cast<double>(*sum) + term); }

}  // namespace

float TLHarmonicFit(const float frequencies[8], const double amplitudes[8], const double floors[8],
                    int* strongCount) {
  double weighted = 0.0;
  double weight = 0.0;
  int strong = 0;
  for (int k = 0; k < 8; ++k) {
    if (!IsStrong(amplitudes[k], floors[k])) continue;
    weighted += amplitudes[k] * frequencies[k] / (k + 1);
    weight += amplitudes[k];
    ++strong;
  }
  // Both sums are still 0 here, and strong stays 0, so TLInharmonicFit returns before its
  // regression.
  if (strong == 0) {
    for (int k = 0; k < 8; ++k) {
      if (amplitudes[k] == 0.0) continue;
      weighted += amplitudes[k] * frequencies[k] / (k + 1);
      weight += amplitudes[k];
    }
  }
  if (strongCount != nullptr) *strongCount = strong;
  // TLPerturbSum: the identity except in the benchmark's perturbation build.
  weighted = TLPerturbSum(weighted), weight = TLPerturbSum(weight);
  return weight != 0.0 ? static_cast<float>(weighted / weight) : 0.0f;
}

float TLInharmonicFit(float* fundamental, const float frequencies[8], const double amplitudes[8],
                      const double floors[8], bool bound) {
  int strong = 0;
  const float mean = TLHarmonicFit(frequencies, amplitudes, floors, &strong);
  int required = mean > 650.0f ? 3 : 4;
  // With a mean of 1200, floors[1] = 10 and amplitudes 15 and 12 in slots 1 and 2, 27 > 26 lowers
  // the requirement to two.
  if (mean > 1000.0f && IsStrong(amplitudes[0], floors[0]) &&
      amplitudes[1] + amplitudes[2] > floors[1] + 16.0) {
    required = 2;
  }
  const bool free = *fundamental == 0.0f;
  if (strong < required) {
    if (free) *fundamental = mean;
    return 0.0f;
  }
  static constexpr double kX[8] = {0, 3, 8, 15, 24, 35, 48, 63};
  static constexpr double kX2[8] = {0, 9, 64, 225, 576, 1225, 2304, 3969};
  float f0 = free ? 0.0f : *fundamental;
  float s1 = 0.0f;
  float s2 = 0.0f;
  float sxy = 0.0f;
  // A free fit uses raw frequencies in round one, then repeats with the f0 just found as a lower
  // limit.
  for (int round = 0; round < (free ? 2 : 1); ++round) {
    float s0 = 0.0f;
    float sy = 0.0f;
    s1 = s2 = sxy = 0.0f;
    for (int k = 0; k < 8; ++k) {
      if (amplitudes[k] == 0.0) continue;
      const int n = k + 1;
      // The n * n factor turns an error in f / n back into an error in Hz.
      const double w = amplitudes[k] * amplitudes[k] * n * n;
      // With f0 = 100, a third harmonic at 298 Hz counts as 300, so it cannot pull the slope below
      // zero.
      const double g =
          f0 > 0.0f ? std::max<double>(frequencies[k], static_cast<double>(n) * f0) : frequencies[k];
      const double y = g / n;
      Accumulate(&s0, w);
      Accumulate(&s1, w * kX[k]);
      Accumulate(&s2, w * kX2[k]);
      Accumulate(&sy, w * y);
      Accumulate(&sxy, w * kX[k] * y);
    }
    // TLPerturbSum: the identity except in the benchmark's perturbation build.
    const auto perturb = [](float sum) { return static_cast<float>(TLPerturbSum(sum)); };
    s0 = perturb(s0), s1 = perturb(s1), s2 = perturb(s2), sy = perturb(sy), sxy = perturb(sxy);
    if (free) {
      const double denominator = static_cast<double>(s1) * s1 - static_cast<double>(s0) * s2;
      f0 = denominator != 0.0
               ? static_cast<float>((static_cast<double>(s1) * sxy - static_cast<double>(sy) * s2) /
                                    denominator)
               : mean;
    }
  }
  const double scale = static_cast<double>(s2) * f0;
  // With f0 = 100 and a single point x = 8, y = 100.8, w = 1, this is (806.4 - 800) / 6400 =
  // 0.001.
  float b = scale != 0.0 ? static_cast<float>((sxy - static_cast<double>(s1) * f0) / scale) : 0.0f;
  if (bound && (b < TLMinInharmonicity(f0) || b > TLHighPitchPenalty(f0))) b = 0.0f;
  if (free && b == 0.0f) *fundamental = mean;
  return b;
}

double TLMinInharmonicity(double fundamentalHz) {
  if (fundamentalHz == 0.0) return 0.0;
  const double x = 24.0 * fundamentalHz;
  // x cancels out, leaving about 1.57e-6; the zero test above avoids 0 / 0.
  return (x / 1108.2979) / (x * 575.0);
}
