// The rhythm of a whole track transcribed again after a change that the rhythm depends on (the
// order of its notes, its instrument). The transcription belongs to the layer above the track
// store, which it reaches through its passes in the table of upward calls (platform/hooks.h).
//
// Global records: `g_TLCurrentTrack` (song_globals.h) is set to the track for the time of the
// transcription and put back. Main task, under the track lock.
#pragma once

#include <cstdint>

// Re-transcribes the rhythm of the whole track (-1: current; nothing for a track not in the
// table) with it made current for the time: the score builder reset before and after.
void TLRetranscribeWholeTrack(int32_t track);
