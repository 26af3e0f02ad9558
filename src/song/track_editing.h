// The track store's editing services that the song, the audio, the analysis and the worker call:
// inserting and selecting tracks, inserting track time, the note mode, the track-wide settings
// that the project file stores, the undo steps of edits and the undo ring. Names as track
// editing specifies them.
//
// Most are the track editor's (editing/: track_insertion.cpp, edit_frame.cpp, time_range_edits.cpp,
// rhythm_after_edits.cpp, track_operations.cpp, ...); the track of an instrument is the song's
// (track_instruments.cpp); the undo store is undo_store.h.
#pragma once

#include <cstdint>

#include "platform/tchar.h"
#include "song/song_globals.h"
#include "song/undo_store.h"  // the undo steps of edits and the undo ring

// The track-wide editing settings (`g_TLNoteLevelThreshold`, `g_TLAutoRhythmUpdate`,
// `g_TLKeySetForAllTracks`) are the song's records (song_globals.h).

// Inserts and selects a new empty track at `position` (editing/track_insertion.cpp); success.
// Refused while input is busy outside the live modes, while the tracks play, for a position past
// the count, and at one track fewer than the table holds ("MGS_TLMaxTracksReached" reported).
// Unless `noDialog` is set, an insertion of kind 2 (record), 3 (empty track) or 4 (opened file;
// -1 in the application: 3 with `sizeFlag`, else 2) runs the new-recording dialog when the song
// is empty (the tempo from the performance allowed without `sizeFlag`) and the instrument chooser
// unless every track takes the same instrument; a cancelled dialog refuses the insertion (a
// chooser cancelled for a first track shows the new-recording dialog again). Kind 4 names the
// track "Piano", an accepted chooser after the default instrument. A first track of kind 2 or 3
// names the song ("MGS_TLdefaultfilename"). With tracks present an undo step is stored. Without
// `keepLink` the track follows no wave source. With `sizeFlag` the track gets the song's length:
// the bars and tempo of the longest other track with two barlines or more, else 30 bars at the
// metronome tempo, with one barline laid. The project is marked modified.
bool TLInsertNewTrack(uint32_t position, int32_t sizeFlag, int32_t keepLink, int32_t noDialog, int32_t b,
                      int32_t kind);
// Makes `track` the current track (the editor's edit frame, editing/edit_frame.cpp): refused
// (false) while input is busy or for a track not in the table; `keepPointer` keeps the time under
// the pointer in place instead of the middle of the view.
bool SelectCurrentTrack(int32_t track, int32_t keepPointer);
void SetNoteMode(int32_t mode, int32_t unused);
// Sets `LevelFilterShown` when the current track's display flags are 64 or more and a note of it
// has a level byte set, else clears it (waveview_records.cpp); the current track's note count.
int32_t CheckNoteLevelsPresent();
// The current track's instrument (track_instrument_name.cpp): nothing when `name` equals its present
// one; else, when the key is set for all tracks (`g_TLKeySetForAllTracks`), its written key signature
// moves from the old instrument's transposition to the new one's, and the name (at most 127 units)
// is copied in. A null name keeps the name. With `recalculate` set and notes in the track, the notes
// are re-sorted and their rhythm transcribed again over the whole track. No current track: nothing.
void TLSetTrackInstrument(const TCHAR* name, int32_t unused, int32_t recalculate);
// Sets the instrument of every marked track (`g_TLTrackMarks`): the current one through
// `TLSetTrackInstrument`, the others by copying the name; each marked track with notes is re-sorted
// and its rhythm transcribed again over the whole track.
void SetSelectedTracksInstrument(const TCHAR* name);

// The first track whose notes carry the instrument (65535: notes without one), or -1.
int32_t FindTrackByInstrumentId(uint16_t id);
// Inserts a track for the instrument at its place in the instrument order; its index, or -1.
int32_t TLInsertTrackForInstrument(uint16_t id);
// Moves (or copies) the selected notes of the current track into the track.
void TLMoveSelectedNotesToGivenTrack(int32_t track, bool copy);

// `TLInsertTrackTime`: inserts `lengthSeconds` of silence (whole frames) at `positionSeconds` of
// the current track: the frame count grows, and notes, barlines and the score start time after
// the position move later, barlines inside the inserted stretch repeated
// (editing/time_range_edits.cpp). Time appended at the track's end moves nothing. A length of at
// most half a frame period is ignored (true). The flag is not used (callers pass 1). False when
// the position lies outside the track.
bool TLInsertTrackTime(int32_t flag, double positionSeconds, double lengthSeconds);
// `RecalculateRhythmFromBar`: carries `track`'s bar grid from `bar` on (-1: the whole grid and the
// score start time) over to every other track with notes that follows the rhythm track (flag
// 0x08) and re-transcribes them; the song tempo becomes `track`'s. Takes the track lock
// (editing/rhythm_after_edits.cpp).
void RecalculateRhythmFromBar(int32_t track, int32_t bar);
