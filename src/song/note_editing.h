// Note edits of the track store that the MIDI import and the note tracker use: the analysis and
// the level of a note made from MIDI events. Names as track editing specifies them.
//
// All are here (note_velocity_level.cpp), below the audio that imports MIDI.
//
// Records written: the note's part-0 analysis and level. Frames are the current track's
// (`g_TLCurrentTrack`). Main task, or whichever task holds the track lock.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// Lengthens each analysis of the note that covers less than its span (by more than 1 ms) at the
// current track's frame period; an added frame has the part's frequency, pan 0, silent
// components and phase word 0xFFFF.
void ExtendNoteAnalysisToLength(TLNote* note);
// Fills the frames of the note's part-0 analysis from `velocity` (0..127; 255: continue the level
// of the frame before): each frame gets the note's frequency (kept within
// `g_TLNoteFrequencyRange`, harmonics not scaled) and its fundamental's components the amplitude
// 32767 x 10^(-10 x log2(127 / velocity) / 20) (velocity 127: 0 dB, each halving -10 dB; 0:
// silent). With `onlyEmpty` set, frames that have a frequency are left. Nothing without an
// analysis.
void SetNoteVelocityLevel(TLNote* note, int32_t onlyEmpty, int32_t velocity);
// Sets part 0's level to the level of its analysis over every frame (`TLGetNotePartLevel`),
// truncated; nothing without an analysis.
void ResetNoteLevelFromAnalysis(TLNote* note);
