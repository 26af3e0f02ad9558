// The audio subsystem's reset of its global records (audio_globals.h and the input and opening
// records of song/audio_records.h), for tests and program start.
#pragma once

// Puts every record of audio_globals.h back to its start, and those of song/audio_records.h but
// the recording flags and the song's wave state (which `TLResetAudioStandInsForTests` puts
// back); forgets the scramble key read and the MP3 decoder's state. The open task must not be
// running.
void TLResetAudioGlobals();
