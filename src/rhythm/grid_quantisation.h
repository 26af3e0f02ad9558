// Placing the current track's notes on a grid of thirty-second notes laid over its bar grid:
// every bar, whatever its length, has 32 x numerator / denominator grid steps. Notes get a grid
// start index (the track note's `gridStartIndex`, -1 off the grid) and an end index (kept by the
// caller, one per note); beats split into three (two in compound metres) equal notes are marked
// as tuplets; the indexes are turned back into the notes' rhythm times. Every step keeps the
// note list in rhythm-start order and every reference to note indexes valid.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "rhythm/time_signature.h"
#include "song/track_types.h"

// Grid end index per note of the current track; kNoGridIndex where a note has none.
using GridEndIndexes = std::vector<uint32_t>;
inline constexpr uint32_t kNoGridIndex = 0xFFFFFFFFu;

// Tuplet flag bits of a note.
inline constexpr uint8_t kTupletEnds = 0x08;
inline constexpr uint8_t kTupletInside = 0x10;
inline constexpr uint8_t kTupletStarts = 0x18;
inline constexpr uint8_t kTupletBits = 0x38;

// Whether two shown notes were found one after the other: one ends (as found) before the other
// starts. Such notes never share an onset of the grid.
bool FoundOneAfterOther(const TLNote& a, const TLNote& b);
// Grid steps per bar of a metre (at least 1).
uint32_t GridStepsPerBar(const CTimeSignature& metre);
// The time of grid index i on the current track's grid (past the grid: the last bar's length).
float GridIndexTime(uint32_t index);

// The key by which the shown notes are kept in order.
enum class NoteOrderKey : uint8_t { kRhythmStart, kGridStart };
// Swaps adjacent shown notes (by grid index: shown notes on the grid) until they are in order of
// the key; the end indexes, every reference to note indexes and the positions in `tracked`
// follow their notes.
void ReorderNotesByStart(GridEndIndexes& ends, NoteOrderKey key,
                         std::initializer_list<uint32_t*> tracked = {});
// The same within the records first..last-1 only, for a list whose other records are already in
// order and stay so: a local change reorders in the time of its neighbourhood.
void ReorderNoteRangeByStart(GridEndIndexes& ends, NoteOrderKey key, uint32_t first, uint32_t last,
                             std::initializer_list<uint32_t*> tracked = {});

// Re-sorts the notes by rhythm start, writes the grid start and end indexes (resizing `ends` to
// the note count; a note found after one that ended before it never shares that note's start
// index, see FoundOneAfterOther) and marks tuplet beats.
void QuantiseNotesToGrid(GridEndIndexes& ends);
// The number of syncopation levels for a beat of `beatSteps` grid steps.
int32_t SyncopationLevels(int32_t beatSteps, bool compound);
// Moves the isolated off-beat onsets of one staff and voice by one step of 2^(level - 1) grid
// steps onto the neighbouring stronger position (level 1..SyncopationLevels).
void SimplifySyncopations(int32_t level, uint8_t staff, uint8_t voice, GridEndIndexes& ends);
// Onsets of one staff and voice one grid step apart and heard less than `window` seconds apart
// are one chord the rounding split over a step line (the rhythm starts still hold the heard
// times): each onset on an odd step joins the onset of its line on the even step beside it, the
// nearer in time where both sides have one. Notes of the same pitch, and notes found
// one after the other (FoundOneAfterOther), stay apart.
void JoinSplitOnsets(uint8_t staff, uint8_t voice, float window, GridEndIndexes& ends);
// Shifts the onset at note `position` (with its chord mates) by `shift` grid steps, and the chain
// of onsets of the same staff and voice that lie within `step` of it in the same bar of
// `stepsPerBar` steps; re-sorts the notes by grid index. On return `position` is the last note
// moved in the first round, after which the caller goes on.
void ShiftVoiceOnsets(uint32_t& position, int32_t shift, uint32_t stepsPerBar, uint32_t step,
                      GridEndIndexes& ends);
// Writes the grid times back into the notes' rhythm times (extending the bar grid where an index
// lies past it, never beyond the track's capacity) and re-sorts the notes.
void ApplyGridTimes(GridEndIndexes& ends);
