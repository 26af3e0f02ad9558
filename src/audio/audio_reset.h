// The audio subsystem's reset of its global records (audio_globals.h and the input and opening
// records of song/audio_records.h), for tests and program start.
#pragma once

// Puts every record of audio_globals.h back to its start but the open task's finishing-step hook
// (which the ripping worker installs once at its start-up), and those of song/audio_records.h but
// the recording flags and the song's wave state (which `TLResetRecordingFlagsForTests` puts
// back); frees the MIDI recorder, closes the MIDI input and deletes the MIDI port control; forgets
// the scramble key read and the MP3 decoder's state. The open task must not be running.
void TLResetAudioGlobals();

// The recording flags (`g_TLRecording`, `g_TLOpeningWave`, `g_TLRecordingMidi`) cleared and the
// song's recording wave state emptied (its format freed). For tests, between runs of a reader.
void TLResetRecordingFlagsForTests();
