// Records of the measured sinusoids, shared by the measurement, the passes and the per-worker
// analysis context that holds them: the samples of an analysis channel (the signal bank), one
// measurement (the probe), a frame's measured spectral peaks with their summaries and the size
// of a frame's peak list, and the scratch of a worker's measurements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kTLChirpFrames = 64;
inline constexpr int kTLPeakHarmonicCount = 48;

// The sine table as (sine, cosine) pairs, as the correlations read it: entry 2 i is
// g_TLSineTable[i], entry 2 i + 1 the cosine that the oscillator reads with it. Filled from the
// table in use, again whenever that table is another one (TLSineCosinePairs).
struct TLSineCosineTable {
  const double* source = nullptr;
  size_t size = 0;
  std::vector<double> values;
};

// Per-sample window weights of a measured range of `length` samples whose window peak sits
// `offset` samples into it, for the measurement window they were made from.
struct TLMeasureWeightSet {
  int64_t offset = -1;
  int64_t length = 0;
  const double* window = nullptr;
  size_t windowSize = 0;
  std::vector<double> weight;
};

// The last few weight sets made: most measurements of a block share a few ranges.
struct TLMeasureWeightCache {
  static constexpr int kSets = 8;
  TLMeasureWeightSet sets[kSets];
  int next = 0;
};

// The weighted samples of one measured range: per-sample window weights, w x and the
// frequency-independent sum of w x^2, with what they were made for.
struct TLPreparedRange {
  bool valid = false;
  const float* buffer = nullptr;
  int64_t start = 0;
  int64_t end = 0;
  int32_t frameLength = 0;
  int32_t targetFrame = 0;
  std::vector<double> weight;
  std::vector<double> weighted;  // w x
  double xx = 0.0;
};

// Scratch of one worker's measurements, grown on first use and kept for the worker's life: the
// weight sets, the range of the current frequency refinement, the range of a single measurement
// and the sine table as pairs. Holds nothing a measurement's result depends on.
struct TLMeasureScratch {
  TLMeasureWeightCache weights;
  TLPreparedRange refinement;
  TLPreparedRange single;
  TLSineCosineTable pairs;
};

// The samples of one analysis channel. Index 0: unprocessed full-rate samples; 1..B: the
// decimated band buffers (B = g_TLDecimationBands.size()); B + 1: the full-rate working copy.
// Buffers are owned elsewhere (the context); lengths are in each buffer's own samples. scratch:
// the measurement scratch of the worker that owns the buffers (its context's); without one, a
// measurement uses scratch of its own.
struct TLSignalBank {
  std::vector<float*> buffers;
  std::vector<int64_t> lengths;
  TLMeasureScratch* scratch = nullptr;
};

// One measurement. Zero it before use (value-initialise).
struct TLSinusoidProbe {
  float frequency = 0.0f;        // Hz at the reference start sample
  float phase = 0.0f;            // radians [0, 2 pi)
  double explainedEnergy = 0.0;  // <= 0: no sinusoid
  double amplitude = 0.0;        // 16-bit scale, 0..32767
  int16_t pan = 0;
  double chirp[kTLChirpFrames] = {};  // rad/sample^2 per frame from the segment's first frame
                                      // (input of TLRefineFrequency: a frequency track in Hz)
  int32_t segmentStart = 0;           // full-rate samples, end exclusive
  int32_t segmentEnd = 0;
  int32_t referenceStart = 0;  // both 0 = the segment
  int32_t referenceEnd = 0;
  int32_t band = 0;  // -1 unprocessed, 0..B-1 decimated band, >= B working copy
};

struct TLPeakSummary {
  float phase = 0.0f;
  float frequency = 0.0f;
  float pitch = 0.0f;
  float amplitude = 0.0f;
};

// One measured spectral peak of a frame.
struct TLSpectralPeak {
  float frequency = 0.0f;  // Hz
  float pitch = 0.0f;
  float measure = 0.0f;  // bin-peak frequency when created; explained energy once re-measured
  double remainingAmplitude[kTLPeakHarmonicCount] = {};
  double amplitude = 0.0;  // 16-bit scale
  TLPeakSummary summaries[8] = {};
  int32_t contributors[8] = {};
  int16_t pan = 0;
  uint8_t summaryCount = 0;
  uint8_t flags = 0;  // bit 0: re-measured
  uint8_t useCount[kTLPeakHarmonicCount] = {};
};

// Records in a frame's peak list.
inline constexpr int kTLMaxPeaksPerFrame = 512;
