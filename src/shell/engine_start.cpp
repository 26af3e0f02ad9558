// The engine's start-up.
#include "shell/engine_start.h"

#include "analysis/notes/note_phases.h"
#include "audio/audio_globals.h"
#include "audio/midi_input.h"
#include "audio/playback.h"
#include "audio/port_control.h"
#include "audio/recording.h"
#include "audio/recording_devices.h"
#include "platform/tasks/tasks.h"
#include "shell/input_modes.h"
#include "shell/shell_globals.h"
#include "song/document_record.h"
#include "song/instrument_models.h"
#include "song/instrument_store.h"
#include "song/note_selections.h"
#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

namespace {

// The engine's shared locks that exist, in the order of the engine's lock table: the
// wave-reader lock, the track lock, then the rip list's pair (its outer lock and the rip-list
// lock), then the wave playback's fill lock, the synthesiser's render lock and playback
// control's wave player lock. The other locks
// of that table guard recording, playback and analysis records that this program keeps under
// locks of their own or does not have.
void CreateEngineLocks() {
  Mutex_Create(&TLWaveFileLock);
  Mutex_Create(&g_TLTrackLock);
  Mutex_Create(&g_TLRipListOuterLock);
  Mutex_Create(&g_TLRipListLock);
  Mutex_Create(&WaveFillLock);
  Mutex_Create(&SynthRenderLock);
  Mutex_Create(&WavePlaybackLock);
}

}  // namespace

void InitAudioEngine(bool recovering) {
  // The engine's state block and recording buffers start empty; only the current track's
  // partial window may hold frames from before.
  TLEmptyPartialWindowAtStart(g_TLCurrentTrack);
  TLBuildLevelTables();
  CreateEngineLocks();
  TLEmptyDocumentNames();
  TLBuildSineTable();
  InitNoteSelections();
  if (!recovering) ClearSong(false, false, 0, -1);

  TLCreateMidiInput();
  enumerateRecordingDevices();
  ClampDeviceChoices(g_TLRecordingDeviceCount, g_TLMidiSourceCount);
  TLCreateMidiPortControl();
  if (MidiDriverActiveFlag != 0) EnterMidiDriverMode();

  TLInitInstruments(nullptr);
  TLBuildInstrumentStore();
  // The rhythm engine's pattern tables are constant tables: nothing to fill. The recording
  // formats are probed; the default recording format has no record until recording lands.
  TLInitRecordingFormats();
}
