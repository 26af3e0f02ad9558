// The reverb sheet's settings, which the track MIDI export writes into its files.
//
// The dialogs are not built yet: src/dialogs/dialogs_stand_ins.cpp defines these until they are.
#pragma once

#include <cstdint>

// The reverb sheet's on switch and its level (0..127).
extern uint8_t g_TLReverbOn;
extern uint8_t g_TLReverbLevel;
