// Pitch spelling of the score model: how a MIDI pitch is written in a key (its alteration) and
// on which head position of a staff it sits under a clef.
//
// The score model's editing core is not built yet: src/score/score_stand_ins.cpp defines these
// until it is.
#pragma once

#include <cstdint>

// The alteration (-1, 0, +1 or +2) of the pitch as spelled in the key (signed count of sharps,
// negative for flats).
int32_t AccidentalForPitchInKey(int32_t pitch, int32_t key);
// The head position 1..31 of the pitch spelled in the key under the clef number (1..8; others
// act as the treble clef) and octave code: 10 = middle C on the treble staff, 12 its bottom line,
// 20 its top line. Positions beyond 1..31 fold by octaves.
int32_t PitchToHeadPosition(int32_t pitch, int32_t key, int32_t clef, int32_t octave);
