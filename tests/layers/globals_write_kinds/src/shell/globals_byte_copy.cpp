// The shell fills and copies into song records with the C byte functions.
#include <cstring>

#include "song/song_globals.h"

void ProbeShellCopiesMarks(const uint8_t* marks) {
  std::memset(&g_TLTracks[0], 0, sizeof g_TLTracks[0]);
  std::memcpy(g_TLTrackMarks, marks, sizeof g_TLTrackMarks);
}
