// ResetScoreGlobals: the score subsystem's one reset for tests, over its per-file resets, and the
// records without a reset of their own (where score playback starts, the sidebar id, the
// rewrite-notes option and the page margins) back to their start values.
#include "platform/text.h"
#include "score/keypad_buttons.h"
#include "score/keypad_editing.h"
#include "score/keypad_palette.h"
#include "score/page_items.h"
#include "score/performance_mode.h"
#include "score/score_backup.h"
#include "score/score_clipboard.h"
#include "score/score_closing.h"
#include "score/score_create_commands.h"
#include "score/score_edit_state.h"
#include "score/score_find_replace.h"
#include "score/score_globals.h"
#include "score/score_hover.h"
#include "score/score_item_drag.h"
#include "score/score_mouse_editing.h"
#include "score/score_undo.h"
#include "score/score_view.h"
#include "score/score_window_state.h"
#include "score/score_zoom_state.h"
#include "score/staff_abbreviation.h"
#include "score/voice_timing.h"

void ResetScoreGlobals() {
  ResetScoreDocumentForTests();  // the pages too
  ResetScoreUndoForTests();
  ResetScoreBackupForTests();
  ResetScoreViewForTests();
  ResetScoreZoomForTests();
  ResetVoiceTimingForTests();
  ResetInstrumentNameListsForTests();
  ResetScoreEditorForTests();
  ResetScoreCreateForTests();
  ResetScoreMouseForTests();
  ResetScoreItemDragForTests();
  ResetPerformanceModeForTests();
  ResetFindPosition();
  g_FindFromStart = false;
  ClearScoreClipboard();
  g_KeypadState = KeypadState();
  ResetKeypadButtonsForTests();
  ResetKeypadPaletteForTests();
  g_SelectionWalkAdjust = 0;
  g_FretEntryText[0] = 0;
  g_FretEntryTime = 0;
  g_PlayRhythmStyle = 0;
  g_ScorePlaybackStartSystem = 0;
  g_ScorePlaybackStartBar = 0;
  g_ScoreSidebarId = -1;
  g_RewriteNotes = true;
  g_PageMargins = PageMarginSettings();
  g_ScoreRememberedPageHeight = 0;
  g_PageImageTarget = PageImageTarget();
  g_ScoreHover = ScoreHoverState();
  Str_CopyPadded(g_ScorePageImageName, kNoPageImageName, kScorePageImageNameUnits);
}
