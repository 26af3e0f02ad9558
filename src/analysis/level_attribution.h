// Shared-partial level attribution and the note models it measures with. When a harmonic of a
// lower note falls on a harmonic of a higher one, the re-measurement gives the shared peak's level
// to the partial measured first. This pass compares every harmonic with its own note's harmonic
// model, moves the level standing out above the model to coinciding partials of higher notes,
// clips very high harmonics to their model and prunes each record's weak components.
//
// Works on the block's frame partial lists of one worker's context; takes no lock.
#pragma once

#include <cstdint>

#include "analysis/partial_tracks.h"

// A pitch range of a partial around a frame.
struct TLPitchRange {
  float lowPitch = 0.0f;
  float lowHz = 0.0f;
  float highPitch = 0.0f;
  float highHz = 0.0f;
};

// The pass over the block's frames [first, end).
void TLAttributeSharedLevels(TLPartialContext* pc, int32_t first, int32_t end);
// Sweeps of the pass.
void TLMoveModelExcess(TLPartialContext* pc, int32_t first, int32_t end);
void TLClipHighHarmonics(TLPartialContext* pc, int32_t first, int32_t end);
void TLPruneComponents(TLPartialContext* pc, int32_t first, int32_t end);

// Consecutive list slots of the note of `slot`: [*first, *last].
void TLNoteRange(TLPartialTrack* const* tracks, int32_t count, int32_t slot, int32_t* first, int32_t* last);
// The track's harmonic frequency at a fundamental (its kind, harmonic number, inharmonicity).
float TLHarmonicFrequencyAt(const TLPartialTrack* track, float fundamentalHz);
// Lowest and highest harmonic frequency (and pitch) of the track within 0.15 s of job frame
// `frame`; returns the highest pitch.
float TLPartialPitchRange(int32_t frame, const TLPartialTrack* track, TLPitchRange* range);
// The next listed partial after *slot that belongs to a higher note, has a lower or equal
// harmonic number and whose pitch range comes within tolerance of `range`; false at the end.
bool TLNextCoincidingPartial(TLPartialTrack* const* tracks, int32_t count, int32_t frame,
                             const TLPartialTrack* track, int32_t* slot, float* similarity,
                             const TLPitchRange& range);
// Each harmonic's level limited by its neighbours (levels of harmonics 1..count).
void TLHarmonicEnvelope(const double* levels, double* envelope, int count);
// Phase continuity of two measurements one frame apart (frame period 0 = the current one).
bool TLIsPhaseContinuous(float f1, float f2, float phase1, float phase2, float a, float b,
                         double framePeriod);
// Moves `amount` of the source component into the destination record (channel ch): into a
// phase-continuous or empty component, else a new one if room and the amount clears the raised
// threshold. Returns the component index, or 255 when there was no room.
int TLMergeIntoComponent(TLPartialFrame* destination, int ch, const TLPartialFrame* source,
                         int sourceComponent, float amount, float threshold, bool measuredSlotsOnly,
                         float* newAmplitude);
// The unused component whose amplitude is the smallest at or above amount, else the largest
// below it; marked used. -1 when every component is used.
int TLPickComponent(const TLPartialFrame* record, int ch, bool* used, float amount);
// Weighted least-squares line; false when the determinant is 0 or there are no points.
bool TLWeightedLineFit(const float* x, const float* y, const float* w, int n, float* slope, float* intercept);
