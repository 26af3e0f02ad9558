// Settings of the application that the engine reads: the input mode (the MIDI driver mode's
// copy, the plug-in mode, the mode-changed mark), the same-instrument
// switch (the input session), the save panel's track choice (the track MIDI export). The record
// lives here, below its readers; the shell reads and writes the preferences that set it.
//
// Global record (app_settings.cpp, declared in song_globals.h): the settings; main thread.
// `TLResetAppSettingsForTests` puts them back to their start.
#pragma once

#include <cstdint>

// Puts the settings back to their start: MIDI driver mode, plug-in mode and mode-changed mark 0,
// same instrument 1, track choice 0.
void TLResetAppSettingsForTests();
