// Pitch and weight rules shared by the harmonic candidate search, scoring and selection.
// Pitches are fractional MIDI note numbers (69 = 440 Hz); frequencies in Hz.
#pragma once

#include <cstdint>

// Width of a semitone above (direction >= 0) or below (direction < 0) a frequency, at least 10.1 Hz.
float TLSemitoneWidth(int direction, float freqHz);
// True when |a - b| < tolerance (semitones), or the frequency difference taken in the direction of
// the pitch order is below limitHz (a negative limit stands for 6 Hz).
bool TLIsSamePitch(float pitchA, float pitchB, float freqA, float freqB, float tolerance, float limitHz);
// 1 - min(|a - b| / tolerance, 1).
float TLPitchProximity(float pitchA, float pitchB, float tolerance);
// 1 - g with g = min(|a - b| / 0.95, 1) at or above 166.1581 Hz; below, the smaller of the pitch
// distance / 0.95 and the frequency distance / 10.1 (both in the direction of the pitch order).
float TLPitchMatchWeight(float pitchA, float pitchB, float freqHz, float expectedHz);
// The same rule with the given tolerance and the limit 174.90326 Hz.
float TLPitchSpreadWeight(float pitchA, float pitchB, float freqHz, float referenceHz, float tolerance);
// 1 - max(|a - b| - 28672, 0) / 36862.
double TLPanWeight(int16_t panA, int16_t panB);
// 1 for equal pitches, 0 from |a - b| = tolerance on, else the measurement window's value at
// trunc(L / 2 - (|a - b| / tolerance) x L / 2) (reads g_TLMeasureWindow).
double TLPitchWindowWeight(float pitchA, float pitchB, float tolerance);
// Harmonic numbers [low, high] (1 to 48) of the series (otherHz, otherInharmonicity) near freqHz,
// with a span of min(0.5 x referenceHz / otherHz, 2) around the harmonic number at that frequency.
void TLHarmonicRangeAt(int* low, int* high, float referenceHz, float freqHz, float otherHz,
                       float otherInharmonicity);
// Pitch of a harmonic's expected frequency: 255 at or above the upper analysis frequency.
float TLHarmonicPitch(double freqHz);
// FrequencyToPitch(freqHz, 440) within kTLApproxPitchError, without a call into the maths library
// (positive finite frequencies; anything else gives the exact pitch). For decisions that hold with
// the error's margin on either side; the exact pitch is taken where they do not.
inline constexpr float kTLApproxPitchError = 1e-3f;
float TLApproxPitch(double freqHz);
// max(1, seconds / frame period rounded to the nearest integer).
int32_t TLFramesRounded(double seconds);
// DbToGain of -3 dB and -35 dB as stored by the selection.
inline constexpr double kTLGainMinus3Db = 0.7079457844;
inline constexpr double kTLGainMinus35Db = 0.0177827941;
