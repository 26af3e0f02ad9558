// Hover tracking over the score window's current page: the item and the staff row under the
// pointer, the pointer shape, and the pointer entering and leaving the window.
//
// Global record: `g_ScoreHover` (score_globals.h, reset by ResetScoreGlobals); the hovered staff
// row is `g_HoveredStaff` (GetHoveredStaffRow). Main task only.
#pragma once

#include <cstdint>

#include "score/view/score_view.h"

// The hover state: the item under the pointer (-1 none) with its highlight box (document units,
// -1 when none), the pointer inside the score window, and the re-entry flag.
struct ScoreHoverState {
  int32_t item = -1;
  int32_t boxLeft = -1, boxRight = -1, boxTop = -1, boxBottom = -1;
  bool pointerInside = false;
  bool running = false;
};

// The item whose box holds the document point (x, y; y downwards, as the page drawing stores the
// item boxes), skipping the base staff's (slot 0): of several, the one whose box centre is
// nearest by the sum of the horizontal and vertical distances; the earlier wins a tie. -1 for
// none.
int32_t FindHoveredItem(const ScorePageBoxes& boxes, double x, double y);
// The staff row under the document height y: the row whose middle is nearest, among those within
// 12 units (every row when an image strip `stripHeight` is reserved); a remembered row within
// half the strip stays the best so far and only rows within 8 units compete with it; the earlier
// row wins a tie. -1 for none.
int FindHoveredStaffRow(const ScoreStaffRows& rows, double y, int remembered, int stripHeight);

// `UpdateScoreHover` (forced, page changed): unless forced, nothing while a drag runs; nothing
// while it runs already. With the pointer over the score window, the hovered staff row and item
// are found again; a change redraws the window. Then the pointer shape is set.
void UpdateScoreHover(int forced, int pageChanged);
// The pointer shape for the score window: the arrow with nothing under the pointer (or editing
// locked), the cross over a staff row, the hand over an item.
void UpdateScoreCursor();
// The pointer entered the score window (unless a drag runs): it is inside, the shape and the
// hover follow. It left: it is outside.
void ScorePointerEntered();
void ScorePointerLeft();
// The hovered item (-1 none).
int32_t HoveredScoreItem();
