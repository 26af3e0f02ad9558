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

// Keeps the current track of its start and makes it current again when it ends: for the work
// that makes other tracks current one after another (with SetCurrentTrack) and then returns.
class CurrentTrackScope {
 public:
  // Only remembers the current track.
  CurrentTrackScope();
  // Remembers the current track and makes `track` current.
  explicit CurrentTrackScope(int32_t track);
  ~CurrentTrackScope();
  CurrentTrackScope(const CurrentTrackScope&) = delete;
  CurrentTrackScope& operator=(const CurrentTrackScope&) = delete;

  // The track that was current at the start and is made current again at the end.
  int32_t Saved() const { return saved_; }

 private:
  int32_t saved_;
};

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

// Whether the user set the key for all tracks (`SetKeySignatureAllTracks`).
void SetKeySetForAllTracks(bool set);
// How many instruments were assigned by hand (the separation asks while there are few).
void SetInstrumentAssignments(int32_t count);
// The instrument a new track takes: `name` copied in (kTLNameUnits units, the last made 0).
void SetDefaultInstrument(const TCHAR* name);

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
