// Rhythm recalculation of more than the edited span after an edit: every track of the song
// (`RecalculateRhythmAllTracks`), or the tracks that follow the rhythm track's bar grid
// (`RecalculateRhythmFromBar`, declared in song/track_editing.h, whose callers in the song and
// the audio include it; its code is here, rhythm_after_edits.cpp).
//
// Global records: the track table and the current track (switched in turn and restored), the
// song tempo (`g_TLSongTempo`), the shared score builder. Main thread.
#pragma once

#include <cstdint>

// `RecalculateRhythmAllTracks`: re-transcribes every track: with `redetect` a sequence track
// (flag 0x80) gets a fresh rhythm detection and every other track a new metre template from time
// 0; without it every track but the sequence tracks is re-transcribed over its length. Progress
// ("MGS_TLrecalcrhythm") shows, when allowed, once half a second has passed in the first half of
// the tracks. Takes no lock: callers call it outside the track lock. Always true.
bool RecalculateRhythmAllTracks(bool redetect, bool showProgress);
