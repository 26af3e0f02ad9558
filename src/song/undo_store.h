// The track undo store: storing an undo step of the song (a "Backup" snapshot of every track, the
// analysis objects of the notes an edit will change, their ids, and the waveview state of the
// moment), emptying the store, reloading a step's song, and the undo note lists. Undo and redo
// themselves, which bring the waveview back too, are the track editor's (editing/undo_commands.h).
//
// Files: the folder "TLUndo" of the shared work folder; per slot i (four lower-case hex digits)
// "Undo<i>" or "Redo<i>" (the snapshot), the same name + "D" (the object file) and + "ID" (the id
// file). A step's three files are written beside their targets first and renamed over them only
// when all three are complete, so a failed store never leaves half a step.
//
// Global record: `g_TLUndoRing` (song_globals.h). Main thread only; storing and reloading hold
// `g_TLTrackLock` for their whole work.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/note_selections.h"
#include "song/undo_records.h"

// ---- The ring --------------------------------------------------------------------------------

// Empties the store: the three indices become 0 and the "TLUndo" folder is emptied.
void TLResetUndo();

// Stores an undo step of the song for `track` (-1: the current track) with the analysis objects
// of `list` (null or empty: none) written in full; `redo` 1 only for the redo step `TLUndo`
// stores. Frees the list in every case. False when no step was stored: an invalid track or one
// without analysis frames, free space of at most 20,971,519 bytes (the store is then emptied,
// without a message; at most 104,857,599 bytes warns "ER_TLgendiscsplow" and stores), or files
// that could not be written ("ER_TLundowriteerror" is shown, the ring and the slot are as they
// were, and `TLLastUndoStoreFailed` says so: the edit must not go on).
bool TLStoreUndoStep(TLUndoNoteList* list, int32_t redo, int32_t track);

// `InitUndoNoteListForNote` followed by `TLStoreUndoStep` for one note of the track.
bool TLStoreUndoStepForNote(int32_t track, uint32_t note);

// True when the last store failed to write its files (and reported it): the edit that asked for
// the step is refused, leaving the song as it was.
bool TLLastUndoStoreFailed();

// The slot before / after `index` in the ring (75 before 0, 0 after 75).
int32_t TLUndoPrevIndex(int32_t index);
int32_t TLUndoNextIndex(int32_t index);
// Moves the ring's write index one slot back / forward (an undo / a redo about to be restored).
void TLUndoRingStepBack();
void TLUndoRingStepForward();

// `MakeUndoStepName`: the base name of slot `slot` ("%s/Undo%s" with `undo` 1, "%s/Redo%s" with
// 0) in a shared buffer that the next call overwrites.
const TCHAR* MakeUndoStepName(int32_t slot, int32_t undo);

// The song half of `TLRestoreUndoStep`, under the track lock: every analysis object of the song is
// collected by id, the step's snapshot at slot `writeIndex` ("Undo" with `undo` 1, else "Redo") is
// read as the song, the objects are handed back to the slots naming their ids (each once), the
// rest are freed, and the object file is read into the notes it names. False when the snapshot
// is missing or the song is being recorded or opened (the song is then untouched), or when it
// could not be read (the project reader has reported it; the song then holds what was read and
// every collected object is freed).
bool TLReloadUndoSnapshot(int32_t undo);

// Frees the steps' selection arrays and sets the ring to empty without touching the folder.
// Tests (ResetSongGlobals).
void TLResetUndoRingForTests();

// ---- Undo files --------------------------------------------------------------------------------

// `WriteUndoObjectFiles`: writes the object file and the id file of `list` (the largest analysis
// id of the song, then per entry and slot the object's id, then 0). False when either file could
// not be opened or a write or a close failed.
bool WriteUndoObjectFiles(const TCHAR* objectPath, const TCHAR* idPath, int32_t track,
                          const TLUndoNoteList* list);

// `ReadUndoObjectFile`: reads an object file into the song's notes. Entries naming a track or note
// that does not exist, or more than ten slots, end the read; a damaged record empties its slot
// and ends the read. True when the file opened.
bool ReadUndoObjectFile(const TCHAR* objectPath);

// ---- Undo note lists -----------------------------------------------------------------------------
// A capacity of -1 means the note count of list 0 of the track (-1: the current track).

void InitUndoNoteList(TLUndoNoteList* list, int32_t track, int32_t capacity);
void FreeUndoNoteList(TLUndoNoteList* list);
void AddNoteToUndoList(TLUndoNoteList* list, int32_t track, int32_t note);
void AddNoteRangeToUndoList(TLUndoNoteList* list, int32_t track, int32_t first, int32_t last);
void AddTrackNotesToUndoList(TLUndoNoteList* list, int32_t track);
void InitUndoNoteListForNote(TLUndoNoteList* list, int32_t track, int32_t note);
void InitUndoNoteListForRange(TLUndoNoteList* list, int32_t track, int32_t first, int32_t last);
void InitUndoNoteListForTrack(TLUndoNoteList* list, int32_t track);
// Adds the notes of `selection` (null: the current selection) as notes of the current track; with
// `withOverlaps`, also the unselected pitched notes that overlap a selected pitched note.
void AddSelectionToUndoList(TLUndoNoteList* list, bool withOverlaps, const NoteSelection* selection);
void InitUndoNoteListForSelection(TLUndoNoteList* list, bool withOverlaps, const NoteSelection* selection);

// `CollectUndoNoteList`: fills `list` (made for the current track) for the redo step of an undo,
// from the id file of the "Undo" step one slot before `writeIndex`: the current track's notes whose
// first analysis object is newer than that step or is one the step wrote. False when the id file
// cannot be opened.
bool CollectUndoNoteList(TLUndoNoteList* list);
