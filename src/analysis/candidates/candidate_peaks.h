// The frame's peaks as the candidate search sees them: their order by frequency with a 50-Hz bucket
// table for window look-ups, and the matching of a harmonic series onto them.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/candidates/candidate_types.h"
#include "analysis/index_sort.h"

struct TLAnalysisContext;

// Sorts the workspace's frequency order of peaks [0, count): positions from firstNew on are set to
// their own indexes first (the older part is sorted again with them); then rebuilds the buckets.
void TLSortPeaksByFrequency(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t count,
                            int32_t firstNew);
// First position in the frequency order whose peak lies at or above 50 x trunc(freqHz / 50) Hz.
int32_t TLFirstPeakAtOrAbove(const TLAnalysisContext* ctx, float freqHz);

enum class TLMatchRule {
  kProximity,    // TLPitchProximity with 1.2 semitones (series building)
  kMatchWeight,  // TLPitchMatchWeight (re-proposed history candidates)
};

// For each harmonic k from firstHarmonic (1-based) whose expected frequency lies at or below
// 16100 Hz, the pan-compatible peak near it with the highest weight above 0 (the first on ties);
// harmonic 1 has the pitch `pitch1`. Harmonics past the limit get the pitch of their frequency.
void TLMatchSeries(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                   float inharmonicity, float pitch1, int16_t pan, int firstHarmonic, TLMatchRule rule,
                   TLSeriesMatch* out);
// TLMatchSeries without the pitches the matching does not need (harmonics past the limit or with no
// peak at or above their window): *known gets bit k - 1 for each harmonic k whose pitch is set.
void TLMatchSeriesDeferred(const TLAnalysisContext* ctx, const TLSpectralPeak* peaks, float fundamentalHz,
                           float inharmonicity, float pitch1, int16_t pan, int firstHarmonic,
                           TLMatchRule rule, TLSeriesMatch* out, uint64_t* known);
// The same on the packed order of the peaks (filled from the same peaks and order).
void TLMatchSeriesDeferred(const TLAnalysisContext* ctx, const TLOrderedPeaks& ordered, float fundamentalHz,
                           float inharmonicity, float pitch1, int16_t pan, int firstHarmonic,
                           TLMatchRule rule, TLSeriesMatch* out, uint64_t* known);
// Sets the pitches a deferred match left out (the same arguments), as TLMatchSeries sets them.
void TLCompleteSeriesPitches(float fundamentalHz, float inharmonicity, float pitch1, int firstHarmonic,
                             TLSeriesMatch* match, uint64_t* known);
