// The selection state's small operations: the head flags of the caret chord, which part of the
// hovered item the pointer is in, the kind tests of dragging and multi-selection, and the
// sign-magnitude decoding of stored offsets.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/pages/page_item_object.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_item_drag.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/score_edit_state.h"
#include "score/view/score_view.h"

ScoreMouseState g_ScoreMouse;
int32_t ScoreHotspotCode = 0;

namespace {

// The number of flags that stand for `item`'s heads: its head count for a chord, 31 otherwise.
int HeadCountOf(int32_t item) {
  const uint8_t* object = PageItemObject(item);
  if (object == nullptr || (object[0] & 7) != 4) return kHeadFlagCount;
  // The count sits in the upper five bits: 0x1C has kind 4 in its low three bits and 3 heads above
  // them.
  return object[0] >> 3;
}

// Kind 7 uses all five upper bits as its sub-kind; for the other kinds the top bit is masked off,
// so 0x96 (kind 6) gives 2, not 18.
int SubKind(const uint8_t* object) { return (object[0] & 7) == 7 ? object[0] >> 3 : (object[0] >> 3) & 0x0F; }

bool IsDraggableText(int subKind) { return subKind >= 0 && subKind <= 25 && subKind != 11 && subKind != 16; }

}  // namespace

void ClearHeadFlags() { std::memset(g_HeadFlags, 0, sizeof g_HeadFlags); }

void SetHeadFlag(int i) {
  if (i >= 0 && i < kHeadFlagCount) g_HeadFlags[i] = 1;
}

// Indexes the flags directly, without the range test of SetHeadFlag, so the caller must keep both
// indices in range.
void SwapHeadFlags(int a, int b) { std::swap(g_HeadFlags[a], g_HeadFlags[b]); }

void SelectOnlyHead(int i) {
  ClearHeadFlags();
  SetHeadFlag(i);
}

// The heads are counted on `item`, but the item taken out is the hovered one, so callers pass the
// hovered item.
void ToggleHeadSelection(int i, int32_t item) {
  if (i >= 0 && i < kHeadFlagCount) g_HeadFlags[i] = g_HeadFlags[i] != 0 ? 0 : 1;
  const int heads = HeadCountOf(item);
  // One flag still set keeps the item selected. A chord with a head count of 0 skips the loop and
  // leaves the selection.
  for (int h = 0; h < heads && h < kHeadFlagCount; ++h) {
    if (g_HeadFlags[h] != 0) return;
  }
  ScoreCaretState& state = g_ScoreCaretState;
  if (state.selectionCount == 0) {
    if (state.caret == g_ScoreHover.item) state.caret = -1;
    return;
  }
  for (int s = 0; s < state.selectionCount; ++s) {
    if (state.selection[s] != g_ScoreHover.item) continue;
    // Closes the gap and keeps the order of the rest: with 4 entries and s = 1, two entries move
    // down. The size uses the count before it is lowered.
    std::memmove(&state.selection[s], &state.selection[s + 1],
                 sizeof(int16_t) * (state.selectionCount - s - 1));
    --state.selectionCount;
    return;
  }
}

int FirstSelectedHead(int32_t item) {
  const int heads = std::min(HeadCountOf(item), kHeadFlagCount);
  for (int h = 0; h < heads; ++h) {
    if (g_HeadFlags[h] != 0) return h;
  }
  // The same value as for a flagged head 0, so callers can't tell the two cases apart.
  return 0;
}

int HoveredItemThird(int32_t x, bool noSet) {
  const int32_t item = g_ScoreHover.item;
  if (item < 0 || item >= g_ScorePageBoxes.count) return -1;
  const ObjectBox& box = g_ScorePageBoxes.boxes[item];
  const int32_t into = x - box.left, width = box.right - box.left;
  // For a width of 40, offsets below 10 give 0, 10 to 30 give 1 and 31 upwards give 2.
  const int part = into < width / 4 ? 0 : into <= 3 * width / 4 ? 1 : 2;
  // An outer quarter moves only its own end; the middle sets both flags, so the whole item moves.
  if (!noSet) {
    g_ScoreItemDrag.moveStart = part != 2;
    g_ScoreItemDrag.moveEnd = part != 0;
  }
  return part;
}

int HoveredItemHalf(int32_t x, bool noSet) {
  const int32_t item = g_ScoreHover.item;
  if (item < 0 || item >= g_ScorePageBoxes.count) return -1;
  const ObjectBox& box = g_ScorePageBoxes.boxes[item];
  const int part = x - box.left >= (box.right - box.left) / 2 ? 1 : 0;
  if (!noSet) {
    // The left half moves the start and the end together, the right half only the end.
    g_ScoreItemDrag.moveStart = part == 0;
    g_ScoreItemDrag.moveEnd = true;
  }
  return part;
}

namespace {

// Texts of every sub-kind but 11 and 16 drag; symbols of the sub-kinds in `symbols` (bit per
// sub-kind); other kinds when `others`.
bool Draggable(const uint8_t* object, uint32_t symbols, bool others) {
  if (object == nullptr) return false;
  switch (object[0] & 7) {
    case 7:
      return IsDraggableText(SubKind(object));
    case 6:
      // The sub-kind of a symbol is at most 15, so the shift stays within the 32-bit mask.
      return (symbols >> SubKind(object) & 1) != 0;
    default:
      return others;
  }
}

}  // namespace

bool IsHorizontallyDraggable(const uint8_t* object) {
  return Draggable(object, 1u << 1 | 1u << 2 | 1u << 10 | 1u << 12, true);
}

// Differs from the horizontal test in two ways: symbols of sub-kind 0 are accepted, and kinds
// other than text and symbols are refused.
bool IsVerticallyDraggable(const uint8_t* object) {
  return Draggable(object, 1u << 0 | 1u << 1 | 1u << 2 | 1u << 10 | 1u << 12, false);
}

bool IsMultiSelectable(const uint8_t* object) {
  if (object == nullptr) return false;
  const int kind = object[0] & 7;
  // 0x87 is kind 7 with sub-kind 16, one of the two text sub-kinds that don't drag either.
  return kind != 0 && kind != 3 && object[0] != 0x87;
}

int DecodeSignedByte(uint8_t value) { return SignMagnitude8ToInt(value); }
int DecodeSignedWord(uint16_t value) { return SignMagnitude16ToInt(value); }

void ResetScoreMouseForTests() {
  g_ScoreMouse = ScoreMouseState();
  ScoreHotspotCode = 0;
}

// Redraws ask for the whole score window: the views repaint whole windows, so a smaller area
// would only be a hint.
void InvalidateSelectionArea() {
  // The view origin is synchronised even when the selection is empty. Callers that empty the
  // selection must call this before they clear the count, or no redraw is requested.
  SyncViewOriginToScroll();
  if (g_ScoreCaretState.selectionCount > 0) Window_Invalidate(g_OutputWindow);
}

void InvalidateObjectExtent(int32_t, int32_t, int32_t, int32_t) { Window_Invalidate(g_OutputWindow); }

void InvalidateItemExtent(int32_t item) {
  // Also covers a caret of -1, for which nothing is redrawn.
  if (item < 0 || item >= g_ScorePageBoxes.count) return;
  const ObjectBox& b = g_ScorePageBoxes.boxes[item];
  InvalidateObjectExtent(b.left, b.right, b.top, b.bottom);
}

void InvalidateCaretRedrawBox() {
  const int32_t* box = g_ScoreMouse.caretRedrawBox;
  InvalidateObjectExtent(box[0], box[1], box[2], box[3]);
}

// Each redraw is requested before its state is cleared, because the count and the caret index
// decide whether anything is invalidated.
void DropScoreSelectionAndCaret() {
  if (g_ScoreCaretState.selectionCount > 0) {
    InvalidateSelectionArea();
    g_ScoreCaretState.selectionCount = 0;
  }
  if (g_ScoreCaretState.caret != -1) {
    InvalidateItemExtent(g_ScoreCaretState.caret);
    g_ScoreCaretState.caret = -1;
  }
}

// The head bytes start at offset 5, and their low five bits are the staff position. Heads 0x47 and
// 0x03 with flags 1 and 0 become 0x03 and 0x47 with flags 0 and 1. The sort is stable, so heads on
// the same position keep their order.
void SortHeadsKeepingFlags(uint8_t* chord) {
  const int heads = std::min(chord[0] >> 3, kHeadFlagCount);
  std::vector<std::pair<uint8_t, uint8_t>> pairs;  // (head byte, flag)
  for (int h = 0; h < heads; ++h) pairs.emplace_back(chord[5 + h], g_HeadFlags[h]);
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return (a.first & 0x1F) < (b.first & 0x1F); });
  for (int h = 0; h < heads; ++h) {
    chord[5 + h] = pairs[h].first;
    g_HeadFlags[h] = pairs[h].second;
  }
}

// Returns the edit buffer, not the item's bytes on the page. `staffIndex` is written only on
// success and is the box's staff slot less one; on null it keeps its old value.
const uint8_t* ScoreCaretObject(int* staffIndex) {
  const int32_t caret = g_ScoreCaretState.caret;
  if (caret < 0 || caret >= g_ScorePageBoxes.count || g_ScoreEditor.editBuffer == nullptr) return nullptr;
  if (staffIndex != nullptr) *staffIndex = g_ScorePageBoxes.boxes[caret].staffSlot - 1;
  return g_ScoreEditor.editBuffer;
}
