// Hover tracking: the staff row and the item under the pointer, and the pointer's shape.
#include "score/pointer/score_hover.h"

#include <cmath>
#include <cstdlib>

#include "platform/input/cursors.h"
#include "platform/input/drag_state.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"
#include "score/view/score_zoom_state.h"

// Finds which staff row and which item lie under the pointer and picks the pointer shape from
// them. UpdateScoreHover reads the pointer, runs both searches over the current page's lists,
// stores a changed result with its highlight box and then sets the shape. Entering and leaving the
// window switch a flag without which the shape is left alone.
ScoreHoverState g_ScoreHover;

namespace {

constexpr double kRowReach = 12;        // units a row's middle may lie from the pointer
constexpr double kRememberedReach = 8;  // while a remembered row holds

// The pointer in document units, when it is over the score window.
bool PointerInDocument(double* x, double* y) {
  PointerBlock pointer;
  Wimp_ReadPointer(&pointer);
  if (pointer.window != g_OutputWindow || !Window_IsReal(g_OutputWindow)) return false;
  // The view origin must match the scroll position before the conversions below, or the point
  // would belong to the page as it was before scrolling.
  SyncViewOriginToScroll();
  *x = ScreenToDocX(pointer.x);
  *y = ScreenToDocY(-pointer.y);  // the pointer block's y runs upwards
  return true;
}

}  // namespace

int32_t FindHoveredItem(const ScorePageBoxes& boxes, double x, double y) {
  int32_t best = -1;
  double bestDistance = 0;
  for (int i = 0; i < boxes.count && i < kMaxObjectBoxes; ++i) {
    const ObjectBox& b = boxes.boxes[i];
    if (b.staffSlot == 0) continue;  // the base staff's items are never hovered
    if (x < b.left || x > b.right || y < b.top || y > b.bottom) continue;
    // Overlapping boxes compete by distance to their centres, so a small item inside a large one
    // can still be reached.
    const double distance = std::fabs(x - (b.left + b.right) / 2.0) + std::fabs(y - (b.top + b.bottom) / 2.0);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

int FindHoveredStaffRow(const ScoreStaffRows& rows, double y, int remembered, int stripHeight) {
  const bool noStrip = stripHeight == kNoImageStrip;
  int best = -1;
  double bestDistance = 0;
  // With a strip reserved the reach is unlimited, so any page with rows gives a hit.
  double reach = noStrip ? kRowReach : HUGE_VAL;
  if (remembered >= 0 && remembered < rows.count &&
      std::fabs(y - rows.rows[remembered].middleY) <= stripHeight / 2.0) {
    best = remembered;
    bestDistance = std::fabs(y - rows.rows[remembered].middleY);
    // With a strip of 40 the remembered row holds up to 20 units from its middle, and another row
    // takes over only if it is within 8 units and nearer.
    reach = noStrip ? kRowReach : kRememberedReach;
  }
  for (int i = 0; i < rows.count && i < kMaxStaffRowsOnPage; ++i) {
    const double distance = std::fabs(y - rows.rows[i].middleY);
    if (distance > reach) continue;
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void UpdateScoreHover(int forced, int) {
  if (forced == 0 && (Mouse_Dragging() || g_ScoreDragInProgress)) return;
  // The flag stops a nested call, which would otherwise work on a half-updated state.
  if (g_ScoreHover.running) return;
  g_ScoreHover.running = true;
  double x = 0, y = 0;
  if (PointerInDocument(&x, &y)) {
    const int row = FindHoveredStaffRow(g_ScoreStaffRows, y, GetHoveredStaffRow(), g_ScoreZoom.stripHeight);
    // Rows are stored with y upwards and item boxes with y downwards, hence the changed sign.
    const int32_t item = FindHoveredItem(g_ScorePageBoxes, x, -y);
    // Only a change redraws, so a pointer moving within one item costs no repaint.
    if (row != GetHoveredStaffRow() || item != g_ScoreHover.item) {
      SetHoveredStaffRow(row);
      g_ScoreHover.item = item;
      if (item >= 0) {
        const ObjectBox& b = g_ScorePageBoxes.boxes[item];
        // The highlight stands 2 units clear of the item on each side.
        g_ScoreHover.boxLeft = b.left - 2;
        g_ScoreHover.boxRight = b.right + 2;
        g_ScoreHover.boxTop = b.top - 2;
        g_ScoreHover.boxBottom = b.bottom + 2;
      } else {
        g_ScoreHover.boxLeft = g_ScoreHover.boxRight = g_ScoreHover.boxTop = g_ScoreHover.boxBottom = -1;
      }
      Window_Invalidate(g_OutputWindow);
    }
  }
  UpdateScoreCursor();
  g_ScoreHover.running = false;
}

void UpdateScoreCursor() {
  if (!g_ScoreHover.pointerInside) return;
  if (g_ScoreEditLocked || (g_ScoreHover.item < 0 && GetHoveredStaffRow() < 0)) {
    Cursor_SetArrow();
  } else {
    // An item wins over the staff row it lies on.
    Cursor_SetSlot(g_ScoreHover.item >= 0 ? CURSOR_HAND : CURSOR_CROSS);
  }
}

void ScorePointerEntered() {
  if (Mouse_Dragging() || !Window_IsVisible(g_OutputWindow)) return;
  // Must be set before the two calls, since UpdateScoreCursor does nothing while the pointer
  // counts as outside.
  g_ScoreHover.pointerInside = true;
  UpdateScoreCursor();
  UpdateScoreHover(0, 0);
}

void ScorePointerLeft() { g_ScoreHover.pointerInside = false; }

int32_t HoveredScoreItem() { return g_ScoreHover.item; }
