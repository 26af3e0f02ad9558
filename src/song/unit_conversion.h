// The frequency/pitch and decibel/gain conversions that the song, the analysis and the rhythm
// transcription share. Pitches are fractional MIDI note numbers on the scale
// 12 log2(32 f / reference) + 9 (69 at 440 Hz with reference 440); every function here uses that
// one scale, so each conversion is the exact inverse of the other direction.
#pragma once

#include <cstdint>

// log10(f x 32 / reference) x 12 / log10(2) + 9 in double precision; -inf for 0 Hz.
double FrequencyToPitchDouble(double frequencyHz, double referenceHz);
// 2^((pitch - 9) / 12) x reference / 32, Hz, in double precision.
double PitchToFrequencyDouble(double pitch, double referenceHz);
// 69 + 12 log2(f / reference): the same scale as `FrequencyToPitchDouble` by another road, whose
// last bits differ from it. The analysis' vibrato, glide and purification measures and the time
// base's pitch range were set on this one, so they keep it; everything else uses the log10 form.
double FrequencyToPitchLog2(double frequencyHz, double referenceHz);
// `FrequencyToPitchDouble` rounded to single precision.
float FrequencyToPitch(double frequencyHz, double referenceHz);
// `PitchToFrequencyDouble` rounded to single precision.
float PitchToFrequency(double pitch, double referenceHz);
// The nearest integer note number: trunc(FrequencyToPitch + 0.5), low 8 bits; 0 for 0 Hz or
// less and for a reference of 0 Hz or less.
uint8_t NearestNoteNumber(double frequencyHz, double referenceHz);
// The frequency of an integer note number: (reference / 32) x 2^((n - 9) / 12), Hz.
double NoteNumberToFrequency(int32_t noteNumber, double referenceHz);
// 10^(dB / 20).
double DbToGain(int32_t decibels);
