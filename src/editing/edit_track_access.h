// Small look-ups that the note and time edits share: the current track's record, whether a live
// input mode holds the rhythm transcription back, and a time snapped to a frame of the current
// track. Main thread; they read `g_TLTracks`, `g_TLCurrentTrack`, `g_TLMidiDriverMode` and
// `PluginModeFlag` (song_globals.h).
#pragma once

#include "song/song_clear.h"
#include "song/song_globals.h"
#include "song/time_base.h"

// The current track's record; null when there is no current track.
inline TLTrack* EditCurrentTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

// Half the current track's frame period (seconds): spans and tails shorter than this are none;
// 0 when there is no current track.
inline double EditHalfFramePeriod() {
  const TLTrack* track = EditCurrentTrack();
  return track != nullptr ? track->framePeriod / 2 : 0.0;
}

// True while MIDI (the live mode) or a plug-in drives the input: edits then leave the rhythm alone.
inline bool EditLiveInput() { return !TLInApplicationMode(); }

// The time (seconds) of the current track's frame nearest to `timeSeconds`.
inline float EditSnappedTime(double timeSeconds) {
  double snapped = 0.0;
  TLSnapToFrame(timeSeconds, &snapped);
  return static_cast<float>(snapped);
}
