// The song's global records and their reset, and the rip id of the current project (rip_list.h).
#include "song/song_globals.h"

#include <cstring>

#include "song/instrument_assignment.h"
#include "song/note_operations.h"
#include "song/rip_list.h"
#include "song/track_table.h"

TLTrack g_TLTracks[kTLTrackCapacity];
uint32_t g_TLTrackCount = 0;
int32_t g_TLCurrentTrack = -1;
uint8_t g_TLTrackMarks[kTLTrackCapacity];
uint8_t g_TLMergedNoteLists = 0;
MutexHandle g_TLTrackLock = nullptr;
TLNoteAnalysis* g_TLEditNoteCopies[kTLEditNoteCopies];
TCHAR g_TLDefaultInstrument[kTLNameUnits] = u"Piano";
uint8_t g_TLMetronomeState = 1;
int32_t g_TLMetronomeTempo = 120;
int32_t g_TLSongTempo = 120;
int32_t g_CurrentProjectRipId = 0;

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
