// The shell only reads song records: comparisons, copies, a member of the same name, text.
#include "song/song_globals.h"

struct ProbeCopy {
  int32_t g_TLSongTempo;
};

int32_t ProbeShellReadsSong(ProbeCopy& copy) {
  copy.g_TLSongTempo = g_TLSongTempo;  // g_TLSongTempo = 1 in a comment
  const char* text = "g_TLCurrentTrack = 0";
  return g_TLCurrentTrack == 0 && g_TLTracks[g_TLCurrentTrack].noteCount >= 1 && text ? 1 : 0;
}
