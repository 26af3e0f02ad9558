// For tests only: the temporary playback and recording stand-ins (audio_stand_ins.cpp). Deleted
// with them.
#pragma once

#include <cstdint>
#include <vector>

// Whether the playback note index stand-in answers that notes play (false by default).
void TLSetPlaybackNoteIndexForTests(bool present);
// The notes reported to the playback note index stand-in, in order.
std::vector<uint32_t> TLReportedNoteSwapsForTests();

// Puts the recording flags, the song's wave state (freeing its format), the device counts (0)
// and the records above back to their start.
void TLResetAudioStandInsForTests();
