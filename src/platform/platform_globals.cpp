#include "platform/platform_globals.h"

#include "platform/keys.h"
#include "platform/messages.h"
#include "platform/null_events.h"
#include "platform/tasks.h"

void Platform_ResetGlobals() {
  File_ResetFolderPathsForTests();
  Msg_ResetForTests();
  NullEvents_ResetForTests();
  Reg_ResetForTests();
  Sys_ResetForTests();
  Sys_ResetFiguresForTests();
  Key_ResetForTests();
}
