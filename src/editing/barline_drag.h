// Dragging a barline of the current track in the waveform window (drag kind 4): the barline
// follows the pointer within its limits (`ClampDraggedBarline`), the rhythm is re-transcribed from
// its bar as it moves, and the tracks that follow the rhythm track take the new grid (unless only
// this track is edited: Command held at the press, or a grid laid at the tempo and not shared).
// At the release the grid is laid on at the new tempo to the end of the song.
//
// Global records: `g_WaveviewDragState` (the barline, its time at the press, whether only this
// track is edited), the current track's bar grid and flags, the song tempo. Main thread only.
#pragma once

#include <cstdint>

// The press on barline `barline` (Command: `command`): an undo step, the barline remembered, the
// time selection cleared and hidden, the onset curve cached for the re-detection during the drag.
// The drag itself is started by `StartNoteDrag` with kind 4.
void PrepareBarlineDrag(int32_t barline, bool command);
// The barline moved by `dtSeconds` from where it was at the press; true when it moved.
bool ApplyBarlineDrag(float dtSeconds);
// The release of a barline drag (not cancelled; the drag's end, `WaveviewDragEnd`, follows): the
// grid re-transcribed from the barline and laid on at the track's new tempo, the followers
// updated.
void FinishBarlineDrag();
