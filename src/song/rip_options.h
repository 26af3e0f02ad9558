// The rip options dialog's choices that the ripping queue writes into each job. The range to
// rip is `TLRipRangeStart`/`TLRipRangeEnd` (audio/audio_globals.h) and the reduce-threads
// choice `g_TLReduceThreads` (song/ripping_jobs.h). The record lives here, beside its reader;
// the rip options dialog sets it.
//
// Global record (rip_options.cpp, declared in song_globals.h): `RipMaxNotesChoice`, `RipDownmixToMono`; main
// thread. `TLResetRipOptionsForTests` puts them back to their start. `TLAskRipOptions` asks for them.
#pragma once

#include <cstdint>

// Asks the user for the rip options (the shell's dialog, through
// `g_EngineHooks.ripOptionsDeclined`); true when accepted, as it is where no dialog is installed.
bool TLAskRipOptions();

// Puts the rip options back to their start: preset row 0, mono on.
void TLResetRipOptionsForTests();
