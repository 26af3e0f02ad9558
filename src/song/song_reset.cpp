// ResetSongGlobals: the song's one reset for tests, over the per-file resets of the track store,
// instrument models and store, time base, notes, groups, projects, document record, ripping queue, rip list
// and ripping jobs. Kept apart from song_globals.cpp so that the topic headers it includes never reach back
// to the globals header through it.
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_analysis.h"
#include "song/note_groups.h"
#include "song/project_file.h"
#include "song/rip_list.h"
#include "song/rip_queue_file.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/song_stand_ins.h"
#include "song/time_base.h"

void ResetSongGlobals() {
  TLResetSongForTests();
  TLFreeInstruments();
  TLFreeInstrumentStore();
  TLResetTimeBaseGlobals();
  TLResetNoteAnalysisGlobals();
  TLResetNoteGroupGlobals();
  TLResetProjectFileGlobals();
  TLResetDocumentRecordForTests();
  TLResetZurivaFilesForTests();
  TLResetRipListForTests();
  TLResetRippingJobsForTests();
  TLResetSongStandInsForTests();
}
