// Re-measurement of a block's partials: after the candidate linking, every harmonic partial is
// measured again at every frame of the block and its look-ahead, on the block's working signal,
// strongest first, with the sinusoids of already measured neighbours (within an octave either
// side) subtracted before a weaker partial near them is measured. Before measuring, each track's
// fundamental is smoothed, each note's inharmonicity pooled and the partials' frequencies reset
// to the note's harmonic series; attack frames are marked. Afterwards the block's frames are
// final and the tracks are cut at the end of the look-back.
//
// Runs on the worker that owns the context; allocates nothing.
#pragma once

#include <cstdint>

#include "analysis/partials/partial_tracks.h"

// The whole pass.
void TLRemeasurePartials(TLPartialContext* pc);

// Steps of the pass, in their order.
void TLSmoothPartialTracks(TLPartialTrack* tracks, uint32_t count, bool withLevels);
void TLPoolNoteInharmonicity(TLPartialContext* pc, bool resetFrequencies);
void TLMarkPartialAttacks(TLPartialContext* pc);
void TLFinalizeBlockFrames(TLPartialContext* pc, TLPartialTrack* tracks, uint32_t count);
// Limits short level bumps of low partials (below 500 Hz) to the level that follows them.
void TLLimitLowPartialDecays(TLPartialContext* pc, TLPartialTrack* tracks, uint32_t count);

// max(level, 0.5 / harmonic number).
float TLMeasurePriority(float level, int harmonic);

// Removes one frame of a tracked partial's component from the working signal of the block.
void TLSubtractPartialFrame(TLPartialContext* pc, const TLPartialTrack* track, int32_t frameIndex,
                            int component);
