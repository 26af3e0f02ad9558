// Note edits of the track store that the MIDI import and the note tracker use: the analysis and
// the level of a note made from MIDI events. Names as track editing specifies them.
//
// Their code is not written yet, except `ExtendNoteAnalysisToLength`: track_editing_stand_ins.cpp
// defines the others until it is.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// Lengthens each analysis of the note that covers less than its span (by more than 1 ms) at the
// current track's frame period; an added frame has the part's frequency, pan 0, silent
// components and phase word 0xFFFF. The track editor's (editing/waveview_modes.cpp).
void ExtendNoteAnalysisToLength(TLNote* note);
// Sets harmonic 1 of the note's part-0 analysis, in every frame, to the amplitude of `velocity`
// (0..127): 32767 x (velocity / 127)^(1 / 0.30103).
void SetNoteVelocityLevel(TLNote* note, int32_t flag, int32_t velocity);
// Sets part 0's level to the highest harmonic-1 amplitude of its analysis.
void ResetNoteLevelFromAnalysis(TLNote* note);
