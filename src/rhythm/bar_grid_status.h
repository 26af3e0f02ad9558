// The bar grid status of the song and the conversions between times and bars of the current
// track's bar grid. Bar line k closes bar k; bar 0 starts at the track's grid origin (its score
// start time). A time on a bar line (within 0.0001 s) belongs to the bar that the line closes.
#pragma once

#include <cstdint>

#include "rhythm/tolerant_float.h"

// One per song (rhythm_globals.h). Only the covered latch changes after creation; with the
// other fields at their initial values the time-limit rule never applies.
struct CBarGridStatus {
  float startTime = 0.0f;    // seconds on the centisecond clock when a timed grid search began
  float timeLimit = 0.0f;    // seconds a grid search may run
  int32_t stopFlag = 0;      // nonzero: the time limit does not apply
  int32_t covered = 0;       // latched to 1 the first time the grid covers the track
  int32_t minimumBars = -1;  // bars the grid must reach before the time limit applies
};

CBarGridStatus* GetBarGridStatus();
void FreeBarGridStatus();

// Stores the frame-snapped time as bar line i of the current track and makes the grid end
// there (bar count i + 1). Returns 1; 0 (nothing changed) without a current track or when i is
// not below the bar-line capacity.
int32_t SetBarLineTime(uint32_t bar, float seconds);
// The bar of the current track that holds time t; the last bar past the last line; 0 without
// bar lines.
uint32_t TimeToBar(float seconds);
// The bar of note n's start; 0 without notes.
uint32_t NoteBarIndex(uint32_t note);
// The grid origin for bar 0, else bar line b-1 (0.0 past the grid or without a track).
float BarStartTime(uint32_t bar);
// Bar line b; 0.0 without bar lines, or for b past the bar-line capacity.
float BarEndTime(uint32_t bar);
// 1 when the grid reaches past the ends of the track's last 32 notes (latching `covered`).
int32_t BarGridCoversTrack(CBarGridStatus* status);
// Whether a note from `start` to `end` stays within the music's last bar, which the bar line at
// `line` closes after `barLength` seconds: it starts before the line and its release ends at most
// an eighth of that bar after it. Such a note needs no bar after the line.
bool NoteEndsInLastBar(float start, float end, float line, float barLength);
// -1 when the covered latch is set, else the current track's bar count - 1.
int32_t GetContinuationBar(const CBarGridStatus* status);
// Whether the span starts at the start of the current track's last note or ends at its end;
// false without notes.
bool SpanTouchesLastNote(const CTolerantFloat& spanStart, const CTolerantFloat& spanEnd);
// Sets the bar index to 0.
void ResetFirstBarToRefill(uint32_t& bar);
