// One slot of the harmonic-in-noise table (a probe at a band-table bin frequency), the slots a
// frame holds, and the transform that measures a frame's probes at once; the table and the
// transform live in the per-worker analysis context.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "analysis/frame/sinusoid_correlation.h"

inline constexpr int kTLNoiseSlots = 464;

struct TLNoiseProbe {
  float frequency = 0.0f;  // Hz
  uint32_t phasePair = 0;  // TLPackPhasePair(left, right)
  float level = 0.0f;      // measured amplitude
  float phaseLeft = 0.0f;
  float phaseRight = 0.0f;
  float amplitudeLeft = 0.0f;  // after smoothing: the noise-floor estimate
  float amplitudeRight = 0.0f;
  float frequencyAgain = 0.0f;
  float spare = 0.0f;
  uint8_t valid = 0;
  int16_t pan = 0;
  uint8_t bandId = 0;
};

// The probes of one frame all measure the same two-hop segment, each at a frequency half a bin
// above a bin of a transform of the segment's length g: the correlation sums of every probe
// are the bins of one complex transform of the segment modulated down by half a bin. The
// oscillator's own sums (sin^2, sin cos, cos^2 over g samples from phase 0) do not depend on the
// samples; they are made once per band table and segment length, and kept by each worker's
// context.
struct TLProbeTransform {
  int32_t rate = 0;
  int32_t length = 0;              // g, a power of two
  std::vector<float> frequencies;  // the probes', in slot order
  std::vector<int32_t> bins;       // transform bin of each probe, -1: measured one by one
  std::vector<TLCorrelationSums> oscillator;
  std::vector<std::complex<double>> shift;    // e^(-i pi n / g)
  std::vector<std::complex<double>> twiddle;  // e^(-2 pi i k / g), k < g / 2
  std::vector<std::complex<double>> work;
};
