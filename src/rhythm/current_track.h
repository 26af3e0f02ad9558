// Access to the current track and its note list for the rhythm transcription. The rhythm code
// works on note list 0 of the current track (`g_TLCurrentTrack`); every accessor checks the
// track and note index, so a missing track reads as a track without notes or bars.
#pragma once

#include <cstdint>
#include <vector>

#include "song/track_types.h"

// Track t, with -1 meaning the current track; null when t is not a track in use.
TLTrack* RhythmTrack(int32_t t);
// The index that -1 stands for (the current track), else t.
int32_t RhythmTrackIndex(int32_t t);
inline TLTrack* RhythmCurrentTrack() { return RhythmTrack(-1); }
// Notes of the current track (0 without a current track).
uint32_t RhythmNoteCount();
// Note n of the current track; null when out of range.
TLNote* RhythmNote(uint32_t n);
// Staff count of the current track: 1 or 2 (1 without a track).
uint32_t RhythmStaffCount();
// Sorts indexes of notes of the current track by chord start (or, with `byEnd`, chord end), equal
// times by index. Each time is read once.
void SortRhythmNotesByTime(std::vector<uint32_t>& notes, bool byEnd);
