// Continuity of a working candidate from the candidate-history ring (for how many preceding frames
// the same pitch was already an accepted note), and the measurement of missing even harmonics of
// candidates that have lasted a while. Work on the context's candidate workspace; the ring is the
// one the search was given for the frame.
#pragma once

#include <cstdint>

struct TLAnalysisContext;
struct TLHarmonicCandidate;

// Follows (pan, pitch, fundamental Hz) back through the ring's newest min(ring count, frames)
// tables. tolerance 0: 0.75 semitone, following a gliding pitch, one miss carried; otherwise that
// tolerance with no miss allowed. frames 0: max(1, round(0.1 s / frame period)), and only then is
// `envelope` (48 values, raised to each followed note's amplitudes lowered 2 dB per frame of age)
// written. historyFrequencies (optional, [8][48]) receives the followed notes' harmonic
// frequencies. Returns the number of frames followed (position of the last one + 1).
int TLTraceCandidateHistory(const TLAnalysisContext* ctx, int16_t pan, float pitch, float fundamentalHz,
                            float tolerance, int32_t frames, double* envelope,
                            float (*historyFrequencies)[48]);
// Continuity, tight continuity, envelope, octave continuity and octave envelope of a candidate;
// nothing when its continuity is already measured (not 255).
void TLMeasureCandidateContinuity(const TLAnalysisContext* ctx, TLHarmonicCandidate* candidate);
// Measures, in the time domain at their expected frequency, even harmonics among the first 16
// without a peak, next to good harmonics, of every ordered working candidate that has lasted
// 0.1 s and had the harmonic before. `frame` is the job frame.
void TLMeasureMissingHarmonics(TLAnalysisContext* ctx, int32_t frame);
