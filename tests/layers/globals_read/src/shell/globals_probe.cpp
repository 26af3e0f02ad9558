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

// Nor do these change a song record: writes to parameters (the caller chose what they name), to
// a copy, through a reference or a pointer to const, the moving of a pointer, a copy out of the
// table and a range-for over copies.
void ProbeShellWritesItsOwn(TLTrack& parameter, uint8_t* marks, TLTrack* out) {
  parameter.barCount = 0;
  marks[0] = 1;
  const TLTrack& current = g_TLTracks[g_TLCurrentTrack];
  TLTrack copy = current;
  copy.barCount = current.barCount + 1;
  const uint8_t* read = g_TLTrackMarks;
  read = nullptr;
  uint8_t* pointer = g_TLTrackMarks;
  pointer = nullptr;
  std::memcpy(out, &g_TLTracks[0], sizeof *out);
  for (TLTrack track : g_TLTracks) track.barCount = 0;
}
