// The reset of the song's records, apart from their definitions (song_globals.cpp): it calls
// into the track table, the note operations and the instrument assignment, which all include the
// globals, so it stands in a file of its own.
#include <cstring>

#include "song/instrument_assignment.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_table.h"

void TLResetSongForTests() {
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  for (uint32_t track = 0; track < g_TLTrackCount && track < TLMaxTracks(); ++track) {
    TLClearTrack(&g_TLTracks[track]);
  }
  std::memset(static_cast<void*>(g_TLTracks), 0, sizeof(g_TLTracks));
  std::memset(g_TLTrackMarks, 0, sizeof(g_TLTrackMarks));
  g_TLTrackCount = 0;
  g_TLCurrentTrack = -1;
  g_TLMergedNoteLists = 0;
  TLFreeEditNoteCopies();
  std::memset(g_TLDefaultInstrument, 0, sizeof(g_TLDefaultInstrument));
  std::memcpy(g_TLDefaultInstrument, u"Piano", sizeof(u"Piano"));
  g_TLMetronomeState = 1;
  g_TLMetronomeTempo = 120;
  g_TLSongTempo = 120;
  g_TLLastAssignedInstrument = kTLNoInstrument;
  g_TLInstrumentAssignments = 0;
  std::memset(&g_TLSongDiagnostics, 0, sizeof(g_TLSongDiagnostics));
  TLSetNoteAllocFailAfter(-1);
  Mutex_Unlock(&g_TLTrackLock);
}
