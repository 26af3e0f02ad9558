// The audio subsystem's resets: of its global records (`TLResetAudioGlobals`, audio_reset.h) and
// its one reset for tests (`ResetAudioGlobals`, audio_globals.h), which adds the recording flags
// and the song's recording wave state.
#include "audio/audio_reset.h"

#include <cstdlib>

#include "audio/audio_globals.h"
#include "audio/input_session.h"
#include "audio/midi_input.h"
#include "audio/midi_note_tracker.h"
#include "audio/mp3_decode.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"
#include "audio/port_control.h"
#include "audio/recording.h"
#include "audio/recording_devices.h"
#include "audio/wave_playback.h"
#include "song/audio_records.h"
#include "song/song_globals.h"

void TLResetAudioGlobals() {
  TLResetOpenWaveForTests();
  TLResetInputSessionForTests();
  TLResetWaveFilesForTests();
  TLResetMp3ForTests();
  TLFreeMidiInput();
  TLResetMidiRecorderForTests();
  TLDeleteMidiPortControl();
  TLResetPlaybackForTests();  // destroys the wave player first
  TLResetWavePlaybackForTests();
  TLResetRecordingDevicesForTests();
  TLResetRecordingForTests();
}

void ResetAudioGlobals() {
  TLResetAudioGlobals();
  TLResetRecordingFlagsForTests();
}

void TLResetRecordingFlagsForTests() {
  ClearRecordingFlags();
  ClearSongWaveState();
}
