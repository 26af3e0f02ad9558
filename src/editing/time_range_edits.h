// Edits of a track's time axis: deleting a stretch of time from the current track (its notes,
// barlines, score start time and frame count close up), and inserting time (`TLInsertTrackTime`,
// which the recording and the MIDI import reach through `g_Hooks.insertTrackTime`, platform/hooks.h).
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

// `TLInsertTrackTime`: inserts `lengthSeconds` of silence (whole frames) at `positionSeconds` of
// the current track: the frame count grows, and notes, barlines and the score start time after
// the position move later, barlines inside the inserted stretch repeated
// (editing/time_range_edits.cpp). Time appended at the track's end moves nothing. A length of at
// most half a frame period is ignored (true). The flag is not used (callers pass 1). False when
// the position lies outside the track.
bool TLInsertTrackTime(int32_t flag, double positionSeconds, double lengthSeconds);
