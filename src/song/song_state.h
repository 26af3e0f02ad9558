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
