// Giving the current staff of the score another instrument slot, as the staff instrument menu
// asks for it. The score editor defines it; until it does, score_stand_ins.cpp stands in.
//
// Global records: the score document (score_globals.h) and its undo. Main task only.
#pragma once

// With an undo snapshot, moves the current staff from its present slot to slot `itemIndex` + 1
// and redraws the score window. The second argument is not used (callers pass -1).
void ChangeStaffInstrument(int itemIndex, int unused);
