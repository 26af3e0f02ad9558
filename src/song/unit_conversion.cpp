// Conversions between frequency and fractional pitch, nearest note numbers, and decibels and
// gain, all on one pitch scale.
#include "song/unit_conversion.h"

#include <cmath>

double FrequencyToPitchDouble(double frequencyHz, double referenceHz) {
  // Dividing by log10(2) turns the logarithm into base 2. With reference 440, 880 Hz gives
  // log2(64) = 6, then 6 x 12 + 9 = 81.
  return std::log10(frequencyHz * 32.0 / referenceHz) * 12.0 / 0.3010299956639812 + 9.0;
}

double FrequencyToPitchLog2(double frequencyHz, double referenceHz) {
  return 69.0 + 12.0 * std::log2(frequencyHz / referenceHz);
}

double PitchToFrequencyDouble(double pitch, double referenceHz) {
  // Pitch 81 with reference 440 gives 2^6 x 13.75 = 880 Hz.
  return std::pow(2.0, (pitch - 9.0) / 12.0) * (referenceHz * 0.03125);
}

float FrequencyToPitch(double frequencyHz, double referenceHz) {
  return static_cast<float>(FrequencyToPitchDouble(frequencyHz, referenceHz));
}

float PitchToFrequency(double pitch, double referenceHz) {
  return static_cast<float>(PitchToFrequencyDouble(pitch, referenceHz));
}

uint8_t NearestNoteNumber(double frequencyHz, double referenceHz) {
  // Keeps the logarithm's infinity or NaN away from the integer cast below, where it would be
  // undefined.
  if (frequencyHz <= 0.0 || referenceHz <= 0.0) {
    return 0;
  }
  // Adding 0.5 before truncation rounds to nearest: 69.4 gives 69, 69.6 gives 70.
  return static_cast<uint8_t>(static_cast<int32_t>(FrequencyToPitch(frequencyHz, referenceHz) + 0.5));
}

double NoteNumberToFrequency(int32_t noteNumber, double referenceHz) {
  return PitchToFrequencyDouble(noteNumber, referenceHz);
}

// The divisor is floating point, so -6 dB gives 10^-0.3, about 0.501.
double DbToGain(int32_t decibels) { return std::pow(10.0, decibels / 20.0); }
