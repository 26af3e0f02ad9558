// The shell's process-wide records and its one reset for tests. The settings the engine reads
// and the queue of documents to open are the song's records (song/app_settings.h,
// song/open_queue_record.h); the window slots are declared in platform/platform_globals.h.
#pragma once

#include <cstdint>

#include "shell/settings_record.h"

// The settings that no engine global holds (settings.cpp); start values are the defaults.
extern ShellSettingsRecord g_ShellSettings;
// The one-time core-count check at start-up is still to run (setting "Show TLLowCoresWarning
// dialog"; start 1); settings.cpp.
extern uint8_t LowCoresWarningFlag;
// The input modes (input_modes.cpp, input_modes.h): the application mode (start 1), the
// MIDI-driver mode (start 0; the engine's copy is `g_TLMidiDriverMode`) and the user's disabling
// of it (setting "TL MIDI Driver Disabled"; start 0).
extern uint8_t ApplicationModeFlag;
extern uint8_t MidiDriverActiveFlag;
extern uint8_t MidiDriverDisabledFlag;
// When the project's backup was last written (`Time_Centiseconds`); 0 at start
// (project_backup.cpp).
extern int32_t g_ProjectBackupTime;

// Puts every mutable global of the shell subsystem back to its start (the main window's records and the
// shell's stand-ins, which empty the queue of documents to open), by the subsystem's per-file resets
// (shell_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetShellGlobals();
