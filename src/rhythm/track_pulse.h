// The pulse of a whole track: the beat period that the notes' onsets repeat at, used to bound the
// first bar's length before the bar-by-bar search lays the grid. Pure functions, no global
// records; called on the main thread by the rhythm detection (any thread may call them).
#pragma once

#include <vector>

#include "rhythm/time_signature.h"

// One attack: its time (s) and weight (its level; a weak note found over a louder one counts less).
struct PulseOnset {
  float time = 0.0f;
  float weight = 1.0f;
};

// The beat of `metre` in seconds that the onsets (any order) repeat at, or 0 when fewer than four
// distinct onsets show none. Onsets closer than 30 ms count as one, of the largest weight (a
// chord, or an extra note found at an attack). Every two onsets count their span by the product
// of their weights. The fastest period that the onsets repeat at strongly is taken as the
// smallest step of the music; the beat is that step times a power of two (three times it in a
// compound metre) whose repeats are strong, between 40 and 205 beats per minute, the one nearest
// 130 beats per minute when several are.
double TrackBeatSeconds(std::vector<PulseOnset> onsets, const CTimeSignature& metre);
