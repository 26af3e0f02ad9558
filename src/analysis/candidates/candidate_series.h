// Seed extension and series building of the candidate search: a seed fixes the peaks of one or two
// of the harmonics 1 to 8 of a trial fundamental; it is grown one harmonic below and above at a
// time through predicted windows, and every finished seed is fitted, matched onto all peaks,
// shared and merged into the pass's working candidates. Also the frame's rejected pitches, which
// the series building checks its trials against and the search fills.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/candidates/candidate_peaks.h"
#include "analysis/candidates/candidate_types.h"

struct TLAnalysisContext;

// seed: 8 peak indexes (harmonics 1 to 8, -1 empty); lowest and highest filled: 0-based bounds of
// the known part. Adds or replaces working candidates. A cache (optional) takes the pass's trials
// and the seed's extension, which later passes on the same frequency order build again while the
// peaks it looked at stay usable (or not) as they were.
void TLExtendCandidateSeed(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount, int lowest,
                           int highest, const int32_t seed[kTLSeedHarmonics], int32_t frame,
                           TLTrialCache* cache = nullptr);
// Builds the seed into at most one working candidate per trial (fixed and free fundamental). A
// candidate it writes holds its history frequencies and envelopes as the record had them: the
// continuity measurement makes those.
void TLBuildCandidateSeries(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount,
                            const int32_t seed[kTLSeedHarmonics], int16_t pan, int32_t frame,
                            TLTrialCache* cache = nullptr);
// A cleared working candidate appended to the pass (none when 2560 are in use): no peaks, the
// pitch of harmonic 1 = the fundamental's, other pitches 0, continuity 255.
TLHarmonicCandidate* TLNewCandidate(TLAnalysisContext* ctx, int16_t pan, float fundamentalHz,
                                    float inharmonicity);
// The frame's rejected pitches: a push beyond 128 is ignored; a pitch is rejected when it is the
// same pitch (0.5 semitone, 6 Hz) as an entry.
void TLPushRejected(TLAnalysisContext* ctx, float pitch, float fundamentalHz);
bool TLIsRejected(const TLAnalysisContext* ctx, float pitch, float fundamentalHz);
