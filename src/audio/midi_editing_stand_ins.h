// TEMPORARY stand-ins for the track-editing services that the MIDI note tracker and the MIDI file
// import call and that the track editor does not provide yet. Plain definitions under the
// editor's names in midi_editing_stand_ins.cpp; delete both files when the track editor defines
// them.
//
// They do the least that keeps the song consistent: the analysis of a note follows its length,
// a velocity becomes the level of harmonic 1 (the inverse of the MIDI export's velocity curve,
// so a velocity survives import and export), track time is appended at the end of the current
// track, and the undo ring and the rhythm of the bar grid are left alone.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// Re-lays the note's part-0 analysis out for the frames of its span (at least 1), the last
// frame's values repeated into new frames.
void ExtendNoteAnalysisToLength(TLNote* note);
// Sets harmonic 1 of the note's part-0 analysis, in every frame, to the amplitude of `velocity`
// (0..127): 32767 x (velocity / 127)^(1 / 0.30103).
void SetNoteVelocityLevel(TLNote* note, int32_t flag, int32_t velocity);
// Sets part 0's level to the highest harmonic-1 amplitude of its analysis.
void ResetNoteLevelFromAnalysis(TLNote* note);
// Inserts `lengthSeconds` of silence at `positionSeconds` of the current track: the frame count
// grows by the length in frames, and, for a position inside the track, notes and bar times at or
// after the position move later (time appended at the track's end moves nothing). Ignored when
// shorter than half a frame period.
void TLInsertTrackTime(int32_t flag, double positionSeconds, double lengthSeconds);
// Recalculates the rhythm of the tracks that follow `track`'s bar grid (here: nothing).
void RecalculateRhythmFromBar(int32_t track, int32_t bar);
// Empties the undo ring (here: nothing).
void TLResetUndo();
