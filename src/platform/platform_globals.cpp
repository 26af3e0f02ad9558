// Platform_ResetGlobals: puts every process-wide platform record back to its start-up state.
#include "platform/platform_globals.h"

#include "platform/cursors.h"
#include "platform/engine_hooks.h"
#include "platform/input_events.h"
#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/null_events.h"
#include "platform/palettes.h"
#include "platform/scroll_bars.h"
#include "platform/tasks.h"
#include "platform/window_hooks.h"
#include "platform/windows.h"

// Runs the reset function of one platform topic after another, from the folder paths and message
// tables to the palettes and cursors. It keeps no state, returns nothing and checks no result;
// each topic restores its own records, so a new resettable topic needs its own call here.
void Platform_ResetGlobals() {
  File_ResetFolderPathsForTests();
  Msg_ResetForTests();
  NullEvents_ResetForTests();
  Reg_ResetForTests();
  Sys_ResetForTests();
  Sys_ResetFiguresForTests();
  Key_ResetForTests();
  Window_ResetForTests();
  Wimp_ResetForTests();
  WindowHooks_ResetForTests();
  EngineHooks_ResetForTests();
  Input_ResetForTests();
  ScrollBars_ResetForTests();
  Palette_ResetForTests();
  Cursor_ResetForTests();
}
