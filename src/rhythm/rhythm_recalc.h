// The rhythm recalculation entry points: every change to the current track's notes or bar grid
// ends in one of them. Each cuts the bar grid where the change needs it, lays it again (rhythm
// detection, equal bars at the song tempo, or the last bar's length repeated), runs the analysis
// pass, refills the bars into the score builder and stores the finished bars back into the notes.
// They differ in where the grid is cut and in the flag bits that steer them (below).
//
// All work on the current track, on the main thread, under the caller's track lock. They return
// the continuation value: -1 when the transcription of the track is complete (the bar-grid
// status's covered latch), else the bar from which an incremental step would go on.
#pragma once

#include <cstdint>

#include "rhythm/note_grid_length.h"  // IWYU pragma: export

// Flag bits of the entry points.
inline constexpr uint32_t kRecalcNotesChanged = 0x1;    // notes added or changed
inline constexpr uint32_t kRecalcNotesDeleted = 0x2;    // notes deleted
inline constexpr uint32_t kRecalcNoteMoved = 0x4;       // a note moved or resized: extend, do not detect
inline constexpr uint32_t kRecalcTimesAdjusted = 0x8;   // note times adjusted
inline constexpr uint32_t kRecalcNoteSplit = 0x40;      // a note was split
inline constexpr uint32_t kRecalcNotesJoined = 0x80;    // notes were joined
inline constexpr uint32_t kRecalcBarsInserted = 0x100;  // bars were inserted
inline constexpr uint32_t kRecalcNoAnalysis = 0x200;    // no analysis pass; the grid keeps the note order
inline constexpr uint32_t kRecalcAtTempo = 0x400;       // lay the grid at the song tempo / span of two bars
inline constexpr uint32_t kRecalcNoWholeTrack = 0x100000;  // never fall back to a whole-track transcription
inline constexpr uint32_t kRecalcToEnd = 0x200000;  // store results up to the last note; quick detection
inline constexpr uint32_t kRecalcFromNewBars = 0x400000;        // refill from the first newly laid bar
inline constexpr uint32_t kRecalcFromFirstNote = 0x800000;      // restart from the first shown note
inline constexpr uint32_t kRecalcNewMetreTemplate = 0x1000000;  // set the metre template first
// The flags that make `RecalcRhythmForSpan` do anything.
inline constexpr uint32_t kRecalcEditMask = 0x1001CF;

// Re-transcribes the whole track (time `t` is not used); detects on from the last bar line when
// the grid no longer covers the notes. -1 without notes or for a sequence track.
int32_t RecalcRhythmFromTime(uint32_t flags, float t);
// Cuts the grid three bars before the bar of `t` (with kRecalcNoAnalysis at that bar) and lays it
// again from there (from bar line 0 when that is bar 0).
int32_t RecalcRhythmFromBar(uint32_t flags, float t);
// `RecalcRhythmFromBar` at the end of note n; 1 (nothing done) when n is not a note.
int32_t RecalcRhythmFromNote(uint32_t note, uint32_t flags);
// Re-transcribes after an edit of the span [s, e] (seconds); -1, or the result of the entry point
// it hands over to. Does nothing without a bit of kRecalcEditMask.
int32_t RecalcRhythmForSpan(uint32_t flags, float startSeconds, float endSeconds);
// `RecalcRhythmForSpan` over note n; 0 (nothing done) when n is not a note.
int32_t RecalcRhythmForNote(uint32_t note, uint32_t flags);
// Cuts the grid after bar b (a negative b drops it all) and lays it again; with `useCache` the
// detection may use the cached onset curve.
int32_t RecalcRhythmFromBarIndex(int32_t bar, uint32_t flags, uint8_t useCache);

// Rhythm detection of the current track as the Notes menu runs it: the score start time becomes
// 0 and, when the track has notes, the bar grid is detected from them.
void TLDetectRhythm(int32_t showProgress);
