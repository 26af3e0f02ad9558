// Rhythm recalculation of more than the edited span after an edit: every track of the song
// (`RecalculateRhythmAllTracks`), or the tracks that follow the rhythm track's bar grid
// (`RecalculateRhythmFromBar`, which the MIDI import reaches through
// `g_Hooks.recalculateRhythmFromBar`, platform/hooks.h).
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

// `RecalculateRhythmFromBar`: carries `track`'s bar grid from `bar` on (-1: the whole grid and the
// score start time) over to every other track with notes that follows the rhythm track (flag
// 0x08) and re-transcribes them; the song tempo becomes `track`'s. Takes the track lock
// (editing/rhythm_after_edits.cpp).
void RecalculateRhythmFromBar(int32_t track, int32_t bar);
