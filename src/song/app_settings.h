// Settings of the application that the engine reads: the MIDI driver mode and the same-instrument
// switch (the input session), the save panel's track choice (the track MIDI export). The record
// lives here, below its readers; the shell reads and writes the preferences that set it.
//
// Global record (app_settings.cpp, declared in song_globals.h): the three settings; main thread.
// `TLResetAppSettingsForTests` puts them back to their start.
#pragma once

#include <cstdint>

// Puts the settings back to their start: MIDI driver mode 0, same instrument 1, track choice 0.
void TLResetAppSettingsForTests();
