// The resets of the song's records, apart from their definitions (song_globals.cpp):
// `TLResetSongForTests` (the track store) and `ResetSongGlobals`, the song's one reset for tests,
// over the per-file resets of the track store, instrument models and store, time base, notes,
// groups, projects, document record, ripping queue, rip list and ripping jobs, the settings, rip
// options, the track-editing stand-ins and the waveform view's shared records. They call into
// files that include the globals, so they stand in a file of their own.
#include <cstdlib>
#include <cstring>

#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/instrument_assignment.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/note_operations.h"
#include "song/open_queue_record.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/rip_options.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"
#include "song/undo_store.h"
#include "song/waveview_records.h"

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
  g_TLTimbreRangeTracking = true;
  g_TLTimbreRangeLow = -100000.0f;
  g_TLTimbreRangeHigh = -100000.0f;
  g_TLFingerprintJobLimit.store(0);
  std::memset(&g_TLSongDiagnostics, 0, sizeof(g_TLSongDiagnostics));
  TLSetNoteAllocFailAfter(-1);
  Mutex_Unlock(&g_TLTrackLock);
}

void ResetSongGlobals() {
  TLResetSongForTests();
  g_TLPlaybackFormat = kTLDefaultPlaybackFormat;
  TLFreeInstruments();
  TLFreeInstrumentStore();
  TLResetTimeBaseGlobals();
  TLResetNoteAnalysisGlobals();
  TLResetNoteGroupGlobals();
  TLResetProjectFileGlobals();
  TLResetDocumentRecordForTests();
  TLResetOpenQueueRecordForTests();
  TLResetZurivaFilesForTests();
  TLResetRipListForTests();
  TLResetRippingJobsForTests();
  g_CurrentProjectRipId = 0;
  g_CurrentScoreRipId = 0;
  TLResetAppSettingsForTests();
  TLResetRipOptionsForTests();
  if (g_WaveviewWorkingSelection != nullptr) {
    std::free(g_WaveviewWorkingSelection->noteIndices);
    std::free(g_WaveviewWorkingSelection);
    g_WaveviewWorkingSelection = nullptr;
  }
  g_TLNoteLevelThreshold = 100.0f;
  g_TLAutoRhythmUpdate = 1;
  g_TLKeySetForAllTracks = 0;
  g_TLMetreChosen = 0;
  TLResetUndoRingForTests();
  Waveview_ResetSharedRecords();
}
