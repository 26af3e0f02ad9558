// Scoring of a search pass's working candidates: re-proposed notes of the previous frame,
// duplicates removed, candidates ordered by fundamental, continuity and missing harmonics measured,
// amplitudes shared against higher series, harmonics on notes of the scale weighed, peaks claimed
// by several candidates resolved, and each candidate's amplitudes summed into its score.
#pragma once

#include <cstdint>

#include "analysis/candidates/candidate_types.h"

struct TLAnalysisContext;
struct TLAnalysisSettings;

// Scores every working candidate; afterwards the workspace's order array lists the survivors by
// ascending fundamental. `frame` is the job frame.
void TLScoreCandidates(TLAnalysisContext* ctx, const TLFrameCandidate* accepted, int32_t acceptedCount,
                       const TLSpectralPeak* peaks, int32_t peakCount, int32_t frame);
void TLSortCandidatesByFrequency(TLCandidateWorkspace* ws);
void TLSortCandidatesByScore(TLCandidateWorkspace* ws);
void TLRemoveDuplicateCandidates(TLAnalysisContext* ctx);
void TLMapPeakUsage(TLAnalysisContext* ctx, int32_t peakCount);
void TLAddHistoryCandidates(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, int32_t peakCount);
// Fills the candidate's harmonics from firstHarmonic (1-based) to 48 from the best-matching peaks.
void TLMatchHarmonicsToPeaks(TLAnalysisContext* ctx, TLHarmonicCandidate* candidate,
                             const TLSpectralPeak* peaks, int32_t peakCount, int firstHarmonic);
// Spread amplitudes weighed down where a harmonic above the fundamental's note sits on a note of the
// equal-tempered scale, then raised again up to its neighbours' weighed values (48 outputs).
void TLWeighNoteLikeHarmonics(const TLAnalysisSettings& settings, const TLHarmonicCandidate& candidate,
                              double out[kTLSeriesHarmonics]);
void TLResolveSharedPeaks(TLAnalysisContext* ctx, const TLSpectralPeak* peaks);
// What is left of the first harmonic's claim (amplitude a1, ratio pair u1/l1) on a peak after the
// second harmonic's claim (a2, u2/l2) on the same halves.
double TLOverlapExcess(double a1, double u1, double l1, double a2, double u2, double l2);
