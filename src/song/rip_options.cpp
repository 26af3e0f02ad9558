// The rip options record that the ripping queue reads (rip_options.h), with its start values, and
// the asking for them.
#include "song/rip_options.h"

#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "song/song_globals.h"

uint8_t RipMaxNotesChoice = 0;
uint8_t RipDownmixToMono = 1;

void TLResetRipOptionsForTests() {
  RipMaxNotesChoice = 0;
  RipDownmixToMono = 1;
}

bool TLAskRipOptions() { return g_EngineHooks.ripOptionsDeclined() == 0; }
