// Shared-partial level attribution and the note models it measures with. When a harmonic of a
// lower note falls on a harmonic of a higher one, the re-measurement gives the shared peak's level
// to the partial measured first. This pass compares every harmonic with its own note's harmonic
// model, moves the level standing out above the model to coinciding partials of higher notes,
// clips very high harmonics to their model and prunes each record's weak components.
//
// Works on the block's frame partial lists of one worker's context; takes no lock.
#pragma once

#include <cstdint>

#include "analysis/partials/partial_tracks.h"

struct TLAnalysisSettings;

// A pitch range of a partial around a frame.
struct TLPitchRange {
  float lowPitch = 0.0f;
  float lowHz = 0.0f;
  float highPitch = 0.0f;
  float highHz = 0.0f;
};

// The pass over the block's frames [first, end).
void TLAttributeSharedLevels(TLPartialContext* pc, int32_t first, int32_t end);
// Sweeps of the pass. The short sweep repeats up to six passes (one with singlePass) over a
// 25 ms model window and may start a receiving note one frame earlier; the long one is a single
// pass over a 150 ms window that gives away what stands above the note's own level.
void TLShareCoincidingLevels(TLPartialContext* pc, int32_t first, int32_t end, bool singlePass);
void TLShareCoincidingLevelsLong(TLPartialContext* pc, int32_t first, int32_t end);
void TLMoveModelExcess(TLPartialContext* pc, int32_t first, int32_t end);
void TLClipHighHarmonics(TLPartialContext* pc, int32_t first, int32_t end);
void TLPruneComponents(TLPartialContext* pc, int32_t first, int32_t end);

// Level x moved at job frame `frame` from the partial at sourceSlot to the one at
// destinationSlot (channel ch, source component k): when the receiving note starts at this frame
// and the source stood higher one frame before, that surplus is moved too, starting the receiving
// note one frame earlier.
void TLExtendNoteBackward(TLPartialContext* pc, int32_t frame, int32_t sourceSlot, int32_t destinationSlot,
                          int ch, int component, float moved, float threshold);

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
// How unsteady the track's pitch is within 0.15 s of job frame `frame` (0..1), and the pitch
// tolerance (semitones) it was measured against.
float TLNoteSteadiness(int32_t frame, const TLPartialTrack* track, float* tolerance);
// Fills the model level and room fields (channel ch) of the slot's note at one frame, shared as the
// run's settings say.
void TLNoteHarmonicModel(const TLAnalysisSettings& settings, TLPartialTrack* const* tracks,
                         TLPartialFrame* const* records, int32_t count, int32_t slot, int ch);
// Room-weighted level the slot's partial could still take over +-halfWidth frames around job
// frame `frame`; each frame's model is computed from that frame's own lists.
float TLWindowDeficit(TLPartialContext* pc, int32_t frame, int32_t slot, int ch, int32_t halfWidth);
// The share (0..1) of the partial's level its note can claim, giving away `amount` (-1: none).
float TLPartialShare(TLPartialContext* pc, int32_t frame, int32_t slot, int ch, int32_t halfWidth,
                     float amount, float* floorLevel, float* expected);
// The note of `slot` at job frame `frame` over +-halfWidth frames: its measured channel sums by
// harmonic number, and per harmonic the excess above its own model (useLevels false) or its own
// level (useLevels true), both weighted by the share the note owns. Returns the run's last slot.
int32_t TLNoteModelOverWindow(TLPartialContext* pc, int32_t frame, int32_t slot, double measured[2][48],
                              double result[2][48], int32_t halfWidth, bool useLevels);
// Per channel the sum of the record's component amplitudes.
void TLRecordChannelTotals(const TLPartialFrame* record, float totals[2]);
// Each harmonic's level limited by its neighbours (levels of harmonics 1..count).
void TLHarmonicEnvelope(const double* levels, double* envelope, int count);
// Moves `amount` of the source component into the destination record (channel ch): into a
// phase-continuous or empty component, else a new one if room and the amount clears the raised
// threshold. Returns the component index, or 255 when there was no room. With the frame's
// records given, the model fields of the destination note's slots [first, last] are invalidated.
int TLMergeIntoComponent(TLPartialFrame* destination, int ch, const TLPartialFrame* source,
                         int sourceComponent, TLPartialFrame* const* records, int32_t destinationSlot,
                         float amount, float threshold, int32_t first, int32_t last, bool measuredSlotsOnly,
                         float* newAmplitude);
// The unused component whose amplitude is the smallest at or above amount, else the largest
// below it; marked used. -1 when every component is used.
int TLPickComponent(const TLPartialFrame* record, int ch, bool* used, float amount);
