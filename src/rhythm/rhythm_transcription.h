// The rhythm transcription's passes over a track's notes: chord grouping, legato trimming,
// re-transcribing a span and the rhythm detection after an opening.
//
// Chord grouping and legato trimming are in chord_grouping.cpp; the re-transcription and the
// detection are the recalculation entry points of rhythm_recalc.h.
#pragma once

#include <cstdint>

// Links the notes that start and end together into chords, from note `first` on (every note's
// chord link becomes its chord's first note, or -1). With `refresh`, the staves' monophonic
// flags are first taken from the instrument; when they change, grouping restarts at note 0 and
// the result is 1, else 0. `busyAllowed` is kept for the callers; grouping shows no busy state.
int32_t GroupChordNotes(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t refresh);
// Shortens a note that still sounds when the next melody note begins, so that a slightly
// overlapping performance is not read as two voices.
void TrimLegatoOverlaps(int32_t track);
#include "rhythm/rhythm_recalc.h"  // IWYU pragma: export
