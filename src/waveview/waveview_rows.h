// What the waveform window keeps about its rows, bars and barline selection, which its drawing
// reads and the track editor sets: the rows of the score preview, the bar under a time, the
// view-time to bar-position mapping, the current bar length and the barlines selected or dragged.
//
// The rows and bars are laid out with the view's layout values (waveview_state.cpp); the bar length and the
// barline selection are the track editor's. Main thread only.
#pragma once

#include <cstdint>

// The `WaveviewDragKind` of a track-row drag in the score preview.
inline constexpr int32_t kTrackRowDragKind = 9;

// Row units of the score preview: per track 1 for a pitch-contour track, else its staff count;
// 0 without tracks.
int32_t CountTrackRowUnits();
// y offset of a track's row in the score-preview pane (0 for track 0). While a track-row drag runs
// (`g_WaveviewDragInProgress` 9 with a source row set) the rows lie as if the dragged row were
// already taken out and put back before the target row: the dragged row in its new place, the rows
// between its old and new place moved by its height.
int32_t GetTrackRowTop(int32_t track);
// The track-row drag's rows for the layout: `source` the dragged track (-1 ends the overlay),
// `target` the row it would be dropped before, clamped to 0 .. track count.
void SetTrackRowDragRows(int32_t source, int32_t target);
// Height of a track's row: one row unit for a pitch-contour (sequence) track, else its staff count
// x the row unit + twice the row margin (`WaveviewLayout`); 0 for a track outside the table.
int32_t GetTrackRowHeight(int32_t track);
// The track whose row holds content y of the score preview (rows from y = 0 down, in track order):
// the track count for a y below the last row or a negative y (callers clamp); 0 without tracks.
int32_t TrackRowAtY(int32_t y);
// The first track not in pitch-bend display, or -1.
int32_t FindFirstNoteModeTrack();
// The bar that holds a time (seconds) on the current track's axis: the first barline of the
// current track's grid or, with `useLongest`, of the longest track's (mapped to the current
// track) that lies later than the time + 0.001 s + the current track's frame period; `barline`
// receives that barline's time and `previous` the one before (the score start time for bar 0).
// Without such a barline the barline count, and both outputs -1 (as they start); outputs may be
// null. 0 without a current track.
int32_t FindBarAtTime(float* previous, float* barline, bool useLongest, double timeSeconds);
// The bar of the current track that holds the time (the track argument is not read).
int32_t FindBarAtTime(int32_t track, double timeSeconds);
// The fractional bar position of a view time: bar index + the fraction of that bar elapsed, on
// the longest track's bars mapped to the current track (bar 0 from the score start time to
// barline 0); -1 before the score start, the barline count - 0.001 at or after the last barline, 0
// without barlines; in pitch-bend mode the time itself.
float ViewTimeToBarPosition(double timeSeconds);
// The view time of a bar position of the rhythm track (waveview_rows.cpp): in pitch-bend mode
// the position itself; 0 without a rhythm track with barlines.
double BarPositionToViewTime(float barPosition);
// The length in seconds of a bar of the current track at the song tempo (waveview_rows.cpp): the
// song tempo is refreshed first with `refreshTempo`, and
// stored into `tempo` (may be null). A missing time signature counts as 4/4, a tempo of 0 as 120.
float GetBarDuration(bool refreshTempo, int32_t* tempo);
// Whether a barline is in the barline selection (`g_BarlineSelection`), with its place there.
bool FindSelectedBarline(int32_t barline, int32_t* position);
// The track editor's changes to the barline selection: empties it; selects `barline` alone; sets
// it to the first `count` of `barlines` (at most `kBarlineSelectionCapacity`).
void ClearBarlineSelection();
void SelectOnlyBarline(int32_t barline);
void SetBarlineSelection(const int32_t* barlines, uint32_t count);
