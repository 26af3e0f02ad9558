// Where the engine's input comes from: the application itself (its wave recording and the files
// it opens) or, in the MIDI-driver mode, other programs that the engine's output serves. The
// program starts in the application mode and nothing here leaves it unless asked; the settings
// record every flag ("TL Application Active", "TL MIDI Driver Active", "TL MIDI Driver Disabled").
//
// Global records (input_modes.cpp, declared in shell_globals.h): `ApplicationModeFlag` (start 1),
// `MidiDriverActiveFlag` (start 0) and `MidiDriverDisabledFlag` (start 0, then from the
// settings). The engine's copy of the driver flag (`g_TLMidiDriverMode`), the plug-in flag
// (`PluginModeFlag`) and the mode-changed mark (`g_TLClearSongPending`) are the song's records
// (song_globals.h), since the engine below the shell reads them. Main task only.
#pragma once

// The MIDI-driver mode: driver active (with its copy) = the plug-in flag or not disabled; the
// application mode off; the project and the score count as saved; while the driver is active a
// 10 ms main-window timer (id 4660) runs, with nothing to do on its tick.
void EnterMidiDriverMode();

// Before the application mode comes back: a running wave recording is stopped, else the whole
// song is cleared keeping nothing; the driver flags cleared and the mode-changed mark set.
void StopInputForModeChange();

// The application mode on with both driver flags cleared; nothing when it is already on.
void EnterApplicationMode();

// Leaves the application mode: true at once when it is off. Else a file being opened or a wave
// recording is stopped (false when it does not stop); a MIDI recording is stopped and the change
// refused (false); the user is asked about the song and score (`StartNewSong`, working files not
// kept; false when refused). Then the application mode is off: true.
bool LeaveApplicationMode();

// Switches between the two modes: off, the input is stopped and the application mode entered;
// on, the MIDI-driver mode is entered when the application mode could be left.
void ToggleApplicationMode();

// Puts the three flags above back to their start: application mode on, driver off, not
// disabled. For tests.
void ResetInputModes();
