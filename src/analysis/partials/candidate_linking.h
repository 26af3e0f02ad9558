// Linking a block's note candidates into partial tracks: frame by frame, each candidate of the
// harmonic candidate search either continues an open group of tracks (one track per harmonic,
// all sharing a note id), possibly across a short gap, or starts a new group. Groups that ended
// without enough substance are dropped; at the end of the block groups are padded to a common
// length and, with one note at a time, overlapping groups are resolved.
//
// Runs on the worker that owns the context; takes the id lock only for the process-wide counters.
#pragma once

#include <cstdint>

#include "analysis/partials/partial_tracks.h"

// Harmonics per kind: 48 for kinds 1 to 3; a band's bin count for a band kind (0 when unknown).
uint32_t TLHarmonicsForKind(int kind);
// Tolerances in Hz around f for a tolerance of s semitones (snapped to the nearest of 19 steps),
// each at least minimumHz.
void TLFrequencyTolerance(float* down, float* up, float freqHz, float semitones, float minimumHz);
// True when candidate frequency b lies within the tolerance of track frequency a (a negative
// minimum means 6 Hz); *stepUsed receives the snapped step.
bool TLFrequenciesClose(float a, float b, float semitones, float minimumHz, float* stepUsed = nullptr);
// Sum of the first component's levels of the open tracks of a note covering the frame;
// optionally added per harmonic into perHarmonic (48 floats); gap frames skipped on request.
float TLSumGroupLevels(const TLPartialTrack* tracks, uint32_t count, uint32_t noteId, int32_t frame,
                       float* perHarmonic, bool skipGapFrames);

// Process-wide counters (never reset): the next partial id and note id.
uint32_t TLNextPartialId();
uint32_t TLNextNoteId();

// Takes over the open tracks that the block before handed over (already rebased to this block's
// frames); stops at the first track the long pool cannot take.
struct TLHandedTrack;
void TLTakeOverTracks(TLPartialContext* pc, const TLHandedTrack* tracks, uint32_t count);

// The pass over frames firstFrame .. endFrame + look-ahead - 1 (as far as peaks exist): runs the
// candidate search of each frame with the history ring (ringCount tables, newest first), links
// the candidates, confirms ended groups; then equalises groups, closes tracks starting after the
// block and, with one note at a time, resolves overlaps.
void TLLinkCandidates(TLPartialContext* pc, TLCandidateHistory* ring, int32_t ringCount);

// A copy of an open track handed to the next block: its fields and its own frames.
struct TLHandedTrack {
  TLPartialTrack track;  // frames pointer unused
  std::vector<TLPartialFrame> frames;
};
