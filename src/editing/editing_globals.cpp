// The track editor's process-wide records (editing_globals.h, track_editing.h) with their start
// values.
#include "editing/editing_globals.h"

#include "editing/track_editing.h"

float g_TLNoteLevelThreshold = 100.0f;
uint8_t g_TLAutoRhythmUpdate = 1;
uint8_t g_TLKeySetForAllTracks = 0;
int32_t g_WaveviewDraggedBarline = -1;
