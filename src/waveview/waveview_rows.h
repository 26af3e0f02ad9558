// What the waveform window keeps about its rows, bars and barline selection, which its drawing
// reads and the track editor sets: the rows of the score preview, the bar under a time, the
// view-time to bar-position mapping, the current bar length and the barlines selected or dragged.
//
// Stand-ins (waveview_rows.cpp) define these until their real code is written, but for the two
// that the track editor defines.
#pragma once

#include <cstdint>

// Row units of the score preview: per track 1 for a pitch-contour track, else its staff count;
// 0 without tracks.
int32_t CountTrackRowUnits();
// y offset of a track's row in the score-preview pane (0 for track 0).
int32_t GetTrackRowTop(int32_t track);
// Height of a track's row: 120 x its row units + 60.
int32_t GetTrackRowHeight(int32_t track);
// The first track not in pitch-bend display, or -1.
int32_t FindFirstNoteModeTrack();
// Index of the bar of the current track that holds the time (seconds).
int32_t FindBarAtTime(int32_t track, double timeSeconds);
// The fractional bar position of a view time on the current track's bars.
float ViewTimeToBarPosition(double timeSeconds);
// The view time of a bar position of the rhythm track, and whether a barline is selected (with
// its place in the selection): the track editor's edit frame (editing/edit_frame.cpp).
double BarPositionToViewTime(float barPosition);
// The length in seconds of a bar of the current track at the song tempo (the track editor's shared
// routine, editing/shared_edits.cpp): the song tempo is refreshed first with `refreshTempo`, and
// stored into `tempo` (may be null). A missing time signature counts as 4/4, a tempo of 0 as 120.
float GetBarDuration(bool refreshTempo, int32_t* tempo);
bool FindSelectedBarline(int32_t barline, int32_t* position);
