/*
 * Stores the song-wide values straight into their globals for callers outside the song, with no
 * lock, range check or notice to a view, so the caller must pass a value that the readers accept.
 * A flag passed as bool to a byte global becomes 0 or 1, while the uint8_t arguments are kept as
 * given. Only the current-track scope keeps state of its own: the track it found at its start.
 */
#include "song/song_state.h"

#include <cstring>

#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/open_queue_record.h"
#include "song/song_globals.h"

void SetCurrentTrack(int32_t track) { g_TLCurrentTrack = track; }

void SetCurrentTrackIfNone(int32_t track) {
  if (g_TLCurrentTrack < 0) g_TLCurrentTrack = track;
}

CurrentTrackScope::CurrentTrackScope() : saved_(g_TLCurrentTrack) {}

CurrentTrackScope::CurrentTrackScope(int32_t track) : saved_(g_TLCurrentTrack) { g_TLCurrentTrack = track; }

// Restores the saved index without checking it against the track count. Nested scopes must end in
// reverse order, or an outer track is overwritten by an inner one.
CurrentTrackScope::~CurrentTrackScope() { g_TLCurrentTrack = saved_; }

void SetSongTempo(int32_t beatsPerMinute) { g_TLSongTempo = beatsPerMinute; }

void SetMetronomeTempo(int32_t beatsPerMinute) { g_TLMetronomeTempo = beatsPerMinute; }

void SetMetronomeState(uint8_t state) { g_TLMetronomeState = state; }

void SetSameInstrumentAllTracks(bool same) { g_TLSameInstrumentAllTracks = same ? 1 : 0; }

void SetNoteLevelThreshold(float threshold) { g_TLNoteLevelThreshold = threshold; }

void SetReduceThreads(bool reduce) { g_TLReduceThreads = reduce; }

void SetClearSongPending(bool pending) { g_TLClearSongPending = pending ? 1 : 0; }

uint8_t SetMergedNoteLists(uint8_t merged) {
  const uint8_t before = g_TLMergedNoteLists;
  g_TLMergedNoteLists = merged;
  return before;
}

void SetPreferences(const TLPreferenceSettings& preferences) { g_TLPreferences = preferences; }

void SetKeySetForAllTracks(bool set) { g_TLKeySetForAllTracks = set ? 1 : 0; }

void SetInstrumentAssignments(int32_t count) { g_TLInstrumentAssignments = count; }

void SetDefaultInstrument(const TCHAR* name) {
  // Copies the whole array's size whatever the text's length, so `name` must have that much
  // readable memory behind it.
  std::memcpy(g_TLDefaultInstrument, name, sizeof(g_TLDefaultInstrument));
  g_TLDefaultInstrument[kTLNameUnits - 1] = 0;
}

void ClearOpenQueue() { OpenQueue.count = 0; }

void SetMultipleFilesQueued(bool several) { MultipleFilesQueuedFlag = several ? 1 : 0; }

void SetInputMeterLoudClock(int32_t centiseconds) { g_TLInputMeter.loudClock = centiseconds; }

void SetMidiDriverMode(uint8_t active) { g_TLMidiDriverMode = active; }

void SetPluginMode(uint8_t active) { PluginModeFlag = active; }

void SetSaveTrackChoice(int32_t choice) { g_TLSaveTrackChoice = choice; }
