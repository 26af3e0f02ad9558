// Inserting a new track into the track table (track_insertion.cpp), with the dialogs that a first
// track or a new instrument asks for. The song and the audio reach it through the table of upward
// calls (`g_Hooks.insertNewTrack`, platform/hooks.h).
//
// Global records read and written: the track table (`g_TLTracks`, `g_TLTrackCount`,
// `g_TLCurrentTrack`), the song's name and tempo, the undo ring. Main thread.
#pragma once

#include <cstdint>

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
