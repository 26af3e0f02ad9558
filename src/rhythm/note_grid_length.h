// The length of a thirty-second note where a time lies on the current track's bar grid.
#pragma once

// Seconds of a 32nd note in the bar that holds `seconds` (the first bar whose closing line is at
// or after it; the last bar past the grid). A time after the last note's end measures the bar of
// that end. 0 without bar lines; an unset metre counts as 4/4.
double ThirtySecondNoteDuration(double seconds);
