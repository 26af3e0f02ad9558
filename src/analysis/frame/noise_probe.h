// One slot of the harmonic-in-noise table (a probe at a band-table bin frequency) and the slots a
// frame holds; the table itself lives in the per-worker analysis context.
#pragma once

#include <cstdint>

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
