// Settings of the application shell that the engine reads, and the rip options dialog.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

extern uint8_t g_TLMidiDriverMode;
extern uint8_t g_TLSameInstrumentAllTracks;
// The save panel's track choice: 0 the current track, 1 the selected tracks, 2 all tracks.
extern int32_t g_TLSaveTrackChoice;
// Rip options dialog; true when accepted.
bool TLAskRipOptions();
