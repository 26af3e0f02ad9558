// The edit drags of the waveform window: the drag state and the callback pair that the drag
// machinery (platform/input/input_events.h) runs while the button is held and at its release. The
// slider drags of the window's button group (the level filter, kind 10, and the second slider,
// kind 11) run wholly here; the note drags (kinds 1 to 3, and 6, drawing a note's pitch curve)
// keep their state here and their arithmetic in waveview_note_drags.h, while the shell reads the
// pointer for them.
//
// Global records: `g_WaveviewDragState` (waveview_drags.cpp, declared in editing_globals.h); the
// running kind is `g_WaveviewDragInProgress` (song_globals.h). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "song/track_types.h"
#include "waveview/waveview_rows.h"

// `WaveviewDragKind` values.
inline constexpr int32_t kDragNoteMove = 1;
inline constexpr int32_t kDragNoteStartEdge = 2;
inline constexpr int32_t kDragNoteEndEdge = 3;
inline constexpr int32_t kDragBarline = 4;
inline constexpr int32_t kDragPitchDraw = 6;
inline constexpr int32_t kDragTrackRow = kTrackRowDragKind;
inline constexpr int32_t kDragLevelSlider = 10;
inline constexpr int32_t kDragSecondSlider = 11;

// `WaveviewDragState`: what the running drag remembers from its start.
struct WaveviewDragState {
  int32_t hoveredSlider = -1;     // the slider under the pointer at the start
  int32_t sliderStartValue = -1;  // its position at the start (the level slider: percent)
  bool cancelled = false;         // Escape ended the drag

  // ---- Note drags (kinds 1 to 3)
  int32_t startX = 0, startY = 0;    // pointer at the button-down, work-area pixels
  int32_t lastTick = -1;             // centisecond clock of the last processed update
  int32_t lastDx = -1, lastDy = -1;  // pointer offset of the last processed update
  uint8_t timeLock = 0;              // the move is locked to time
  uint8_t pitchLock = 0;             // the move is locked to pitch
  float startFrequency = -1.0f;      // Hz under the start y
  float acceptedFrequency = -1.0f;   // pointer frequency of the last accepted move
  float acceptedShift = 0.0f;        // seconds: time shift of the last accepted move
  float spanAtStart[2] = {-1, -1};   // the selection's time range when the drag began
  int32_t hitNote = -1;              // the note the drag began on (an index of the current track)
  uint8_t joinedEdge = 0;            // kinds 2 and 3: the edge is shared with `neighbourNote`
  int32_t neighbourNote = -1;
  uint8_t newNote = 0;          // the button-down created the dragged note
  int32_t pendingBar = -1;      // continuation of the last re-transcription (-1 none)
  int32_t lastDrawnFrame = -1;  // kind 6: the analysis frame the previous update set
  int32_t barlineIndex = -1;    // kind 4: the barline dragged
  float barlineStartTime = 0;   // kind 4: its time at the press
  uint8_t thisTrackOnly = 0;    // kind 4: only the current track's grid is edited
  // One entry per selected note at the drag's start: its record then, after the last accepted
  // update, and a deep copy of its analysis (frames as they were, the first and end frame made
  // track frames; null without one). A note is found again by its analysis (the note list is
  // re-sorted during the drag).
  std::vector<TLNote> savedNotes;
  std::vector<TLNote> acceptedNotes;
  std::vector<TLNoteAnalysis*> savedAnalyses;
  std::vector<int32_t> savedIndices;  // the note's index at the start (notes without analysis)
};

// Starts a drag of slider 0 (the level filter, kind 10) or 1 (kind 11): remembers the hovered
// slider and its position (the filter's percentage, or the second slider's step), installs
// `WaveviewDragUpdate` and `WaveviewDragEnd` and redraws. Other values do nothing.
void BeginLevelSliderDrag(int32_t slider);
// Starts a track-row drag (kind 9) of the score preview's row `row` pressed in its track-selector
// column: the row is marked and becomes the drag's source and first target (`SetTrackRowDragRows`);
// the moves go through the view (`TrackRowDragTo`), which lays the rows out with the dragged one in
// its new place. False (nothing started) for a row outside the track table or while a drag runs.
bool BeginTrackRowDrag(int32_t row);
// Every move with the button held of a slider drag: kind 10 takes the step under the pointer
// (`g_SliderHover`) as the filter percentage and redraws when the threshold changed; kind 11
// redraws when the step is a valid index of the second slider. (The note drags' moves go
// through the shell, which reads the pointer, to `ApplyNoteDrag`.)
void WaveviewDragUpdate();
// The running drag's pointer offsets at its last processed update (`lastDx`, `lastDy`).
void SetDragLastOffsets(int32_t dx, int32_t dy);
// The running drag's updates work at most once a tick of the centisecond clock (`lastTick`):
// `tick` noted as processed, false when it was already; and the last tick forgotten, so that the
// next update works whatever the clock says (the release's last pass).
bool TakeDragTick(int32_t tick);
void ForgetDragTick();
// The release of every kind: a track-row drag moves the dragged track before its target row
// (`TLMoveTrack`; nothing moves when the target is the row itself or the one after it) and marks
// the project modified, storing no undo step; a note drag re-joins the pitch curves of its notes (unless
// cancelled); when the level slider ended elsewhere than it started, the change becomes one
// undo step, notes that the filter now hides leave the selection and the rhythm of every track
// is recalculated (re-detected unless the current track's bar grid was edited by hand); kind 11
// stores an undo step and recalculates the same way. Then a redraw and idle.
void WaveviewDragEnd();
// Frees the note drag's saved analyses and empties its saved records.
void FreeNoteDragCopies();
