// Inserting whole bars into tracks (Notes > Insert Bar, the add-bars dialog, the filling of a new
// track with empty bars) and the position of a time within its bar.
//
// Global records: the track table, the current track (switched and restored), the song tempo
// (`g_TLSongTempo`), the note mode (`g_WaveviewNoteMode`) and the track marks. Main thread;
// `TLInsertBars` holds the track lock from after its undo step to its end.
#pragma once

#include <cstdint>

#include "song/bar_fraction.h"  // GetBarFraction, which recording reads too

// `TLInsertBars`: inserts `count` bars at the paste bar position (rounded up) into the current
// track (`which` 0), the marked tracks (1) or every track (other values): the time is inserted,
// barlines one bar apart go in, and with `fill` one placeholder note per beat fills the new
// bars. Only in note mode 4; false with a count below 1, without a current track (0) or without
// a marked track (1). One undo step holds the current track's notes.
bool TLInsertBars(int32_t count, int32_t which, bool fill);
// `TLInsertBarsInTrack`: fills start..end (seconds) of `track` with bars of placeholder quarter
// notes (one per beat, in the middle of the staff of the track's instrument); with `setBarlines`,
// a start of 0 and a grid of exactly one barline the grid restarts with one barline per bar.
// False when fewer than one bar fits or a note could not be added (those added are removed).
bool TLInsertBarsInTrack(int32_t track, bool setBarlines, float start, float end);
