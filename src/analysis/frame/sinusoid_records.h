// Records of the measured sinusoids, shared by the measurement, the passes and the per-worker
// analysis context that holds them: the samples of an analysis channel (the signal bank), one
// measurement (the probe), and a frame's measured spectral peaks with their summaries and the
// size of a frame's peak list.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kTLChirpFrames = 64;
inline constexpr int kTLPeakHarmonicCount = 48;

// The samples of one analysis channel. Index 0: unprocessed full-rate samples; 1..B: the
// decimated band buffers (B = g_TLDecimationBands.size()); B + 1: the full-rate working copy.
// Buffers are owned elsewhere (the context); lengths are in each buffer's own samples.
struct TLSignalBank {
  std::vector<float*> buffers;
  std::vector<int64_t> lengths;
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
