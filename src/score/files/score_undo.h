// The score undo ring: before each edit the whole score is written as an undo file
// ("Undo/Undo%04x" in the shared working folder, the "Backup" form of the score file) and the view
// state beside it is kept in one of 102 slots; undo and redo read a file back and put the slot's
// view state back. At most 101 states are kept; a snapshot after undos cuts the redo chain.
//
// A restore that cannot read its undo file reports "ER_scoreundo" and changes nothing: the ring
// position, the document and the view stay as they were.
//
// Global records: the ring's slots and state, and the caret and selection of the editor
// (`g_ScoreCaretState`, `g_HeadFlags`) that snapshots take, declared in score_globals.h.
// `ResetScoreUndoForTests` clears them.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "score/files/score_undo_slot.h"

// The ring state, the slots and the editor's caret and selection are declared in score_globals.h,
// their records in score_undo_slot.h.

// Empties the ring and the "Undo" folder.
void ResetScoreUndo();
// Stores the present score and view at the ring position and advances; false (ring emptied)
// when the score has no page, or when the undo file could not be written (ring unchanged).
bool SaveScoreUndoState();
// Reads the undo file at the ring position and puts back the view state of the slot (the slot
// before it for redo). False, after "ER_scoreundo", when the file could not be read.
bool RestoreScoreUndoState(bool redo);
bool CanUndoScoreEdit();
bool CanRedoScoreEdit();
// The undo and redo commands (a beep when there is nothing to do). False when nothing changed.
bool UndoScoreEdit();
bool RedoScoreEdit();

// The path of the undo file of ring position `position`.
void ScoreUndoFilePath(TCHAR* out, int position);

void ResetScoreUndoForTests();
