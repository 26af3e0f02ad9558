// The shell changes a song record through a reference bound to it first.
#include "song/song_globals.h"

void ProbeShellClearsBars() {
  TLTrack& track = g_TLTracks[g_TLCurrentTrack];
  track.barCount = 0;
}
