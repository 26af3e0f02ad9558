// The track store's editing services that the song, the audio, the analysis and the worker call:
// the track-wide settings that the project file stores, the track's instrument, the undo steps of
// edits and the undo ring. The track editor's operations that they start are the engine's group of
// the table of upward calls (platform/hooks.h).
//
// The track of an instrument is the song's (track_instruments.cpp); the undo store is
// undo_store.h.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/song_globals.h"
#include "song/undo_store.h"  // the undo steps of edits and the undo ring

// The track-wide editing settings (`g_TLNoteLevelThreshold`, `g_TLAutoRhythmUpdate`,
// `g_TLKeySetForAllTracks`) are the song's records (song_globals.h).

// Sets `LevelFilterShown` when the current track's display flags are 64 or more and a note of it
// has a level byte set, else clears it (waveview_records.cpp); the current track's note count.
int32_t CheckNoteLevelsPresent();
// The current track's instrument (track_instrument_name.cpp): nothing when `name` equals its present
// one; else, when the key is set for all tracks (`g_TLKeySetForAllTracks`), its written key signature
// moves from the old instrument's transposition to the new one's, and the name (at most 127 units)
// is copied in. A null name keeps the name. With `recalculate` set and notes in the track, the notes
// are re-sorted and their rhythm transcribed again over the whole track. No current track: nothing.
void TLSetTrackInstrument(const TCHAR* name, int32_t unused, int32_t recalculate);
// Only the instrument name of track `track` (at most kTLNameUnits - 1 units, the rest of the field
// zero): no key moves and no note is re-sorted. Nothing for a track outside the table.
void TLSetTrackInstrumentName(int32_t track, const TCHAR* name);
// Sets the instrument of every marked track (`g_TLTrackMarks`): the current one through
// `TLSetTrackInstrument`, the others by copying the name; each marked track with notes is re-sorted
// and its rhythm transcribed again over the whole track.
void SetSelectedTracksInstrument(const TCHAR* name);

// The first track whose notes carry the instrument (65535: notes without one), or -1.
int32_t FindTrackByInstrumentId(uint16_t id);
// Inserts a track for the instrument at its place in the instrument order; its index, or -1.
int32_t TLInsertTrackForInstrument(uint16_t id);
