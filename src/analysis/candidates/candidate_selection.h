// Selection of one scored working candidate per search pass, its acceptance as a note of its own
// (2) or not (0), and its commit: appended to the frame's accepted candidates, or handed to the
// accepted notes that can explain its harmonics.
#pragma once

#include <cstdint>

#include "analysis/candidates/candidate_types.h"

struct TLAnalysisContext;
struct TLAnalysisSettings;

struct TLSelection {
  TLHarmonicCandidate* candidate = nullptr;  // none when no candidate qualifies
  double residual = 0.0;                     // TLResidualStrength of the selection
  uint8_t acceptance = 0;                    // 0 or 2
};

TLSelection TLSelectCandidate(TLAnalysisContext* ctx, const TLFrameCandidate* accepted, int32_t acceptedCount,
                              const TLSpectralPeak* peaks);
double TLAcceptanceThreshold(const TLHarmonicCandidate& candidate, const TLFrameCandidate* accepted,
                             int32_t acceptedCount);
double TLResidualStrength(const TLAnalysisSettings& settings, const TLHarmonicCandidate& candidate,
                          const TLFrameCandidate* accepted, int32_t acceptedCount);
// Appends the selection (acceptance 2, a new pitch) or merges it into the accepted candidates;
// on a merge the selection's amplitudes become what the accepted notes absorbed. False when an
// appended note filled the frame (min(the settings' note limit, 96) notes).
bool TLCommitFrameCandidate(TLAnalysisContext* ctx, const TLSpectralPeak* peaks, TLFrameCandidate* accepted,
                            uint16_t* acceptedCount, uint8_t acceptance, TLHarmonicCandidate* candidate,
                            bool commit);
// The peak's measurement summary (its first summary).
void TLCopyPeakSummary(TLPeakSummary* out, const TLSpectralPeak* peaks, int32_t index);
// phase -1, amplitude 0.
void TLClearPeakSummary(TLPeakSummary* summary);
