// Harmonic candidate search of one analysis frame: greedy passes that propose seeds from pairs of
// the frame's peaks, build them into harmonic series, score them, select and commit one note per
// pass and take its harmonics out of the peaks; then the frame's accepted notes enter the
// candidate-history ring. Runs on the worker thread that owns the context; allocates nothing.
//
// Frames are job frames (the context's numbering). Reads the note limit, the fundamental range and
// the preset flags of the context's settings (TLAnalysisSettings).
#pragma once

#include <cstdint>
#include <functional>

#include "analysis/candidates/candidate_types.h"

struct TLAnalysisContext;

// Per-frame entry: runs the search on the frame's peaks (the count may grow by virtual peaks; the
// peaks' remaining amplitudes, amplitudes and use counts are rewritten), then shifts the ring
// (table i takes table i - 1) and stores the frame's accepted notes of acceptance 2 as its newest
// table. accepted: room for kTLMaxFrameCandidates records; *acceptedCount is set. ring: `ringCount`
// tables, newest first (none: no continuity and nothing is stored).
void TLSearchFrameCandidates(TLAnalysisContext* ctx, TLSpectralPeak* peaks, uint16_t* peakCount,
                             TLFrameCandidate* accepted, uint16_t* acceptedCount, int32_t frame,
                             TLCandidateHistory* ring, int32_t ringCount);
// The search proper (no ring update).
void TLSearchHarmonicCandidates(TLAnalysisContext* ctx, TLSpectralPeak* peaks, uint16_t* peakCount,
                                TLFrameCandidate* accepted, uint16_t* acceptedCount, int32_t frame,
                                const TLCandidateHistory* ring, int32_t ringCount);

// True when the track has one analysis channel, else TLPanCompatible of the two pans.
bool TLPeaksCompatible(const TLSpectralPeak& a, const TLSpectralPeak& b);
// Frames of the candidate-history ring: trunc(0.2 s / frame period + 0.5001).
int32_t TLCandidateHistoryFrames();

// What the block analysis sees of a frame: its job frame and its accepted candidates sorted by
// descending score (equal scores keep their order).
using TLFrameCandidatesVisitor =
    std::function<void(int32_t frame, const TLFrameCandidate* candidates, int32_t count)>;
// Runs the frame spectral pass on the context's loaded block, then the candidate search of every
// block frame in order (ring as for TLSearchFrameCandidates, carried from block to block by the
// caller), handing each frame's candidates to `visit`. Returns TLFramePass's result.
bool TLFindBlockCandidates(TLAnalysisContext* ctx, TLCandidateHistory* ring, int32_t ringCount,
                           const TLFrameCandidatesVisitor& visit);
