// ResetScoreGlobals: the score subsystem's one reset for tests, over its per-file resets.
#include "score/score_backup.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_undo.h"
#include "score/score_view.h"
#include "score/staff_abbreviation.h"

void ResetScoreGlobals() {
  ResetScoreDocumentForTests();  // the pages too
  ResetScoreUndoForTests();
  ResetScoreBackupForTests();
  ResetScoreViewForTests();
  ResetInstrumentNameListsForTests();
}
