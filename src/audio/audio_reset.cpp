// ResetAudioGlobals: the audio subsystem's one reset for tests, over its records' reset and the
// reset of its stand-ins' records.
#include "audio/audio_globals.h"
#include "audio/audio_stand_ins.h"

void ResetAudioGlobals() {
  TLResetAudioGlobals();
  TLResetAudioStandInsForTests();
}
