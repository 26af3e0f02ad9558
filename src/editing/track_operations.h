// Operations of the Track menu and its neighbours on whole tracks: deleting the current or the
// marked tracks, the time and key signature of all tracks, and moving the selected notes to a
// track. Finding and inserting the track of an instrument (`FindTrackByInstrumentId`,
// `TLInsertTrackForInstrument`) are the song's (song/track_editing.h, song/track_instruments.cpp).
//
// Global records read and written: the track table (`g_TLTracks`, `g_TLTrackCount`,
// `g_TLCurrentTrack`), the track marks (`g_TLTrackMarks`), the key-set flag
// (`g_TLKeySetForAllTracks`) and the undo ring. Main thread only; the track lock is held over
// every change of the table.
#pragma once

#include <cstdint>

// Deletes `track` (never the last one): playback stops, with `storeUndo` an undo step keeps its
// notes, the track is removed (`compact` passed to `TLRemoveTrack`, under the track lock with
// `takeLock`) and the track before it becomes current. False when refused.
bool TLDeleteTrack(int32_t track, int32_t storeUndo, int32_t compact, int32_t takeLock);
// Edit > Delete Selected Tracks: one undo step of every marked track's notes, then the marked
// tracks are deleted while more than one track is left.
void TLDeleteSelectedTracks();
// The first marked track, -1 when none (the second name is the shell's).
int32_t FindFirstSelectedTrack();
int32_t FirstSelectedTrackIndex();
// Gives every track the time signature (one undo step); every track's rhythm is transcribed
// again when the current track's signature changed (outside the live modes).
void SetTimeSignatureAllTracks(uint16_t numerator, uint16_t denominator, uint8_t type);
// `key` (accidentals, + sharps) is the written key of `track`'s instrument: every track gets the
// same concert key written for its own instrument; the key-set flag is set.
void SetKeySignatureAllTracks(int32_t track, int32_t key);

// Moves (or copies) the selected notes of the current track into the track.
void TLMoveSelectedNotesToGivenTrack(int32_t track, bool copy);
