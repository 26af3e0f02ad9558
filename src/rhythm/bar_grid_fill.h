// Laying the current track's bar grid without detection: equal bars at the song tempo, or the
// last bar's length repeated, until the grid reaches past the track's notes. Neither goes past
// the 3072 bar lines a track holds.
#pragma once

#include <cstdint>

// Flag of the grid-laying and recalculation calls: do not re-sort the notes before and after.
inline constexpr uint32_t kRhythmFlagKeepNoteOrder = 0x200;

// Lays bar lines b, b + 1, ... at (i + 1) x the bar duration of the track's metre (an unset
// metre counts as 4/4) at the song tempo, measured from time 0. Returns 1.
int32_t FillBarGridAtTempo(uint32_t firstBar, uint32_t flags);

// The grid's last bar line after the extension and the length that was repeated.
struct BarGridExtension {
  float lastTime;
  float barLength;
};
// Lays bar lines b, b + 1, ... repeating the last bar's length (2 s from the score start without
// bar lines, or when the last bar has no length).
BarGridExtension ExtendBarGrid(uint32_t firstBar);
