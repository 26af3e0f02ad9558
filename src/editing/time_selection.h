// The waveview's time selection over the selected notes, and the selection's span in time and
// in bars, which track editing keeps. The song
// reaches it through the engine hooks (`setTimeSelectionFromNotes`, `isTimeSelectionShown`) that
// the shell installs.
//
// Track editing is not built yet: src/editing/editing_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

struct NoteSelection;

// 1 hides the waveview's time selection; 0 widens it over the selected notes and shows it.
void SetTimeSelectionFromNotes(int32_t flag);
// True while the waveview shows a time selection.
bool IsTimeSelectionShown();

// The current selection's time span in seconds into `start` and `end` (both -1 when there is
// none); the result says what kind of selection it is (0 none).
int32_t GetSelectionTimeSpan(double* start, double* end);
// The bar position where the current selection ends (-1: none).
float GetSelectionEndBarPosition();

// What playback asks of the editor when it chooses its range (through the engine hooks).
// `GetNoteSelectionTimeSpan`: the earliest start and latest end (with the release when asked) of
// the selection's notes (null: the current selection); -1 when it has none.
int32_t GetNoteSelectionTimeSpan(float* earliest, float* latest, bool withRelease,
                                 const NoteSelection* selection);
// `GetInsertionTime`: the time selection's start when shown, else the first selected note's start,
// else 0 (seconds).
float GetInsertionTime(bool flag);
// `GetSelectionEndTime`: the shown time selection's end, else the last selected note's end; -1.
float GetSelectionEndTime();
// `GetSelectedNoteIndexRange`: the lowest and highest selected note index (-1 none).
void GetSelectedNoteIndexRange(int32_t* lowest, int32_t* highest);
// The wave window's range-selection flag and its marked preview bar position (-1 none).
bool IsRangeSelectionShown();
float GetMarkedPreviewBarPosition();
// `TrackWaveviewPointer`: re-evaluates the pointer's hit state and status texts in the wave view.
void TrackWaveviewPointer(intptr_t window, int32_t x, int32_t y, int32_t flag);
