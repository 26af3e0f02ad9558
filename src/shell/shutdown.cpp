// The application's end: the quit question and the shutdown sequence.
#include "shell/shutdown.h"

#include "analysis/notes/note_phases.h"
#include "audio/input_session.h"
#include "audio/midi_input.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/port_control.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/platform_globals.h"
#include "platform/tasks/null_events.h"
#include "platform/windows/window_table.h"
#include "score/files/score_backup.h"
#include "score/files/score_closing.h"
#include "score/score_document.h"
#include "shell/idle_timer.h"
#include "shell/settings.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/rip_list.h"
#include "song/ripping_jobs.h"
#include "song/song_clear.h"
#include "waveview/unsaved_wave.h"

namespace {

// How long the quit waits for a stopped take or opening to end. The stop request is set by then,
// so the analysis workers end once the block in hand is done; on a machine loaded enough that
// one block takes longer than a short wait, leaving earlier would exit under running workers,
// whose unjoined threads abort the process.
constexpr int32_t kInputStopWaitMs = 120000;

// The instrument models freed and the instrument store written to "Instruments.dat".
void SaveAndFreeInstruments() {
  TLFreeInstruments();
  TLSaveInstrumentStore(true);
}

// The loop timer and the null-event timer, which would call into what the shutdown frees.
void StopTimers() {
  NullEvents_StopTimer();
  Shell_RemoveLoopTimer();
}

}  // namespace

bool Shell_ShouldTerminate() {
  if (Window_IsReal(g_OutputWindow) && !DiscardScore(nullptr, true, true)) return false;
  if (Window_IsReal(g_WaveWindow) && !ConfirmDiscardUnsavedWave()) return false;
  return true;
}

void ShutdownApplication() {
  CleanWorkFolders();
  DeleteScoreBackup();
}

void ShutdownAudioEngine() {
  // A take or an opening still running at quit is stopped first: its capture and open tasks and
  // the analysis workers would otherwise run into the program's exit (the workers' threads ended
  // unjoined abort the process) and into the song cleared below.
  if (TLIsInputBusy()) {
    TLStopInput(true);
    TLWaitForOpenTask(kInputStopWaitMs);
  }
  // A MIDI recording still running keeps its notes; then the MIDI input and output go.
  TLFreeMidiInput();
  TLDeleteMidiPortControl();
  // The rip poll would write the rip list and open finished rips into the song while both are
  // saved and cleared below.
  TLStopRipPollTask();
  TLSaveRipList(nullptr, false);
  // Keeping nothing: the tracks' working files are deleted.
  ClearSong(false, false, 0, -1);
  TLReleaseWaveBuffers();
  // Only when no open or recording still runs an analysis that reads it.
  if (!TLIsInputBusy()) TLFreeSineTable();
  SaveAndFreeInstruments();
  DeleteProjectBackup();
}

void Shell_Shutdown() {
  ShutdownApplication();
  Shell_SaveSettings();
  TCHAR path[kFolderPathUnits];
  File_SharedPath(path, u"GlobalPreferences");
  if (File_Exists(path)) File_Delete(path);
  ShutdownAudioEngine();
  // The preference files are written through at each save: nothing is left to synchronise. No
  // one-second wait either: the engine's locks are not destroyed, so no task can find one gone.
  StopTimers();
}

void StopApplication() {
  TLStopRipPollTask();
  StopTimers();
  SaveAndFreeInstruments();
}
