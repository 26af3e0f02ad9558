// Edits of a track's time axis: deleting a stretch of time from the current track (its notes,
// barlines, score start time and frame count close up). Inserting time (`TLInsertTrackTime`) is
// declared in song/track_editing.h, which the recording and the MIDI import include; its code is
// here too (time_range_edits.cpp).
//
// Global records: the current track (`g_TLTracks`, `g_TLCurrentTrack`). Main thread; deleting
// time takes the track lock.
#pragma once

#include <cstdint>

// `TLDeleteTimeRange`: deletes start..start+length (seconds, whole frames) from the current
// track. Notes inside the range (within 1.5 frame periods of either edge) are deleted, later
// notes move back, notes across an edge are shortened. Unless `quiet`: refused while input is
// busy, and the barlines and the score start time close up too and the rhythm is redone. A range
// from frame 0 over the whole track keeps the first frame. False for an empty range.
bool TLDeleteTimeRange(uint8_t quiet, float start, float length);
