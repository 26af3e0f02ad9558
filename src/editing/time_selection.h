// The waveview's time selection over the selected notes, and the selection's span in time and
// in bars, which track editing keeps. The song
// reaches it through the engine hooks (`setTimeSelectionFromNotes`, `isTimeSelectionShown`) that
// the shell installs.
//
// Track editing is not built yet: src/editing/editing_stand_ins.cpp defines these until it is.
#pragma once

#include <cstdint>

// 1 hides the waveview's time selection; 0 widens it over the selected notes and shows it.
void SetTimeSelectionFromNotes(int32_t flag);
// True while the waveview shows a time selection.
bool IsTimeSelectionShown();

// The current selection's time span in seconds into `start` and `end` (both -1 when there is
// none); the result says what kind of selection it is (0 none).
int32_t GetSelectionTimeSpan(double* start, double* end);
// The bar position where the current selection ends (-1: none).
float GetSelectionEndBarPosition();
