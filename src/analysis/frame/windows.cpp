// Small numeric tools of the analysis engine: windows, the note frequency table and the analysis
// window length rule.
#include <algorithm>
#include <cmath>

#include "analysis/analysis_globals.h"
#include "analysis/frame/spectra.h"

void TLHannWindow(double* w, int n) {
  if (n <= 0) return;
  if (n == 1) {
    w[0] = 1.0;
    return;
  }
  const double step = 2.0 * M_PI / (n - 1);
  for (int i = 0; i < n; ++i) w[i] = 0.5 * (1.0 - std::cos(step * i));
  // Exact end points and, for odd lengths, an exact middle.
  w[0] = 0.0;
  w[n - 1] = 0.0;
  if (n % 2 == 1) w[n / 2] = 1.0;
}

double TLMagnitudeSquared(double re, double im) { return re * re + im * im; }

double TLPhase(double re, double im) { return std::atan2(im, re); }

void TLToMagnitudePhase(TLComplex* values, int count) {
  for (int i = 0; i < count; ++i) {
    const double re = values[i].re;
    const double im = values[i].im;
    values[i].re = std::sqrt(re * re + im * im);
    values[i].im = std::atan2(im, re);
  }
}

void TLMultiplyArrays(double* out, const double* a, const double* b, int count) {
  for (int i = 0; i < count; ++i) out[i] = a[i] * b[i];
}

TLComplex TLComplexMultiply(TLComplex a, TLComplex b) {
  return TLComplex{a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

const float* TLNoteFrequencyTable() {
  static const auto table = [] {
    std::vector<float> t(128);
    for (int n = 0; n < 128; ++n) t[n] = static_cast<float>(13.75 * std::pow(2.0, (n - 9) / 12.0));
    return t;
  }();
  return table.data();
}

float TLNoteFrequencyAtSpacing(float spacingHz, float divisor) {
  const float* table = TLNoteFrequencyTable();
  for (int n = 0; n <= 126; ++n) {
    if ((table[n + 1] - table[n]) / divisor >= spacingHz) return table[n];
  }
  return 40000.0f;
}

TLMeterWindow TLMeterWindowTime(float windowTimeSeconds) {
  // The setting comes from the preferences: a huge, negative or NaN time must not overflow the
  // conversion (no window is longer than 32768 samples anyway).
  const float samples = windowTimeSeconds * 22050.0f;
  const int b = samples > 0.0f ? static_cast<int>(std::min(samples, 65536.0f)) : 0;
  int length = 2;
  while (length * 2 <= b + 1 && length * 2 <= 32768) length *= 2;
  double spacing = 11025.0 / length;
  int k = 0;
  while (k < 30 && TLNoteFrequencyAtSpacing(static_cast<float>(spacing), 1.0f) > 82.5f) {
    spacing /= 2.0;
    ++k;
  }
  TLMeterWindow result;
  result.factor = 1 << k;
  result.seconds = static_cast<double>(length) * result.factor / 22050.0;
  return result;
}

int TLAnalysisWindowLength(bool shortForm, float freqHz) {
  if (freqHz == 0.0f) return 0;
  const TLAnalysisParams& a = g_TLAnalysis;
  const double rate = a.sampleRate;
  // The margin bound never drops below one frame, so a tiny block still gets a window.
  const int marginBound = std::max(1, a.extraFrames - a.lookAheadFrames) * a.hop;
  const int longBound = static_cast<int>((shortForm ? 0.035 : 0.15) * rate + 0.5001);
  const int floorLength = static_cast<int>(0.025 * rate + 0.5001);
  // The periods of a very low frequency can exceed the int range: they are compared as a double
  // and converted only once below the other bounds; a negative frequency gets the floor length.
  const double periods = (shortForm ? 8.0 : 30.0) * rate / freqHz + 0.5001;
  const int upper = std::min(marginBound, longBound);
  if (periods >= upper) return upper;
  return std::min(upper, std::max(periods > 0.0 ? static_cast<int>(periods) : 0, floorLength));
}
