// Spectral peak regions and noise levels of a block: low-frequency peak regions at resolution 2
// (sustained strong low tones removed, the rest kept as noise level) and broadband onsets at
// resolution 1 (their energy becomes the noise level of the onset frame and the next two).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/frame/spectra.h"

struct TLAnalysisContext;

// Runs both steps on the context's block and empties every near-level cache.
void TLBuildPeakRegions(TLAnalysisContext* ctx);
// One frame's peak regions over bins [0, k): from the strongest bin down, each bin not yet taken
// takes the falling slopes on both sides (level, centroid and region bounds on the bin; the slope
// bins emptied), then every region bin gets its region's level. `order` is scratch.
void TLBuildFrameRegions(TLSpectrumBin* bins, int32_t k, double binWidth, std::vector<int32_t>& order);
// Follows a region from `frame` in steps of `step` (+1 or -1) through `table` (1 or 2), marking the
// linked bins 254 (was non-zero) or 253 (was 0).
void TLLinkPeakRegions(TLAnalysisContext* ctx, int32_t frame, int32_t bin, int32_t step, int table,
                       float threshold);
struct TLLowToneThreshold {
  double upper = 0.0;
  double lower = 0.0;
};
TLLowToneThreshold TLLowToneThresholds(double freqHz, double scale);
