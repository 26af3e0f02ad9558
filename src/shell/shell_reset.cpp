// ResetShellGlobals: the shell subsystem's one reset for tests, over its per-file resets.
#include "shell/context_menus.h"
#include "shell/document.h"
#include "shell/input_modes.h"
#include "shell/keypad_window.h"
#include "shell/main_window.h"
#include "shell/open_queue.h"
#include "shell/open_requests.h"
#include "shell/output_window_controller.h"
#include "shell/progress_line.h"
#include "shell/save_panel.h"
#include "shell/save_panel_options.h"
#include "shell/score_window_strip.h"
#include "shell/settings.h"
#include "shell/shell_globals.h"
#include "shell/start_up.h"
#include "shell/track_exports.h"
#include "shell/waveview_window_controller.h"
#include "shell/window_menu.h"
#include "song/app_settings.h"
#include "song/document_record.h"

// Clears the shell's state by calling the per-file resets one after another, so that a test does
// not inherit what an earlier one left behind. No global is assigned here: each called function
// puts back the records it owns, so new mutable state needs a reset of its own that this list
// reaches. The document record and the application settings are reset here too, although those
// records live in song.
void ResetShellGlobals() {
  ResetWindowHandles();
  ResetMainWindowForTests();
  ResetWaveviewWindowControllerForTests();
  ResetScoreWindowStripForTests();
  ResetOutputWindowForTests();
  ResetKeypadWindowForTests();
  TLResetDocumentRecordForTests();
  TLResetAppSettingsForTests();
  ResetShellSettings();
  ResetInputModes();
  ResetProjectAutoSave();
  ProgressLine_ResetForTests();
  ResetStartUpForTests();
  ResetWindowMenuForTests();
  ResetOpenRequestsForTests();
  ResetOpenQueueForTests();
  ResetSavePanelForTests();
  ResetSavePanelOptionsForTests();
  ResetTrackExportsForTests();
  ResetContextMenusForTests();
}
