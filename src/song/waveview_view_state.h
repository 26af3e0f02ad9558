#pragma once
// The waveform view's modes, zoom and scrolls, kept with the song: the view, the editing
// commands, undo and the window change them only through these calls.

#include <cstdint>

#include "song/song_globals.h"

// Stores the zoom only; the view zooms about an anchor with `SetWaveviewZoom(centre, zoom)`.
void StoreWaveviewZoom(float zoom);
void SetWaveviewTimeScroll(float pixel);
void SetWaveviewFreqScroll(int32_t pixel);
// The note under the pointer; -1 for none.
void SetWaveviewPointerNote(int32_t note);
void SetWaveviewPlaybackMode(int32_t mode);
void SetWaveviewScaleMode(int32_t mode);
void SetWaveviewNoteMode(int32_t mode);
// Whether a selection is a time span over the marked tracks instead of a set of notes.
void SetTimeRangeMode(bool timeRange);
// Whether the selection's span is shown (1) or not (0).
void SetTimeSelectionShown(uint8_t shown);
// The second remembered note; -1 for none.
void SetWaveviewSecondNote(int32_t note);
// The pointer's drag: 0 idle, else the kind of drag under way.
void SetWaveviewDragInProgress(int32_t drag);
// The largest performance scroll, pixels.
void SetWaveviewFreqScrollRange(int32_t pixels);
