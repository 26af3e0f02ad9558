// The audio subsystem's reset of its global records (see audio_globals.h), and the recording
// flags and the song's recording wave state (declared in playback.h) with their start values.
#include "audio/audio_globals.h"

#include "audio/input_session.h"
#include "audio/mp3_decode.h"
#include "audio/open_wave_file.h"
#include "audio/playback.h"

uint8_t g_TLRecording = 0;
uint8_t g_TLOpeningWave = 0;
uint8_t g_TLRecordingMidi = 0;
TLSongWaveState g_TLSongWaveState = {};

void TLResetAudioGlobals() {
  TLResetOpenWaveForTests();
  TLResetInputSessionForTests();
  TLResetWaveFilesForTests();
  TLResetMp3ForTests();
}
