// Time-domain measurement of sinusoids: a sine-table oscillator, which may glide from frame to
// frame, is fitted to a segment of one channel's samples by weighted least squares, giving the
// sinusoid's phase, amplitude (16-bit scale) and explained energy; a frequency search refines
// the frequency. The same oscillator adds (or subtracts) a frame of a sinusoid to a buffer.
// Also the circular phase interpolation and a few small shared operations.
//
// Reads g_TLAnalysis, g_TLSineTable, g_TLMeasureWindow and g_TLDecimationBands; keeps no state of
// its own: its scratch is the signal bank's (the worker's context's).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/frame/sinusoid_records.h"
#include "analysis/frame/spectral_levels.h"

struct TLAnalysisContext;
struct TLAnalysisSettings;

// Where a measurement reads: buffer, rate, decimation factor, frame length and range in the
// buffer's samples.
struct TLBandViewInfo {
  const float* buffer = nullptr;
  int64_t bufferLength = 0;
  double rate = 0.0;
  int32_t factor = 1;
  int32_t frameLength = 0;
  int64_t start = 0;
  int64_t end = 0;
  int32_t band = -1;  // the band actually used
};

inline constexpr int32_t kTLChooseBand = -999999;

int32_t TLChooseDecimationBand(bool use, float freqHz);
TLBandViewInfo TLBandView(const TLSignalBank& bank, int64_t start, int64_t end, int32_t band, float freqHz);
// Segment over which f is measured around `frame`: the plain window (TLWindowSegment); with a
// context, narrowed away from neighbouring frames holding strong energy near f (TLNeighbourLevel).
TLSegment TLMeasureSegment(const TLAnalysisContext* ctx, int32_t frame, int group, bool shortForm,
                           float freqHz);
struct TLSegmentFrames {
  TLSegment segment;
  TLFrameRange frames;
};
TLSegmentFrames TLMeasureSegmentFrames(const TLAnalysisContext* ctx, int32_t frame, int group, bool shortForm,
                                       float freqHz);

struct TLMeasureResult {
  int32_t framesCarried = 0;
  bool measured = false;
};
// Measures the probe (see sinusoid_measure.cpp): phase carried to the start of targetFrame when the
// measured range starts in an earlier frame.
TLMeasureResult TLMeasureSinusoid(const TLSignalBank& bank, int32_t targetFrame, TLSinusoidProbe& probe,
                                  bool weighted, bool preferWorkingCopy, bool keepReference);
// Searches [lowHz, highHz] for the frequency explaining the most energy; leaves the best
// measurement in the probe. 0: optimum inside; 1: only the lower end moved; -1 otherwise.
int TLRefineFrequency(const TLSignalBank& bank, int32_t targetFrame, TLSinusoidProbe& probe,
                      int extensionSteps, float lowHz, float highHz, float resolutionHz, double minAmplitude);

// Numeric steps of the measurement.
struct TLParabola {
  double alpha = 0.0;
  double beta = 0.0;
  double gamma = 0.0;
};
TLParabola TLFitParabola(const double a[3], const double e[3]);
struct TLParabolaMin {
  double amplitude = 0.0;  // clamped to 0..32767
  double minEnergy = 0.0;
};
TLParabolaMin TLParabolaMinimum(const TLParabola& p);
// Phase from the four weighted sums P = sum w(x - s)^2, Q = (x - c)^2, R = (x + s)^2, S = (x + c)^2,
// given as (P - R) / 2 and (Q - S) / 2.
double TLMeasurePhase(double halfPMinusR, double halfQMinusS);

// Adds one frame of a sinusoid (faded over half a frame on each side) to a buffer; returns the
// oscillator phase after the last sample written.
double TLAddSinusoidFrame(float* buffer, int64_t start, int64_t length, int32_t frameLength, double rate,
                          double amplitude, double freqHz, double phase);
// Subtracts one frame of a sinusoid (frequency, phase at the frame start, peak level) from the
// full-rate working copy; nothing for a frequency of 0 or a level below 1.
void TLSubtractSinusoidFrame(TLSignalBank& bank, int32_t frame, float freqHz, float phase, float level);

double TLInterpolatePhase(double a, double b, double w);
// Phase continuity of two measurements one frame apart (frame period 0 = the current one).
bool TLIsPhaseContinuous(float f1, float f2, float phase1, float phase2, float a, float b,
                         double framePeriod);
inline int TLPanGroup(int16_t) { return 0; }
inline bool TLPanClose(int16_t a, int16_t b) { return std::abs(a - b) < 5633; }
inline bool TLPanCompatible(int16_t a, int16_t b) { return std::abs(a - b) < 28673; }
int32_t TLFrequencyToBin(float freqHz);
// Frames a partial track must last (apply 1; any other value: 1 frame) at freqHz, by the settings'
// note limit and preset.
int32_t TLMinDurationFrames(const TLAnalysisSettings& settings, int apply, float freqHz);
