// Note length tidying: after the note starts were placed on the thirty-second grid, the ends of
// the notes of voices 0-3 are settled voice by voice so that the written durations read well:
// every end rounded to the grid, a note that almost reaches the next onset of its voice held up
// to it, other notes given a length that fits the beat level they start on, and a run of evenly
// spaced short notes given one common length. Changes only the notes' rhythm ends.
#pragma once

#include <cstdint>

#include "rhythm/time_signature.h"

// Tidies the ends of the current track's shown notes with voice 0-3 (bars `firstBar` to
// `lastBar`; the analysis pass always gives the whole grid). Notes inside a tuplet (flag 0x10)
// keep their ends.
void TidyNoteLengths(uint32_t firstBar, uint32_t lastBar, const CTimeSignature& metre);
// Writes `seconds` as the rhythm end of note `note` and of every later note linked to it as chord
// mate, up to the first other note that starts more than 1 ms after it. A note that follows
// another note's chord changes nothing.
void SetChordEnd(uint32_t note, float seconds);
