// Settings of the application shell that the engine reads, and the rip options dialog.
//
// The shell is not built yet: src/shell/shell_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

extern uint8_t g_TLMidiDriverMode;
extern uint8_t g_TLSameInstrumentAllTracks;
// Rip options dialog; true when accepted.
bool TLAskRipOptions();
