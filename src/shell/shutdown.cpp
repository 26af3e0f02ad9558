// The application's end.
#include "shell/shutdown.h"

#include "audio/input_session.h"
#include "platform/null_events.h"
#include "shell/idle_timer.h"
#include "shell/settings.h"
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/ripping_jobs.h"

bool Shell_ShouldTerminate() { return true; }

void Shell_Shutdown() {
  Shell_SaveSettings();
  // The song's tracks and the open's buffers go before the program does.
  ClearSong(0, 1, 0, -1);
  TLReleaseWaveBuffers();
  StopApplication();
}

void StopApplication() {
  TLStopRipPollTask();
  NullEvents_StopTimer();
  Shell_RemoveLoopTimer();
  TLFreeInstruments();
  TLSaveInstrumentStore(true);
}

void RecoverProjectBackup() {}

void DeleteProjectBackup() {}
