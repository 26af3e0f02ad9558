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

// ---- App delegate (app_delegate.cpp, app_delegate.h)

struct AppDelegate;  // app_delegate.h
extern AppDelegate g_AppDelegate;

// ---- Keypad window (keypad_window.cpp, keypad_window.h)

struct PaletteDock;  // palettes.h
extern PaletteDock g_KeypadDock;

// ---- Main window layout (main_window_layout.cpp, main_window_layout.h)

// Width of the sidebar (pixels); starts at 320. The sidebar's resize stores it; the View menu's
// sidebar toggle switches it between `kSidebarCollapsedWidth` and `kSidebarOpenedWidth`.
extern int32_t SidebarWidth;

// ---- Open queue (open_queue.cpp, open_queue.h)

// 1 while `OpenFileQueue` opens the queue.
extern uint8_t OpenQueueBusyFlag;

// ---- Save panel (save_panel.cpp, save_panel.h)

// 1 while a save panel runs or an open panel is shown: every other save or open request returns
// at once.
extern uint8_t SavePanelRunningFlag;
// The command of the save panel that runs now (read by the format pop-up's action).
extern int32_t CurrentSaveCommand;

// ---- Save panel options (save_panel_options.cpp, save_panel_options.h)

// Only the selected time goes into the tracks' MIDI file.
extern uint8_t TrackMidiTimeOnlyFlag;
// Found when the project's save panel is built: a selection at least half a frame period long,
// some track marked, and what `GetSelectionTimeSpan` answered.
extern uint8_t TimeSpanLongEnoughFlag;
extern uint8_t AnyTrackSelectedFlag;
extern int32_t TrackSelectionKind;

// ---- Start up (start_up.cpp, start_up.h)

// Set by any fatal start-up step (a settings section or a resource that cannot be had); tested
// once when start-up has ended.
extern bool FatalStartFlag;
// 1 once start-up has chosen the modern interface font ("Lucida Grande", which every interface
// font of `Font_SelectUIFont` is).
extern uint8_t ModernUIFontFlag;

// ---- Window menu (window_menu.cpp, window_menu.h)

// 1 while the program is the active application (1 at start: the program starts in front).
extern uint8_t ApplicationActiveFlag;

// Puts every mutable global of the shell subsystem back to its start (the main window's records and the
// shell's stand-ins, which empty the queue of documents to open), by the subsystem's per-file resets
// (shell_reset.cpp, kept apart so that the topic headers it includes never reach back to this header). Main
// thread, nothing of the subsystem running.
void ResetShellGlobals();
