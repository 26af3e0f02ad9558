// Settings of the application that the engine reads: the input mode (the MIDI driver mode's
// copy, the plug-in mode, the mode-changed mark), the same-instrument
// switch (the input session), the save panel's track choice (the track MIDI export), and the
// settings of the preferences window (`g_TLPreferences`: the dialogs set them, the shell's
// windows and autosave read them). The record
// lives here, below its readers; the shell reads and writes the preferences that set it.
//
// Global record (app_settings.cpp, declared in song_globals.h): the settings; main thread.
// `TLResetAppSettingsForTests` puts them back to their start.
#pragma once

#include <cstdint>

// The preferences window's settings, with their start values (the settings' defaults).
struct TLPreferenceSettings {
  int32_t outputDragMode = 1;  // "Output Drag Mode": 0 plain dragging moves the score page, else Ctrl-drag
  bool quickPrefs = false;     // "Quick Prefs" (read only): engine requests below 10 allowed
  int32_t autoSavePeriodMinutes = 5;  // "Auto save period" (0 or less at start-up: 5)
  bool displayMeterWindow = true;     // "TL Display Meter Window": the input level meter is shown
};

// Puts the settings back to their start: MIDI driver mode, plug-in mode and mode-changed mark 0,
// same instrument 1, track choice 0, the preferences at their defaults.
void TLResetAppSettingsForTests();
