// The score undo ring: before each edit the whole score is written as an undo file
// ("Undo/Undo%04x" in the shared working folder, the "Backup" form of the score file) and the view
// state beside it is kept in one of 102 slots; undo and redo read a file back and put the slot's
// view state back. At most 101 states are kept; a snapshot after undos cuts the redo chain.
//
// A restore that cannot read its undo file reports "ER_scoreundo" and changes nothing: the ring
// position, the document and the view stay as they were.
//
// Global records: the slots and ring state below, and the caret and selection of the editor
// (`g_ScoreCaretState`, `g_HeadFlags`) that snapshots take. `ResetScoreUndoForTests` clears them.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

inline constexpr int kScoreUndoSlots = 102;
inline constexpr int kScoreSelectionMax = 1024;
inline constexpr int kHeadFlagCount = 31;

// The editor's caret and selection on the current page (item-table indices).
struct ScoreCaretState {
  int32_t caret = -1;
  int16_t selection[kScoreSelectionMax] = {};
  int16_t selectionCount = 0;
};
extern ScoreCaretState g_ScoreCaretState;
extern uint8_t g_HeadFlags[kHeadFlagCount];

struct ScoreUndoSlot {
  int32_t caret = -1;
  int16_t selection[kScoreSelectionMax] = {};
  int16_t selectionCount = 0;
  uint8_t headFlags[kHeadFlagCount] = {};
  int32_t scrollH = 0;
  int32_t scrollV = 0;
  int32_t page = 0;
};

extern ScoreUndoSlot g_ScoreUndoSlots[kScoreUndoSlots];
extern int32_t g_ScoreUndoPos;
extern int32_t g_ScoreUndoStart;
extern int32_t g_ScoreUndoCount;
extern bool g_ScoreUndoUpToDate;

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
