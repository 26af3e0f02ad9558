// The waveview's time selection over the selected notes, and the selection's span in time and
// in bars, which track editing keeps. The song
// reaches it through the engine hooks (`setTimeSelectionFromNotes`, `isTimeSelectionShown`) that
// the shell installs.
//
// The first two are the editor's shared routines (shared_edits.cpp), the last two its edit frame
// (edit_frame.cpp). Main thread only.
#pragma once

#include <cstdint>

struct NoteSelection;

// Shows the current selection's span as the time selection: with `reset` (nonzero) set to exactly
// the selected notes' span (left unset with none selected); without, an existing span widened
// over them.
void SetTimeSelectionFromNotes(int32_t reset);
// True while the waveview shows a time selection.
bool IsTimeSelectionShown();

// The selection's time span in seconds into `start` and `end` (both -1 when there is none;
// `selection` null: the current one): 0 none, 1 a time span, 2 notes or barlines (with barlines
// only, the start stays -1).
int32_t GetSelectionTimeSpan(double* start, double* end, const NoteSelection* selection = nullptr);
// The bar position where the current selection ends (-1: none).
float GetSelectionEndBarPosition();
// The shown time selection's span in seconds into `start` and `end`: false (both left as they
// are) when no time selection is shown.
bool GetShownTimeSelectionSpan(float* start, float* end);

// What playback asks of the wave window: its range-selection flag (the time-range mode over the
// marked tracks) and its marked preview bar position (where the time selection begins, in bars;
// -1 none), and `TrackWaveviewPointer` (the shell's), which re-evaluates the pointer's hit state
// and status texts.
bool IsRangeSelectionShown();
float GetMarkedPreviewBarPosition();
void TrackWaveviewPointer(intptr_t window, int32_t x, int32_t y, int32_t flag);
