// For tests only: what the temporary stand-ins of the song topics not written yet
// (song_stand_ins.cpp) saw. Deleted with them.
#pragma once

#include <cstdint>

// Forgets the current project rip.
void TLResetSongStandInsForTests();
