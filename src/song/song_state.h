#pragma once
// The song-wide values that the layers above the song change: the current track, the tempi,
// the analysis settings a run or a dialog chooses, the open queue's state and the input meter.
// Only song files write these records; every other subsystem changes them through these calls.

#include <cstdint>

#include "song/song_globals.h"

// The track that edits and analysis act on; -1 for none.
void SetCurrentTrack(int32_t track);
// Makes `track` current only while no track is.
void SetCurrentTrackIfNone(int32_t track);

void SetSongTempo(int32_t beatsPerMinute);
void SetMetronomeTempo(int32_t beatsPerMinute);
// How a new track's grid follows the metronome (0, 1 or 2; song_globals.h).
void SetMetronomeState(uint8_t state);

// Whether a new track takes the instrument of the tracks already there.
void SetSameInstrumentAllTracks(bool same);
// The level under which a track's notes stay hidden.
void SetNoteLevelThreshold(float threshold);
// Whether analysis leaves a processor free for the rest of the machine.
void SetReduceThreads(bool reduce);
// Whether the song is cleared before the next recording or file opens.
void SetClearSongPending(bool pending);
// Whether the score is built from the tracks' merged note lists; returns the previous value.
uint8_t SetMergedNoteLists(uint8_t merged);
void SetPreferences(const TLPreferenceSettings& preferences);

// The open queue: emptied, and whether several files are waiting in it.
void ClearOpenQueue();
void SetMultipleFilesQueued(bool several);

// The centiseconds of the input meter's last loud level.
void SetInputMeterLoudClock(int32_t centiseconds);

// The input mode: the MIDI driver mode (the engine's copy of the shell's flag) and the plug-in
// mode, each non-zero while it drives the input.
void SetMidiDriverMode(uint8_t active);
void SetPluginMode(uint8_t active);
// The save panel's track choice: 0 the current track, 1 the selected tracks, 2 all tracks.
void SetSaveTrackChoice(int32_t choice);
