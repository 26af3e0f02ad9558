// The shell changes every track of the song through the loop's reference.
#include "song/song_globals.h"

void ProbeShellClearsEveryTrack() {
  for (auto& track : g_TLTracks) track.gridOrigin = 0.0f;
}
