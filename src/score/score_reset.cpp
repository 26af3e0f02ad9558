// ResetScoreGlobals: the score subsystem's one reset for tests, over its per-file resets, and the
// records without a reset of their own (where score playback starts, the sidebar id, the
// rewrite-notes option and the page margins) back to their start values.
#include "platform/text/text.h"
#include "score/commands/score_clipboard.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_find_replace.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/files/score_undo.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_editing.h"
#include "score/keypad/keypad_palette.h"
#include "score/pages/page_items.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_item_drag.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_abbreviation.h"
#include "score/view/score_view.h"
#include "score/view/score_window_state.h"
#include "score/view/score_zoom_state.h"
#include "score/walk/voice_timing.h"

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
