// Sinusoids from spectral peaks: a frame's strongest bin peaks turned one by one into measured
// sinusoids, and the re-measurement of a TLSpectralPeak over its whole track.
#pragma once

#include <cstdint>

#include "analysis/frame/sinusoid_measure.h"

struct TLAnalysisContext;

// Next sinusoid of `frame`, strongest bin peak first. position: index into the context's bin order
// (start -1). False when no usable peak is left; otherwise one bin peak is consumed and `out`
// holds the measurement (explainedEnergy holds the bin peak's frequency) or is all zero.
bool TLNextPeakSinusoid(TLAnalysisContext* ctx, int32_t frame, TLSinusoidProbe& out, int32_t& position);
// Re-measures one peak of `frame` over its track in the block's peak lists; true when changed.
bool TLRemeasurePeak(TLAnalysisContext* ctx, int32_t frame, TLSpectralPeak& peak);
// Search class of a frequency: 1 below 75 Hz, 2 below 290 Hz, else 3.
int TLSearchClass(float freqHz);
