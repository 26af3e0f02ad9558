// The shell changes a song record through a pointer to an element, then through one to the table.
#include "song/song_globals.h"

void ProbeShellMarksTrack() {
  auto* track = &g_TLTracks[0];
  track->barCount = 1;
  uint8_t* marks = g_TLTrackMarks;
  marks[1] = 1;
}
