// Giving the current staff line of the score another instrument slot, as the staff line's
// instrument pop-up asks for it.
//
// Global records: the score document (score_globals.h), its undo, the page lines and the current
// line (`g_ScoreStaffRows`, `g_ScoreEditor.currentLine`). Main task only.
#pragma once

// With an undo snapshot, moves the current line's music of its system from its present staff to
// staff `itemIndex` + 1 (ChangeLineStaff) and redraws the score window; the score is then unsaved.
// Nothing without a current line or for a staff outside 1 to g_StaffCount - 1. The second
// argument is not used (callers pass -1).
void ChangeStaffInstrument(int itemIndex, int unused);
