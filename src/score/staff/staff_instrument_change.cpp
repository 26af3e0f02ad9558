// The staff line's instrument pop-up: the current line's music of its system moved to the chosen
// staff, as one undo step.
#include "score/staff/staff_instrument_change.h"

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_line_changes.h"
#include "score/view/score_view.h"

void ChangeStaffInstrument(int itemIndex, int) {
  // The pop-up lists the staves 1 to g_StaffCount - 1 as its items 0 upwards.
  const int target = itemIndex + 1;
  const int line = g_ScoreEditor.currentLine;
  if (target < 1 || target >= g_StaffCount || line < 0 || line >= g_ScoreStaffRows.count) return;
  SaveScoreUndoState();
  ChangeLineStaff(g_ScoreStaffRows.rows[line].slot, target);
  Window_Invalidate(g_OutputWindow);
  g_ScoreUndoUpToDate = false;
}
