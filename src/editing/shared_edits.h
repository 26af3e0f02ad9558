// Editing routines that several edit paths share, on the current track and the current
// selection: time spans of a selection and of touching notes, the time selection over the
// selected notes (`SetTimeSelectionFromNotes`, declared in editing/time_selection.h), the limits
// of a moved barline and of the score start time, counting notes in a bar, the level-threshold
// slider, the range of selected barlines, a time range as whole frames and the rhythm
// recalculation from the bar at a time. The length of a bar (`GetBarDuration`) is the waveform
// view's (waveview/waveview_rows.h), whose drawing reads it.
//
// Global records read and written: the current track (`g_TLTracks`, `g_TLCurrentTrack`), the
// current selection, `g_TLNoteLevelThreshold` and the song tempo (song_globals.h), the waveview's
// selection state (editing_globals.h). Main thread only, under the track lock.
#pragma once

#include <cstdint>

#include "song/note_selections.h"

// The earliest start and latest end (seconds) of the selection's notes (null: the current
// selection), each end extended by the synthesis release with `withRelease`, limited to the
// selection's span when it is set; -1, -1 when the selection is empty.
void GetNoteSelectionTimeSpan(float* start, float* end, bool withRelease, const NoteSelection* selection);
// Widens start..end (seconds) to the rhythm spans of the shown notes that touch it.
void WidenSpanToTouchingNotes(float* start, float* end);
// The new time (seconds) of barline `barline` of the current track, kept clear of notes it
// would cut, 0.3 s after the bar before it and inside the track.
float ClampDraggedBarline(int32_t barline);
// Keeps the score start time before barline 0 and the first shown note (and inside the track with
// `checkDuration`); true when it changed.
bool ClampScoreStart(bool checkDuration);
// After notes were added at the front: when the score start time had to move (`ClampScoreStart`
// with the duration checked), the current track is re-transcribed from its start (at the song
// tempo on a grid laid at tempo that it does not share) and, on a shared grid, the tracks that
// follow it too; true then. False, with nothing re-transcribed, when it stayed.
bool RetranscribeAfterScoreStartMoved();
// The shown notes of bar `bar` of the current track.
int32_t CountNotesInBar(int32_t bar);
// Thirty-second notes in a bar of the current track's time signature (the argument is not used).
int32_t BarThirtySecondCount(float barDuration);
// Sets the level threshold from a slider percentage; true when it changed.
bool SetLevelThresholdPercent(int32_t percent);
// True for slider positions 0 to 3 (2, 4, 8, 16), false for every other (32).
bool CheckSliderIndex(int32_t position);
// The lowest and highest bar index in `BarlineSelection`; 0, 0 when it is empty.
void GetSelectedBarlineRange(int32_t* lowest, int32_t* highest);
// Recalculates the rhythm of `track` from the first barline at or after t (seconds).
void RecalculateRhythmAtTime(int32_t track, float timeSeconds);
// Converts start..start+length (seconds, in and out) to whole frames of the current track,
// clipped to it; false for a negative frame count.
bool ClampTimeRangeToTrack(float* start, float* length, int32_t* firstFrame, int32_t* frameCount);
