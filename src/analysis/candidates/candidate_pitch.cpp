// Pitch and weight rules of the harmonic candidate search.
#include "analysis/candidates/candidate_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis_globals.h"
#include "song/frame_rounding.h"
#include "song/unit_conversion.h"

namespace {

// 1 - g: g is the pitch distance over the tolerance at or above limitHz; below it, the smaller of
// that and the frequency distance over 10.1 Hz, both signed in the direction of the pitch order.
float DirectedPitchWeight(float pitchA, float pitchB, float freqHz, float referenceHz, float tolerance,
                          float limitHz) {
  float g;
  if (freqHz >= limitHz) {
    g = std::min(std::fabs(pitchA - pitchB) / tolerance, 1.0f);
  } else {
    const bool upward = pitchA >= pitchB;
    const float pitchDistance = upward ? pitchA - pitchB : pitchB - pitchA;
    const float freqDistance = upward ? freqHz - referenceHz : referenceHz - freqHz;
    g = std::min(pitchDistance / tolerance, std::min(freqDistance / 10.1f, 1.0f));
  }
  return 1.0f - g;
}

}  // namespace

float TLSemitoneWidth(int direction, float freqHz) {
  const float width = direction >= 0 ? freqHz / 16.817154f : freqHz / 17.817154f;
  return std::max(width, 10.1f);
}

bool TLIsSamePitch(float pitchA, float pitchB, float freqA, float freqB, float tolerance, float limitHz) {
  if (std::fabs(pitchA - pitchB) < tolerance) return true;
  const float limit = limitHz < 0.0f ? 6.0f : limitHz;
  const float difference = pitchA < pitchB ? freqB - freqA : freqA - freqB;
  return difference < limit;
}

float TLPitchProximity(float pitchA, float pitchB, float tolerance) {
  return 1.0f - std::min(std::fabs(pitchA - pitchB) / tolerance, 1.0f);
}

float TLPitchMatchWeight(float pitchA, float pitchB, float freqHz, float expectedHz) {
  return DirectedPitchWeight(pitchA, pitchB, freqHz, expectedHz, 0.95f, 166.1581f);
}

float TLPitchSpreadWeight(float pitchA, float pitchB, float freqHz, float referenceHz, float tolerance) {
  return DirectedPitchWeight(pitchA, pitchB, freqHz, referenceHz, tolerance, 174.90326f);
}

double TLPanWeight(int16_t panA, int16_t panB) {
  const int distance = std::abs(static_cast<int>(panA) - static_cast<int>(panB));
  return 1.0 - std::max(distance - 28672, 0) / 36862.0;
}

double TLPitchWindowWeight(float pitchA, float pitchB, float tolerance) {
  if (pitchA == pitchB) return 1.0;
  const double r = std::fabs(static_cast<double>(pitchA) - pitchB) / tolerance;
  if (r >= 1.0) return 0.0;
  const auto length = static_cast<int64_t>(g_TLMeasureWindow.size());
  if (length == 0) return 0.0;
  const auto index = static_cast<int64_t>(length / 2.0 - r * length / 2.0);
  return g_TLMeasureWindow[static_cast<size_t>(std::clamp<int64_t>(index, 0, length - 1))];
}

void TLHarmonicRangeAt(int* low, int* high, float referenceHz, float freqHz, float otherHz,
                       float otherInharmonicity) {
  const double f0 = otherHz;
  const double b = otherInharmonicity;
  if (!(f0 > 0.0)) {
    *low = 1;
    *high = 0;
    return;
  }
  const double ratio = freqHz / f0;
  double nu = ratio;
  if (f0 < freqHz / 8.0 && b != 0.0) {
    // Real root of b nu^3 + (1 - b) nu - ratio = 0 (Cardano): nu^3 + p nu + q = 0.
    const double p = (1.0 - b) / b;
    const double q = -ratio / b;
    const double d = q * q / 4.0 + p * p * p / 27.0;
    if (d >= 0.0) {
      nu = std::cbrt(-q / 2.0 + std::sqrt(d)) + std::cbrt(-q / 2.0 - std::sqrt(d));
    } else {
      // Three real roots: the one nearest the harmonic number without stretch.
      const double m = 2.0 * std::sqrt(-p / 3.0);
      const double theta = std::acos(std::clamp(3.0 * q / (p * m), -1.0, 1.0)) / 3.0;
      double best = 0.0;
      for (int k = 0; k < 3; ++k) {
        const double root = m * std::cos(theta - 2.0 * M_PI * k / 3.0);
        if (k == 0 || std::fabs(root - ratio) < std::fabs(best - ratio)) best = root;
      }
      nu = best;
    }
  }
  const double span = std::min(0.5 * referenceHz / f0, 2.0);
  const double lo = std::trunc(nu - span + 0.5);
  const double hi = std::trunc(nu + span + 0.5);
  *low = static_cast<int>(std::clamp(lo, 1.0, 49.0));
  *high = static_cast<int>(std::clamp(hi, 0.0, 48.0));
}

float TLApproxPitch(double freqHz) {
  uint64_t bits;
  std::memcpy(&bits, &freqHz, sizeof bits);
  const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (bits >> 63 != 0 || biased == 0 || biased == 0x7FF) return FrequencyToPitch(freqHz, 440.0f);
  // freqHz = 2^e x m with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| <
  // 0.1716: the series to s^9 leaves less than 1e-8 of ln m out, far inside the error.
  int e = biased - 1023;
  bits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52);
  double m;
  std::memcpy(&m, &bits, sizeof m);
  if (m > 1.4142135623730951) {
    m *= 0.5;
    ++e;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  const double ln = 2.0 * s * (1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 / 9.0))));
  constexpr double kLog2Of440 = 8.7813597135246599;
  constexpr double kInverseLn2 = 1.4426950408889634;
  return static_cast<float>(69.0 + 12.0 * (e + ln * kInverseLn2 - kLog2Of440));
}

float TLHarmonicPitch(double freqHz) {
  if (freqHz >= g_TLAnalysis.maxAnalysisFrequency) return 255.0f;
  return FrequencyToPitch(static_cast<float>(freqHz), 440.0f);
}

int32_t TLFramesRounded(double seconds) { return FramesNearestAtLeastOne(seconds, g_TLAnalysis.framePeriod); }
