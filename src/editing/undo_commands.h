// Edit > Undo and Edit > Redo of the waveform window: restoring a stored undo step (the song
// through the track undo store, song/undo_store.h, then the waveview state kept in the step), and
// the checks the Edit menu and the command dispatcher ask.
//
// Global records: none of its own; reads and moves the ring `g_TLUndoRing` (song_globals.h) and
// writes the song's waveview records. Main thread only.
#pragma once

#include <cstdint>

// `TLRestoreUndoStep`: restores the step at the ring's write index, from its "Undo" files with
// `undo` 1, from its "Redo" files with 0. False when its snapshot is missing (the song and the
// waveview are left as they are) or could not be read (reported by the project reader).
bool TLRestoreUndoStep(int32_t undo);

// `TLUndo`: stores the redo step of the present song, then restores the step before it; a beep
// when nothing can be undone.
void TLUndo();
// `TLRedo`: restores the next redo step; a beep when there is none.
void TLRedo();

// Menu validation and the dispatcher's guards: the current track is valid, the ring reaches a
// step in that direction, and the waveview is idle (no drag, no recording or opening).
bool TLCanUndo();
bool TLCanRedo();
