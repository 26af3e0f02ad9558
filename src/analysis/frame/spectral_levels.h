// Spectral level queries over a context's frame spectra and harmonic-in-noise table: the level
// of the energy near a frequency in a frame and the frames of its measurement window. The frame
// spectral pass asks them when it creates and cleans up peaks; the sinusoid measurement asks them
// to narrow its segments away from strong neighbours. They call neither.
//
// Reads g_TLAnalysis and the preset flags; writes only the per-bin cache of the context's
// spectrum rows (TLSpectrumBin::nearCache).
#pragma once

#include <cstdint>

struct TLAnalysisContext;

// Frames [first, end) covering full-rate samples [start, end) (negative samples count as 0).
struct TLFrameRange {
  int32_t first = 0;
  int32_t end = 0;
};
TLFrameRange TLSamplesToFrames(int64_t start, int64_t end);

// A span of full-rate samples, end exclusive.
struct TLSegment {
  int32_t start = 0;
  int32_t end = 0;
};
// The plain measurement window for f around `frame`: the analysis window (TLAnalysisWindowLength)
// centred on the frame's middle, its start clamped at sample 0.
TLSegment TLWindowSegment(int32_t frame, bool shortForm, float freqHz);

// Level (spectrum magnitude scale) competing with a peak at f in frame t. `kind` 0..4 chooses the
// frames (0 and 4: the frame itself; otherwise its measurement window, short form for 3) and the
// levels read (noise levels for kinds 0..2, levels above). 0 in the two-note preset and above
// 750 Hz.
float TLSpectralLevelNear(const TLAnalysisContext* ctx, int32_t frame, int group, int kind, float freqHz);
// The same on the amplitude scale (in the mid-range preset above 3000 Hz: the strongest
// harmonic-in-noise probe within 60 Hz).
float TLNeighbourLevel(const TLAnalysisContext* ctx, int32_t frame, int group, int kind, float freqHz);
