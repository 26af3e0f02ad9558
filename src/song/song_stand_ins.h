// For tests only: what the temporary stand-ins of the song topics not written yet
// (song_stand_ins.cpp) saw. Deleted with them.
#pragma once

#include <cstdint>

// The rip states the rip-list stand-in keeps (64 rips).
inline constexpr int kTLStandInRips = 64;
extern uint8_t g_TLStandInRipStates[kTLStandInRips];

// Empties the instrument store stand-in, forgets the current project rip and the rip states.
void TLResetSongStandInsForTests();
