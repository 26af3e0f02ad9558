// TEMPORARY stand-in for the save panel's track choice of the application shell, which the track
// MIDI export reads and which is not built yet. Delete both files when the shell defines it.
#pragma once

#include <cstdint>

// The save panel's track choice: 0 the current track, 1 the selected tracks, 2 all tracks.
extern int32_t g_TLSaveTrackChoice;
