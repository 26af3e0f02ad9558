// The platform layer's resets for tests: Platform_ResetGlobals over the per-file resets of the
// platform, and ResetPlatformGlobals, which adds those of the host layer under it. Kept apart
// from the globals header so that the topic headers included here never reach back to it.
#include "host/audio_input.h"
#include "host/audio_output.h"
#include "host/input_devices.h"
#include "host/main_loop.h"
#include "host/power.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/preferences.h"
#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/tasks/null_events.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/palettes.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/windows.h"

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
  Hooks_ResetForTests();
  Input_ResetForTests();
  ScrollBars_ResetForTests();
  Palette_ResetForTests();
  Cursor_ResetForTests();
}

void ResetPlatformGlobals() {
  Platform_ResetGlobals();
  File_ResetBufferTable();
  Font_ResetForTests();
  Gdi_ResetForTests();
  host::ui::UI_ResetForTests();
  host::MainLoop_ResetQuitRequest();
  host::Power_ResetForTests();
  host::audio::Output_ResetForTests();
  host::audio::Input_ResetForTests();
  const host::InputDeviceLists noDevices;
  host::InputDevices_SetForTests(&noDevices);  // tests never read the machine's devices
}
