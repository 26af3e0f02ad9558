// Groups of chords that sound together: a sweep over a chord list that gathers each run of
// overlapping chords into a window and hands out the windows large enough to be voiced as one
// group, sorted from the highest chord down. The per-bar voice grouping of the analysis pass
// asks it for its clusters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rhythm/rhythm_chord.h"
#include "rhythm/tolerant_float.h"
#include "rhythm/transcription_style.h"

// A list of chord references in one of the two chord orders (by start, or by end latest first).
using ChordSequence = std::vector<RhythmChord*>;
// A group of chords that sound together, sorted from the highest pitch down.
using ChordCluster = std::vector<RhythmChord*>;

// Sweeps `chords` from `position` (moved past the chords it took; chords with voice 254 are
// passed over). With `byStart` off the list is in start order and a chord joins the window when
// it starts before the end of the window's earliest-ending chord minus half a frame period; with
// it on the list is in end order (latest first) and a chord joins when the window's
// latest-starting chord starts before the chord's end. Every time the window stops growing, a
// window of more than 4 chords per staff of the current track has every chord reset; otherwise,
// when it holds at least `minimumSize` chords without voice 254, those are appended to `groups`
// as one cluster (with grouping method 2 the minimum then drops to 1). The sweep ends when the
// window runs empty after a cluster was made, or at the end of the list. `highestPitch` and
// `lowestPitch` receive the extremes of the rounded member pitches seen (0 and 255 when none).
// Returns the latest chord end seen (start order), or -1 (end order).
CTolerantFloat CollectOverlapGroups(uint32_t minimumSize, const ChordSequence& chords, size_t& position,
                                    const TranscriptionStyle& style, bool byStart,
                                    std::vector<ChordCluster>& groups, uint8_t& highestPitch,
                                    uint8_t& lowestPitch);
// The highest and lowest rounded pitch among a chord's members.
uint8_t ChordHighestPitch(const RhythmChord& chord);
uint8_t ChordLowestPitch(const RhythmChord& chord);
// Sorts a cluster from the highest chord pitch down (equal pitches keep their order).
void SortClusterByPitch(ChordCluster& cluster);
