// The pulse of a whole track: the beat period that the notes' onsets repeat at, used to bound the
// first bar's length before the bar-by-bar search lays the grid. Pure functions, no global
// records; called on the main thread by the rhythm detection (any thread may call them).
#pragma once

#include <vector>

#include "rhythm/time_signature.h"

// The beat of `metre` in seconds that the onset times (seconds, any order) repeat at, or 0 when
// fewer than four distinct onsets show none. Onsets closer than 30 ms count as one (a chord, or an
// extra note found at an attack). The fastest period that the onsets repeat at strongly is taken
// as the smallest step of the music; the beat is that step times a power of two (three times it in
// a compound metre) whose repeats are strong, the one nearest 130 beats per minute when several are.
double TrackBeatSeconds(std::vector<float> onsets, const CTimeSignature& metre);
