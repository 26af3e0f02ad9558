// Placing the current track's notes on a grid of thirty-second notes laid over its bar grid:
// every bar, whatever its length, has 32 x numerator / denominator grid steps. Notes get a grid
// start index (the track note's `gridStartIndex`, -1 off the grid) and an end index (kept by the
// caller, one per note); beats split into three (two in compound metres) equal notes are marked
// as tuplets; the indexes are turned back into the notes' rhythm times. Every step keeps the
// note list in rhythm-start order and every reference to note indexes valid.
#pragma once

#include <cstdint>
#include <vector>

#include "rhythm/time_signature.h"

// Grid end index per note of the current track; kNoGridIndex where a note has none.
using GridEndIndexes = std::vector<uint32_t>;
inline constexpr uint32_t kNoGridIndex = 0xFFFFFFFFu;

// Tuplet flag bits of a note.
inline constexpr uint8_t kTupletEnds = 0x08;
inline constexpr uint8_t kTupletInside = 0x10;
inline constexpr uint8_t kTupletStarts = 0x18;
inline constexpr uint8_t kTupletBits = 0x38;

// Grid steps per bar of a metre (at least 1).
uint32_t GridStepsPerBar(const CTimeSignature& metre);
// The time of grid index i on the current track's grid (past the grid: the last bar's length).
float GridIndexTime(uint32_t index);

// Re-sorts the notes by rhythm start, writes the grid start and end indexes (resizing `ends` to
// the note count) and marks tuplet beats.
void QuantiseNotesToGrid(GridEndIndexes& ends);
// The number of syncopation levels for a beat of `beatSteps` grid steps.
int32_t SyncopationLevels(int32_t beatSteps, bool compound);
// Writes the grid times back into the notes' rhythm times (extending the bar grid where an index
// lies past it, never beyond the track's capacity) and re-sorts the notes.
void ApplyGridTimes(GridEndIndexes& ends);
