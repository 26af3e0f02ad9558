// Settings of the application that the engine reads: the MIDI driver mode and the same-instrument
// switch (the input session), the save panel's track choice (the track MIDI export). The record
// lives here, below its readers; the shell reads and writes the preferences that set it.
//
// Global record (app_settings.cpp): the three settings below; main thread.
// `TLResetAppSettingsForTests` puts them back to their start.
#pragma once

#include <cstdint>

// Non-zero while MIDI drives the input (start 0).
extern uint8_t g_TLMidiDriverMode;
// Non-zero when every track takes the same instrument (start 1); an open into an empty song
// clears it.
extern uint8_t g_TLSameInstrumentAllTracks;
// The save panel's track choice: 0 the current track, 1 the selected tracks, 2 all tracks.
extern int32_t g_TLSaveTrackChoice;

// Puts the settings back to their start: MIDI driver mode 0, same instrument 1, track choice 0.
void TLResetAppSettingsForTests();
