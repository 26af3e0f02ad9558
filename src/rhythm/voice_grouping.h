// The per-bar voice grouping of the analysis pass: after the voice assignment of a range, the
// chords that sound together are voiced again as groups (clusters) from the voice order tables,
// single chords between them are given the voice or staff their pitch and neighbours suggest,
// and the voices 4-7 move to the lower staff. Clusters come from the overlap sweep
// (overlap_groups.h), rows from the voice order patterns (voice_patterns.h).
#pragma once

#include <cstdint>
#include <vector>

#include "rhythm/overlap_groups.h"
#include "rhythm/time_signature.h"
#include "rhythm/transcription_style.h"
#include "rhythm/voice_assignment.h"
#include "rhythm/voice_patterns.h"

// Voices the chords of `chords` (the range [first, end) of the start-ordered note set `notes`):
// cluster grouping for grouping method 2, pitch-split grouping otherwise; then the split of voices
// 4-7 to the lower staff. A keyboard's track (`style.grandStaff`) keeps two staves, and its single
// line (staff mode 3) goes whole to the lower staff when its mean pitch lies below middle C, else
// to the upper one. `finalPass` marks the second grouping of the analysis pass (the pair rule of
// the voice order choice).
void AssignVoicesPerBar(const RhythmNoteSet& notes, size_t first, size_t end, RhythmChordList& chords,
                        const TranscriptionStyle& style, bool finalPass);

// Removes from `cluster` the chords its size cannot hold in their present voices (see the
// analysis pass); the number removed. `full` receives the cluster as it was before the first
// removal (left empty when nothing was removed).
int32_t PruneCluster(ChordCluster& cluster, bool touchesLowerStaff, const TranscriptionStyle& style,
                     ChordCluster& full);
// The voice code that a single chord of pitch `pitch` keeps or changes to by the pitches around it
// (tidy mode 0 only): `previousPitch` 255 when unknown; `next` the following chord when it counts.
uint8_t ChooseStaffByPitch(uint8_t code, uint8_t previousPitch, uint8_t pitch, const RhythmChord* next,
                           const TranscriptionStyle& style);
// In the chords of one staff that form a single line in a bar, chords that start and end together
// are merged into one chord; that staff's chords all take voice 0.
void MergeSplitChords(RhythmChordList& chords);
