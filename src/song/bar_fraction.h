// Where a time lies within its bar: the track editor's bar insertion and recording (the count-in's
// length, the place of an inserted take's tail) read it. Global records: none (reads the track
// table). Main task.
#pragma once

#include <cstdint>

// `GetBarFraction`: the position (0..1) of `time` (seconds) within its bar, on the barlines of the
// longest track (with `useLongestTrack`) or of the current track, mapped to the current track's
// time; 0 when no barline follows the time.
float GetBarFraction(bool useLongestTrack, float time);
// The bar that `time` lies in, as `GetBarFraction` finds it: its barline times before (the grid
// origin for the first bar) and after, mapped to the current track. False when no barline
// follows the time.
bool TLFindBarAround(bool useLongestTrack, float time, float* previous, float* next);
