// Signal-processing primitives of the analysis engine and the frame spectra: Hann windows, the
// real transforms (kissfft), magnitude and phase, the three spectral resolutions, the analysis
// window length rule and the note frequency table; and the per-frame spectra with their bin-peak
// map and per-row cache. The phase wrap and the stretched-harmonic frequency are the track store's
// (song/harmonic_math.h, included here).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "analysis/frame/spectrum_records.h"
#include "song/harmonic_math.h"  // IWYU pragma: export

struct TLAnalysisContext;

// w[i] = 0.5 (1 - cos(2 pi i / (n - 1))), n >= 2 (n = 1 gives {1}).
void TLHannWindow(double* w, int n);
double TLMagnitudeSquared(double re, double im);
double TLPhase(double re, double im);
inline double TLMagnitude(double re, double im) { return std::sqrt(re * re + im * im); }
// In place: re <- magnitude, im <- phase.
void TLToMagnitudePhase(TLComplex* values, int count);
// out[i] = a[i] x b[i]; out may be a.
void TLMultiplyArrays(double* out, const double* a, const double* b, int count);
TLComplex TLComplexMultiply(TLComplex a, TLComplex b);

// Forward real transform of L points (L even); all L bins are returned, the upper half as the
// conjugates of the lower. work may be nullptr (state allocated for the call).
void TLRealFft(TLComplex* out, const double* in, int length, TLFftWork* work);
// The same with only bins 0 .. L/2 written (what the frame spectra and the filter bank read).
void TLRealFftLowerHalf(TLComplex* out, const double* in, int length, TLFftWork* work);
// Inverse real transform of L points from L bins (only 0 .. L/2 are read), divided by L.
void TLRealInverseFft(double* out, const TLComplex* in, int length, TLFftWork* work);

// Spectral layout of resolution type 0, 1 or 2: window length, transform length, step in
// samples and bin width in Hz, for the current parameters.
struct TLSpectralLayout {
  int windowLength = 0;
  int transformLength = 0;
  int stepSamples = 0;
  double binWidth = 0.0;
};
TLSpectralLayout TLGetSpectralLayout(int type);
// Sets the spectral step values of g_TLAnalysis (step samples, step frames, spectrum rows).
void TLSetSpectralStep();

// Analysis window length in samples for frequency f (0 when f is 0).
int TLAnalysisWindowLength(bool shortForm, float freqHz);

// Note frequency table: entry n = 13.75 x 2^((n - 9) / 12) Hz, n = 0..127.
const float* TLNoteFrequencyTable();
float TLNoteFrequencyAtSpacing(float spacingHz, float divisor);
// Level-meter window: seconds and factor, for the given analysis window time (seconds).
struct TLMeterWindow {
  double seconds = 0.0;
  int factor = 1;
};
TLMeterWindow TLMeterWindowTime(float windowTimeSeconds);

inline double TLHarmonicTrimFactor() { return 1.0; }

// Frame spectra of the frame at job sample position `samplePosition` (a multiple of the hop).
// Without a context: refreshes the process-wide Hann windows of resolutions 1 and 2 for the
// current parameters. With a context: fills that frame's bin-peak map and both TLSpectrumBin
// rows from the context's full-rate samples, through its spectrum caches.
void TLComputeFrameSpectra(TLAnalysisContext* ctx, int channel, int64_t samplePosition);
// Frees the process-wide frame-spectrum windows (tests).
void TLFreeFrameSpectrumWindows();
