// The audio subsystem's reset of its global records (see audio_reset.h).
#include "audio/audio_reset.h"

#include "audio/input_session.h"
#include "audio/mp3_decode.h"
#include "audio/open_wave_file.h"

void TLResetAudioGlobals() {
  TLResetOpenWaveForTests();
  TLResetInputSessionForTests();
  TLResetWaveFilesForTests();
  TLResetMp3ForTests();
}
