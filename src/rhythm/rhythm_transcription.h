// The rhythm transcription's passes over a track's notes: chord grouping, legato trimming,
// re-transcribing a span and the rhythm detection after an opening.
//
// Not built yet: src/rhythm/rhythm_stand_ins.cpp defines these until the passes land.
#pragma once

#include <cstdint>

// Links the notes of chords from `first` on; non-zero when it changed anything.
int32_t GroupChordNotes(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t chordFlag);
// Moves note ends back to the next note's start where they overlap slightly.
void TrimLegatoOverlaps(int32_t track);
// Re-transcribes the rhythm of the current track around the span.
void RecalcRhythmForSpan(uint32_t mask, float startSeconds, float endSeconds);
// Detects the rhythm of the current track after an opening.
void TLDetectRhythm(int32_t flag);
