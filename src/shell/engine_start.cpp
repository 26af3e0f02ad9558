// The engine's start-up.
#include "shell/engine_start.h"

#include "song/instrument_models.h"
#include "song/instrument_store.h"

void InitAudioEngine(bool) {
  TLInitInstruments(nullptr);
  TLBuildInstrumentStore();
}
