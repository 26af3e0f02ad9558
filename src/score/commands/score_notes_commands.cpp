// The Notes menu commands: Toggle Invisibility and Move Up/Down a Staff, over the objects of the
// current page's item table (the staff pop-up's choice is staff_instrument_change.h).
#include "score/commands/score_notes_commands.h"

#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/pages/page_item_object.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/theory/staff_respelling.h"
#include "score/view/score_view.h"

namespace {

// One snapshot per command: none while the last one is still current.
void SnapshotUnlessCurrent() {
  // Workers call this only once an item has passed their checks, so a command that finds nothing
  // to change takes no snapshot. The flag set here makes later items of the same selection skip
  // the save, and one undo brings them all back.
  if (g_ScoreUndoUpToDate) return;
  SaveScoreUndoState();
  g_ScoreUndoUpToDate = true;
}

// Low three bits of byte 0 hold the object class: 5 is a rest, 4 a chord. Bit 3 marks the
// multi-bar rest, which is excluded here.
bool IsPlainRest(const uint8_t* object) { return (object[0] & 7) == 5 && (object[0] & 8) == 0; }

template <typename Worker>
void ForSelectionOrCaret(Worker worker) {
  ScoreCaretState& state = g_ScoreCaretState;
  if (state.caret < 0 && state.selectionCount == 0) return;
  if (state.selectionCount > 0) {
    // The worker's result is ignored, so items it refuses are passed over and the rest of the
    // selection is still handled.
    for (int i = 0; i < state.selectionCount; ++i) worker(state.selection[i]);
  } else {
    worker(state.caret);
  }
  // The edit buffer still holds the caret object as it was before the worker ran, so it is loaded
  // again even when the selection was what changed. The hovered item stands in as the caret for
  // that load and is put back afterwards.
  if (state.caret >= 0) {
    const int32_t hovered = g_ScoreHover.item;
    g_ScoreHover.item = state.caret;
    LoadCaretObject(true);
    g_ScoreHover.item = hovered;
  }
  Window_Invalidate(g_OutputWindow);
}

}  // namespace

bool ToggleItemInvisibility(int32_t item) {
  uint8_t* object = PageItemObject(item);
  if (object == nullptr) return false;
  const bool chord = (object[0] & 7) == 4;
  if (!chord && !IsPlainRest(object)) return false;
  SnapshotUnlessCurrent();
  if (chord) {
    // Both bits must be set for a hidden chord, as 1 and 2 alone are staff moves. Hiding a chord
    // with code 1 gives 3 and showing it gives 0, so it comes back on its own staff.
    if ((object[2] & 0x18) == 0x18) {
      object[2] &= ~0x18;
    } else {
      object[2] |= 0x18;
    }
  } else {
    object[1] ^= 0x20;
  }
  return true;
}

bool MoveItemToStaff(int32_t item, int32_t direction) {
  uint8_t* object = PageItemObject(item);
  if (object == nullptr || (object[0] & 7) != 4) return false;
  // Codes: 0 own staff, 1 the staff above, 2 the staff below, 3 hidden.
  int code = (object[2] >> 3) & 3;
  if (code == 3) return false;
  if (direction < 0) {
    if (code == 1) return false;
    SnapshotUnlessCurrent();
    // From the staff below (2) a move up returns to 0; from 0 it goes to 1. A second move up is
    // refused above, before any snapshot.
    code = code == 0 ? 1 : 0;
  } else if (direction > 0) {
    if (code == 2) return false;
    SnapshotUnlessCurrent();
    code = code == 0 ? 2 : 0;
  }
  object[2] = static_cast<uint8_t>((object[2] & ~0x18) | (code << 3));
  // The box gives the staff and the chord's byte offset in that staff's stream, which the stem
  // pass needs to find the chord's group.
  if (g_RewriteNotes) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[item];
    StaffStream& stream = g_ScoreDocument.staves[box.staffSlot];
    SetGroupStemDirection(stream.bytes, stream.length, box.offset);
  }
  return true;
}

void ToggleSelectionInvisibility() {
  ForSelectionOrCaret([](int32_t item) { ToggleItemInvisibility(item); });
}

void MoveSelectionToStaff(int32_t direction) {
  ForSelectionOrCaret([direction](int32_t item) { MoveItemToStaff(item, direction); });
}

bool IsAntiAliasOn() { return false; }
