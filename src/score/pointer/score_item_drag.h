// Dragging the caret item in the score window: the selected heads of a chord move up and down the
// staff, texts and symbols move (their stored offsets change), hairpins, repeat endings and slurs
// change length from the grabbed end, page texts move on the page, and a text attached to a note
// (or a hairpin) dragged past a neighbouring staff line's centre moves to that line's first
// chord. The mouse-down handler starts the drag (score_mouse_editing.h) after one undo snapshot;
// `ItemDragTick` then runs on every tick of the window layer's 0.2 s timer and writes the edited
// copy back whenever it changed, so one undo reverts the whole drag; `EndScoreDrag` ends it at
// the release.
//
// Global record: `g_ScoreItemDrag` (score_item_drag.cpp, declared in score_globals.h; reset by
// ResetScoreItemDragForTests through ResetScoreGlobals). The drag runs while
// `g_ScoreDragInProgress` (score_globals.h) is set. Main thread only.
#pragma once

#include <cstdint>

#include "platform/tasks/null_events.h"

// The drag state, set at the drag start. Pointer positions are window units (y upwards, as the
// pointer block gives them); extents and limits document units.
struct ScoreItemDragState {
  bool horizontalEngaged = false, verticalEngaged = false;
  // Which ends of a span move (both for whole items).
  bool moveStart = true, moveEnd = true;
  int32_t lastAppliedX = 0, lastAppliedY = 0;
  int32_t lastTickX = 0, lastTickY = 0;
  int32_t boxWidth = 0, boxHeight = 0;
  int32_t grabOffsetX = 0, grabOffsetY = 0;
  int32_t startExtent[4] = {0, 0, 0, 0};
  int32_t startOffsetX = 0, startOffsetY = 0;
  // `ComputeNoteDragLimits`: the caret box's left edge stays within minX..maxX; the largest y is
  // yFactor << 14.
  int32_t minX = 0, maxX = 16384, yFactor = 1;
  // Chords: the staff position (string on TAB staves) of the grabbed head and under the pointer.
  int32_t startPosition = 0, targetPosition = 0;
  // The middle height of the chord's staff row when the drag began (document units, y up).
  int32_t startRowMiddleY = 0;
};

// The least pointer movement (window units) that engages a direction of a drag.
inline constexpr int32_t kDragEngageUnits = 17;

// Starts the drag of the caret item with the pointer at (x, y) (window units, y upwards): undo
// snapshot, drag state, tick handler registered, `g_ScoreDragInProgress` set.
void StartItemDrag(int32_t x, int32_t y);
// Sets the drag limits of the caret item.
void ComputeNoteDragLimits();
// The tick handler (null-event kind 0).
bool ItemDragTick(NullEventBlock* event, int64_t sequence);
// One tick with the pointer at (x, y) (window units, y upwards); what `ItemDragTick` runs.
void ItemDragStep(int32_t x, int32_t y);

void ResetScoreItemDragForTests();
