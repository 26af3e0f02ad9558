// Small conversions that the analysis takes from neighbouring subsystems (pitch and decibel
// conversions of rhythm transcription and track editing). Kept here, in their own namespace, so
// the engine's analysis files do not depend on subsystems that are built separately; the
// formulas are those the neighbours provide.
#pragma once

#include <cmath>

namespace melo::analysis {

// Fractional pitch of a frequency: 12 log2(32 f / ref) + 9 (69 at 440 Hz with ref 440).
inline float FrequencyToPitch(float freqHz, float refHz) {
  return static_cast<float>(12.0 * std::log10(32.0 * static_cast<double>(freqHz) / refHz) / std::log10(2.0) +
                            9.0);
}

// Inverse of FrequencyToPitch: ref / 32 x 2^((pitch - 9) / 12).
inline float PitchToFrequency(float pitch, float refHz) {
  return static_cast<float>(refHz / 32.0 * std::pow(2.0, (static_cast<double>(pitch) - 9.0) / 12.0));
}

// 10^(dB / 20).
inline double DbToGain(int dB) { return std::pow(10.0, dB / 20.0); }
inline double DbToGainFine(int dB) { return std::pow(10.0, dB / 20.0); }

}  // namespace melo::analysis
