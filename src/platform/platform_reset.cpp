// ResetPlatformGlobals: the platform layer's one reset for tests, over the per-file resets of the
// platform and of the host layer under it. Kept apart from platform_globals.cpp so that the topic
// headers it includes never reach back to the globals header through it.
#include "host/power.h"
#include "host/ui.h"
#include "platform/drawing.h"
#include "platform/files.h"
#include "platform/font_layer.h"
#include "platform/platform_globals.h"
#include "platform/stand_in_log.h"

void ResetPlatformGlobals() {
  Platform_ResetGlobals();
  File_ResetBufferTable();
  Font_ResetForTests();
  Gdi_ResetForTests();
  host::ui::UI_ResetForTests();
  host::Power_ResetForTests();
  TLStandInLogClear();
}
