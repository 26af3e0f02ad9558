// The score window's pointer drags that edit nothing: the rubber band that selects the items it
// encloses, and the hand scroll that moves the page with the pointer.
#include <algorithm>

#include "platform/hooks.h"
#include "platform/input/cursors.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"
#include "score/pages/page_item_object.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

namespace {

// Units the view scrolls towards an edge per half step while the rubber band is outside.
constexpr int32_t kMarqueeScrollStep = 32;
// How near an edge the pointer counts as outside.
constexpr int32_t kMarqueeEdge = 4;

struct PointerDoc {
  int32_t windowX, windowY;  // window units, y downwards
  int32_t x, y;              // document units, y downwards as the item boxes
};

// Brings the view origin up to the current scroll before converting, so a second read after a
// scroll gives the document point now under the pointer, even if the mouse stood still. The
// platform's y grows upwards, hence the sign changes on the way to downward units.
PointerDoc ReadPointerDoc() {
  SyncViewOriginToScroll();
  PointerBlock pointer;
  Wimp_ReadPointer(&pointer);
  PointerDoc p;
  p.windowX = pointer.x;
  p.windowY = -pointer.y;
  p.x = static_cast<int32_t>(ScreenToDocX(pointer.x));
  p.y = static_cast<int32_t>(-ScreenToDocY(-pointer.y));
  return p;
}

}  // namespace

void MarqueeDragUpdate() {
  Cursor_SetArrow();
  const PointerDoc p = ReadPointerDoc();
  const int32_t width = g_ScoreViewFacts.windowContentWidth;
  const int32_t height = g_ScoreViewFacts.windowContentHeight;
  int32_t* r = g_ScoreMouse.marqueeRect;
  // A content size of 0 or less drops the test against the far edge. With a width of 800, x counts
  // as inside from 4 to 796.
  const bool inside = p.windowX >= kMarqueeEdge && p.windowY >= kMarqueeEdge &&
                      (width <= 0 || p.windowX <= width - kMarqueeEdge) &&
                      (height <= 0 || p.windowY <= height - kMarqueeEdge);
  // Only an unmoved pointer inside the window ends the call here. Outside, the work goes on
  // without movement, so holding the pointer at an edge keeps scrolling.
  if (inside && p.x == r[2] && p.y == r[3]) return;
  if (!inside) {
    int32_t h = 0, v = 0;
    g_Hooks.getScoreScrollOffsets(&h, &v);
    // Towards the left or top the step is limited to the offset that is left, so the scroll can't
    // pass zero: an offset of 200 gives -64, one of 40 gives -40. Towards the far edge it is 64,
    // with no limit applied here.
    const auto step = [](int32_t at, int32_t limit, int32_t offset) {
      if (at < kMarqueeEdge) return -std::min(offset, 2 * kMarqueeScrollStep);
      if (limit > 0 && at > limit - kMarqueeEdge) return 2 * kMarqueeScrollStep;
      return 0;
    };
    const int32_t dx = step(p.windowX, width, h), dy = step(p.windowY, height, v);
    if (dx != 0 || dy != 0) g_Hooks.scrollScoreBy(dx, dy);
  }
  // Read again because the scroll may have moved the page under the pointer; the first reading
  // would leave the corner behind.
  const PointerDoc moved = ReadPointerDoc();
  r[2] = moved.x;
  r[3] = moved.y;
  if (r[0] != r[2] || r[1] != r[3]) Window_Invalidate(g_OutputWindow);
}

int MarqueeDragEnd() {
  const PointerDoc p = ReadPointerDoc();
  int32_t* r = g_ScoreMouse.marqueeRect;
  r[2] = p.x;
  r[3] = p.y;
  // The drag may have run in any direction, so the corners are put in order before the enclosure
  // test.
  const int32_t x0 = std::min(r[0], r[2]), x1 = std::max(r[0], r[2]);
  const int32_t y0 = std::min(r[1], r[3]), y1 = std::max(r[1], r[3]);
  ScoreCaretState& s = g_ScoreCaretState;
  s.selectionCount = 0;
  for (int i = 0; i < g_ScorePageBoxes.count && s.selectionCount < kScoreSelectionMax; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    // An item must lie wholly inside the band, borders included; items with a negative left edge
    // are passed over.
    if (b.left < x0 || b.left < 0 || b.right > x1 || b.top < y0 || b.bottom > y1) continue;
    if (!IsMultiSelectable(PageItemObject(i))) continue;
    s.selection[s.selectionCount++] = static_cast<int16_t>(i);
  }
  // A single enclosed item becomes the caret instead of a multi-selection of one. The redraw is
  // requested while the count is still 1, since InvalidateSelectionArea does nothing at 0.
  if (s.selectionCount == 1) {
    const int32_t item = s.selection[0];
    InvalidateSelectionArea();
    s.selectionCount = 0;
    g_ScoreHover.item = item;
    SelectAllHeads();
    const ObjectBox& b = g_ScorePageBoxes.boxes[item];
    g_ScoreMouse.caretRedrawBox[0] = b.left;
    g_ScoreMouse.caretRedrawBox[1] = b.right;
    g_ScoreMouse.caretRedrawBox[2] = b.top;
    g_ScoreMouse.caretRedrawBox[3] = b.bottom;
    LoadCaretObject(true);
  } else {
    // Reached with no item or with several; either way the caret is dropped.
    s.caret = -1;
    g_ScoreEditor.currentLine = -1;
    SelectAllHeads();
    InvalidateSelectionArea();
  }
  g_ScoreMouse.marqueeActive = false;
  // The keypad is updated without the engine lock that the drag machinery holds.
  Mutex_Unlock(&g_EngineMutex);
  g_Hooks.selectionChanged();
  // The lock is taken again before returning, because the drag machinery that called expects to
  // hold it still.
  Mutex_Lock(&g_EngineMutex, kWaitForever);
  Window_Invalidate(g_OutputWindow);
  Window_RedrawPageWindows();
  return 0;
}

void PanDragUpdate() {
  Cursor_SetSlot(CURSOR_HAND);
  const PointerDoc p = ReadPointerDoc();
  // The page follows the pointer: moving left from 300 to 280 gives dx = 20 and scrolls 20 to the
  // right.
  const int32_t dx = g_ScoreMouse.panAnchorX - p.windowX;
  const int32_t dy = g_ScoreMouse.panAnchorY - p.windowY;
  if (dx != 0 || dy != 0) {
    g_Hooks.scrollScoreBy(dx, dy);
    Window_Invalidate(g_OutputWindow);
  }
  // The anchor moves along, so the next call scrolls only by the movement since this one.
  g_ScoreMouse.panAnchorX = p.windowX;
  g_ScoreMouse.panAnchorY = p.windowY;
}

int PanDragEnd() {
  UpdateScoreCursor();
  g_ScoreMouse.panActive = false;
  Window_RedrawPageWindows();
  return 0;
}
