// Frame spectral pass: the first stage of a block's analysis. Computes the block's frame spectra,
// peak regions and harmonic-in-noise table, turns each frame's strongest spectral peaks into
// measured sinusoids (TLSpectralPeak lists), fills short gaps in peak tracks, re-measures every
// peak, removes near-duplicates and mains hum, and hands its last frame over to the next block.
#pragma once

#include <cstdint>

#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"

struct TLAnalysisContext;

// Runs the whole pass on the context's current block; true when peak creation made at least one peak.
bool TLFramePass(TLAnalysisContext* ctx);
// Steps of the pass, callable on their own (the pass runs them in this order after creating the
// peaks): gap filling over the block's peak lists (both passes), and the duplicate and mains-hum
// removal over frames firstFrame .. endFrame + look-ahead - 1.
void TLFillPeakGaps(TLAnalysisContext* ctx);
void TLRemoveDuplicatePeaksAndHum(TLAnalysisContext* ctx);
// Sorts `order` (count bin indexes) by descending bin-peak level; non-recursive quicksort with
// the first element as pivot and explicit range stacks (each of at least count entries).
void TLSortBinsByLevel(int32_t* order, const TLBinPeak* binPeaks, int32_t count, int32_t* stackLow,
                       int32_t* stackHigh);
// Pitch match weight of a peak against an expected pitch (tolerance 0.95, limit 166.1581 Hz).
float TLGapPitchMatchWeight(float pitchA, float pitchB, float freqHz, float expectedHz);
