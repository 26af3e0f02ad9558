// TEMPORARY stand-in for the reverb sheet's settings, which the track MIDI export reads and
// which the dialogs do not provide yet. Delete both files when the reverb dialog defines them.
#pragma once

#include <cstdint>

// The reverb sheet's on switch and its level (0..127).
extern uint8_t g_TLReverbOn;
extern uint8_t g_TLReverbLevel;
