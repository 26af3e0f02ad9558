// How much of each measured harmonic amplitude a harmonic series may claim: every harmonic is first
// limited to what its neighbours suggest (the envelope limit), then harmonics where a note an
// octave, a twelfth or a major seventeenth higher could sit get part of the limited amount back out
// of a budget computed from the rest of the series.
//
// Arrays hold 48 doubles, index 0 = harmonic 1. Reads the settings' note limit and presets and the
// frame period; otherwise pure.
#pragma once

struct TLAnalysisSettings;
struct TLHarmonicCandidate;

// settings: the run's maximum-notes settings; measured: amplitudes A; shared: output (never above A, zero
// past the effective count); pitches: unused (may be null); count: harmonics used (at most 48); candidate
// (optional): read for its continuity; fundamentalHz; reference (optional, A when null); limits (optional
// output: the per-harmonic upper bounds, entry 0 = 32767); lowestOrder 0 (envelope only) or 2; highestOrder 2
// or 48.
void TLShareHarmonicAmplitudes(const TLAnalysisSettings& settings, const double* measured, double* shared,
                               const float* pitches, int count, const TLHarmonicCandidate* candidate,
                               float fundamentalHz, const double* reference, double* limits, int lowestOrder,
                               int highestOrder);
// The envelope-limit step alone (reference may be null); the bounded form also writes the limits,
// computed two harmonics past the count.
void TLEnvelopeLimit(const double* measured, double* shared, const double* reference, int count);
void TLEnvelopeLimitBounded(const double* measured, double* shared, const double* reference, int count,
                            double* limits);
