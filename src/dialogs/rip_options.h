// The rip options dialog's choices that the ripping queue writes into each job. The range to
// rip is `TLRipRangeStart`/`TLRipRangeEnd` (audio/audio_globals.h) and the reduce-threads
// choice `g_TLReduceThreads` (song/ripping_jobs.h).
//
// The dialogs are not built yet: src/dialogs/dialogs_stand_ins.cpp defines these until they are.
#pragma once

#include <cstdint>

// The chosen row of the max-notes preset table (0 to 6); setting "FD Zuriva Max Notes Choice".
extern uint8_t RipMaxNotesChoice;
// Non-zero when rips are mixed down to mono first; setting "FD Zuriva Downmix to Mono".
extern uint8_t RipDownmixToMono;
