// Stepping and extending the note selection by bars: the last note of the bar before a note's
// bar, the first note of the bar after it, and the Shift- and Command-Shift-cursor keys that
// extend the selection by a note or to the edge of a bar.
//
// Global records: the current track's notes and bar grid, the current selection, the time
// selection. Main thread only; the extensions take the track lock.
#pragma once

#include <cstdint>

// The bar of the current track holding t (seconds): the barlines that open and close it (the
// score start for the first bar) into `opening` and `closing`; false outside the bar grid.
bool BarAt(float t, float* opening, float* closing);
// The shown note before note n's bar: the last shown note ending at or before the barline that
// opens the bar holding n's start (0 when none); outside the bar grid, the shown note before n
// (at least 0).
int32_t LastNoteOfPreviousBar(int32_t note);
// The first shown note starting at or after the barline that closes the bar holding n's end (the
// last note when none); outside the bar grid, the shown note after n (at most the note count).
int32_t FirstNoteOfNextBar(int32_t note);

// Extends the selection to the left (412 by a note, 444 to the start of the bar) or to the right
// (413 by a note, 445 to the end of the bar); a shown time selection widens with it.
void WaveviewExtendSelection(int32_t code);
