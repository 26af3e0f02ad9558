// Placement mode, the clipboard's paste flag, the first and last selected items, the head flags
// and the replacement test of a new object over an existing one.
#include "score/pointer/placement_mode.h"

#include <algorithm>

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo_slot.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"

// Keeps the flags that tell whether an object waits for the next click, and answers questions
// about the selection and about replacing items. EnterPlacementMode drops an unsuitable caret
// before it arms the mode. CanReplaceItem compares only the type bits of two stored objects and
// changes nothing.
bool g_PlacementMode = false;
bool g_ClipboardPasting = false;
bool g_KeypadNotePlacing = false;

void EnterPlacementMode() {
  const ScoreEditorState& e = g_ScoreEditor;
  // Without an edited copy the kind is -1, which counts as neither chord (4) nor rest (5), so the
  // caret is dropped then too.
  const int kind = e.editBuffer != nullptr ? e.editBuffer[0] & 7 : -1;
  if (g_ScoreCaretState.caret >= 0 && kind != 4 && kind != 5) {
    g_ScoreCaretState.caret = -1;
    Window_Invalidate(g_OutputWindow);
  }
  ScoreHotspotCode = 0;  // the clicked staff name is forgotten
  g_PlacementMode = true;
  UpdateScoreCursor();
  g_ClipboardPasting = false;
  Window_Invalidate(g_OutputWindow);
}

int SelectionFirstItem() {
  const ScoreCaretState& c = g_ScoreCaretState;
  // An empty selection also covers the case of no caret, and the result is then negative.
  if (c.selectionCount <= 0) return c.caret;
  return *std::min_element(c.selection, c.selection + c.selectionCount);
}

int SelectionLastItem() {
  const ScoreCaretState& c = g_ScoreCaretState;
  if (c.selectionCount <= 0) return c.caret;
  return *std::max_element(c.selection, c.selection + c.selectionCount);
}

void SelectAllHeads() { std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{1}); }

namespace {

// The range test comes first because a shift by 32 or more, or by a negative count, is undefined.
bool InSet(int subKind, uint32_t set) { return subKind >= 0 && subKind < 32 && (set >> subKind & 1) != 0; }

constexpr uint32_t Bits(std::initializer_list<int> kinds) {
  uint32_t set = 0;
  for (int k : kinds) set |= 1u << k;
  return set;
}

constexpr uint32_t kStaffTextNew = Bits({0, 1, 4, 9, 10, 12, 14, 21, 22, 23, 24});
// Sub-kind 12 is missing here: a new one may replace the other staff texts, but an existing one is
// not replaced.
constexpr uint32_t kStaffTextOld = Bits({0, 1, 4, 9, 10, 14, 21, 22, 23, 24});
constexpr uint32_t kPageTexts = Bits({5, 6, 7, 8, 17, 20, 25});
constexpr uint32_t kHairpins = Bits({18, 19});

bool IsNoteLike(int kind) { return kind >= 1 && kind <= 5 && kind != 3; }

}  // namespace

bool CanReplaceItem(const uint8_t* newObject, const uint8_t* existing) {
  const int kind = newObject[0] & 7, old = existing[0] & 7;
  switch (kind) {
    case 0:
      return old == 0;
    case 3:
      return old == 3;
    case 6:
      // Bit 7 is masked out of the sub-kind, and sub-kind 1 is the only one of this kind that can
      // be replaced.
      return (newObject[0] >> 3 & 15) == 1 && old == 6 && (existing[0] >> 3 & 15) == 1;
    case 7: {
      if (old != 7) return false;
      const int sub = newObject[0] >> 3, oldSub = existing[0] >> 3;
      // Membership in the same group is enough: a new text of sub-kind 5 may replace one of
      // sub-kind 25, but not a hairpin.
      if (InSet(sub, kStaffTextNew)) return InSet(oldSub, kStaffTextOld);
      if (InSet(sub, kPageTexts)) return InSet(oldSub, kPageTexts);
      if (InSet(sub, kHairpins)) return InSet(oldSub, kHairpins);
      return false;
    }
    default:
      // Kinds 1, 2, 4 and 5 may replace one another.
      return IsNoteLike(kind) && IsNoteLike(old);
  }
}

void ResetPlacementModeForTests() {
  g_PlacementMode = false;
  g_ClipboardPasting = false;
  g_KeypadNotePlacing = false;
}
