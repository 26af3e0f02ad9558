// Harmonic-in-noise table: for every frame of a block and its margins and every bin of the
// frequency band table, the amplitude of a sinusoid at exactly that bin frequency, measured in
// the time domain, then replaced by a local noise-floor estimate from neighbouring bins and frames.
#pragma once

#include <cstdint>

#include "analysis/frame/noise_probe.h"
#include "analysis/frame/sinusoid_measure.h"

struct TLAnalysisContext;

// Measures a steady sinusoid of frequency f over two hops centred on frame t's centre (unprocessed
// full-rate samples, unweighted); the phase is carried to the start of frame t.
bool TLMeasureNoiseProbe(const TLSignalBank& bank, int32_t frame, TLSinusoidProbe& probe, float freqHz);
// Fills the context's table for frames F0 - m .. F1 + m - 1; with smooth, runs the noise-floor step.
void TLBuildNoiseTable(TLAnalysisContext* ctx, bool smooth);
// Noise level near f in a frame from the raw levels; 0 when the frame is outside the block plus
// its look-ahead or has no slots; -1 when no slot is within reach.
float TLNoiseLevelNear(const TLAnalysisContext* ctx, int32_t frame, float freqHz);
inline int16_t TLPanOfLevels(const float*) { return 0; }
