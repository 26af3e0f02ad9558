// The object boxes of the current page, recorded while drawing for the editor's hit tests.
#include <algorithm>
#include <cstdint>

#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

// At least 2 units wide and high; the row's extents widened to take the box in.
void FinishBox(ObjectBox* box, int row) {
  // A reversed box is caught here too: left 10 and right 4 become 10 and 12.
  if (box->right - box->left <= 1) box->right = static_cast<std::int16_t>(box->left + 2);
  if (box->bottom - box->top <= 1) box->bottom = static_cast<std::int16_t>(box->top + 2);
  box->staffRow = row;
  // The box keeps its row number even when that row has no extents to widen.
  if (row < 0 || row >= kMaxStaffRows) return;
  if (box->top > 0 && g_ScorePageBoxes.rowTop[row] >= box->top) {
    g_ScorePageBoxes.rowTop[row] = box->top - 1;
  }
  // The extent stays one unit beyond the lowest box, so a box that just touches it pushes it on:
  // with an extent of 60, a bottom of 60 gives 61.
  if (box->bottom >= g_ScorePageBoxes.rowBottom[row]) {
    g_ScorePageBoxes.rowBottom[row] = box->bottom + 1;
  }
}

bool ValidEntry(int entry) { return entry >= 0 && entry < g_ScorePageBoxes.count; }

}  // namespace

// Entries are numbered in the order they are added, and that index is what SetObjectBox,
// ShiftObjectBox and HitTestObjectBoxes work with.
void AddObjectBox(int left, int right, int top, int bottom, int row, int slot, int offset) {
  if (g_ScorePageBoxes.count >= kMaxObjectBoxes) return;  // the table is full: not stored
  ObjectBox& box = g_ScorePageBoxes.boxes[g_ScorePageBoxes.count++];
  box.left = static_cast<std::int16_t>(left);
  box.right = static_cast<std::int16_t>(right);
  box.top = static_cast<std::int16_t>(top);
  box.bottom = static_cast<std::int16_t>(bottom);
  box.staffSlot = slot;
  box.offset = offset;
  FinishBox(&box, row);
}

void SetObjectBox(int left, int right, int top, int bottom, int row, int entry) {
  if (!ValidEntry(entry)) return;
  ObjectBox& box = g_ScorePageBoxes.boxes[entry];
  box.left = static_cast<std::int16_t>(left);
  box.right = static_cast<std::int16_t>(right);
  box.top = static_cast<std::int16_t>(top);
  box.bottom = static_cast<std::int16_t>(bottom);
  FinishBox(&box, row);
}

void AddEmptyObjectBox(int row, int slot, int offset) {
  AddObjectBox(-100, -98, 0, 2, row, slot, offset);
  ObjectBox& empty = g_ScorePageBoxes.boxes[std::max(0, g_ScorePageBoxes.count - 1)];
  // This has to follow AddObjectBox, because FinishBox would widen a box without width to two
  // units again. The negative left is what makes HitTestObjectBoxes skip the entry.
  empty.left = empty.right = -100;
}

void ShiftObjectBox(int left, int right, int top, int bottom, int row, int entry) {
  if (!ValidEntry(entry)) return;
  ObjectBox& box = g_ScorePageBoxes.boxes[entry];
  box.left = static_cast<std::int16_t>(left - box.left);
  box.right = static_cast<std::int16_t>(right - box.right);
  box.top = static_cast<std::int16_t>(box.top - top);
  box.bottom = static_cast<std::int16_t>(box.bottom - bottom);
  FinishBox(&box, row);
}

// Borders count as inside, and every box is tried, because a small box may lie within a larger
// one: a 4 by 4 box (area 16) wins over a 40 by 20 one (area 800) around it.
int HitTestObjectBoxes(double x, double yDown) {
  int found = -1;
  long bestArea = 0;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    if (b.left < 0 || b.right < 0) continue;
    if (x < b.left || x > b.right || yDown < b.top || yDown > b.bottom) continue;
    const long area = static_cast<long>(b.right - b.left) * (b.bottom - b.top);
    // The strict comparison leaves a tie with the box recorded first.
    if (found < 0 || area < bestArea) {
      found = i;
      bestArea = area;
    }
  }
  return found;
}
