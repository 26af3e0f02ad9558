// The score clipboard: copy, paste at the caret or at the next placement click, cut and delete.
#include "score/commands/score_clipboard.h"

#include <algorithm>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/commands/note_placing.h"
#include "score/files/score_undo.h"
#include "score/objects/text_objects.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/chord_split_merge.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Stores copied score objects as packed bytes and feeds them back into the score through the
// shared edit buffer. A copy fills the entries; a paste then attaches or replaces at the caret at
// once, or arms placement mode and leaves the entries waiting for PlaceClipboardAt. The source
// item number in an entry lets the paste tell a new target from the place the object came from. A
// cut copies first and then deletes by the same global head flags, so the copy has to leave those
// flags unchanged.
ScoreClipboard g_ScoreClipboard;

namespace {

// Bits 3 to 7 of a chord's first byte count its heads: 0x1C is kind 4 with 0x1C >> 3 = 3 heads.
int HeadCount(const uint8_t* chord) { return chord[0] >> 3; }

// A tuplet goes back to its template form: byte 4 holds the count, not the span.
void TupletToTemplate(std::vector<uint8_t>& bytes) {
  // Other objects, and ones too short to have a byte 4, pass unchanged, so callers need not test
  // the kind first.
  if (bytes.size() < 5 || bytes[0] != 0x86) return;
  const int value = ByteReader(bytes.data() + 1, 2).U16() & 0x3FFF;
  // The divisor is the span byte plus one, so a zero span is valid: a value of 12 with span 2
  // becomes 12 / 3 = 4.
  bytes[4] = static_cast<uint8_t>(value / (bytes[4] + 1));
}

// The edit buffer becomes the template of the object's kind, holding the object.
void PutInEditBuffer(const std::vector<uint8_t>& object) {
  ScoreEditorState& e = g_ScoreEditor;
  // The low three bits of the first byte pick the template, as in 0x86 & 7 = 6.
  e.editBuffer = e.templates[object[0] & 7];
  std::memcpy(e.editBuffer, object.data(), std::min<size_t>(object.size(), kEditTemplateBytes));
}

bool IsNoteOrRest(uint8_t first) { return (first & 7) == 4 || (first & 7) == 5; }

// Attaches a copied text or tuplet to the caret note as its creation command does; false for an
// object that is not attached.
bool AttachToCaretNote(std::vector<uint8_t> object, const uint8_t* note) {
  // The object is passed by value because the attach functions set fields in it; the clipboard
  // entry stays as copied and can be pasted again.
  uint8_t* bytes = object.data();
  if (bytes[0] == 0x86) {
    // True here means dealt with: PasteClipboard then returns before it takes an undo snapshot.
    if (IsBarRest(note)) return true;  // a multi-bar rest takes no tuplet
    AttachTuplet(bytes, note);
    return true;
  }
  // Chords, rests and symbols such as slurs (0x8E) are left to the replacement step of
  // PasteClipboard.
  if ((bytes[0] & 7) != 7) return false;
  switch (bytes[0] >> 3) {
    case kTextMisc:
    case kTextLyric:
    case kTextRehearsal:
    case kTextExpression:
    case kTextTechnique:
    case kTextTempo:
      AttachNoteText(bytes);
      return true;
    case kTextRepeatEnding:
    case kTextCrescendo:
    case kTextDiminuendo:
      AttachLineText(bytes);
      return true;
    case kTextChordSymbol:
      AttachChordText(bytes);
      return true;
    case kTextFingering:
      AttachFingering(bytes);
      return true;
    case kTextCoda:
    case kTextSegno:
      AttachSign(bytes, note);
      return true;
    default:
      return false;
  }
}

}  // namespace

int64_t Long_Min(int64_t a, int64_t b) { return a < b ? a : b; }

void ClearScoreClipboard() {
  g_ScoreClipboard.entries.clear();
  g_ScoreClipboard.placementPending = false;
  g_ClipboardPasting = false;
}

void CopyToClipboard() {
  const ScoreCaretState& state = g_ScoreCaretState;
  if (state.caret < 0 && state.selectionCount == 0) return;
  std::vector<ScoreClipboardEntry>& entries = g_ScoreClipboard.entries;
  // Cleared before any object is read, so a copy that finds nothing usable leaves an empty
  // clipboard, not the previous content.
  entries.clear();
  if (state.selectionCount > 0) {
    // The corner is taken over the selected items with a box, even those the second loop skips.
    // Lefts of 120 and 160 give offsets 0 and 40.
    int32_t x0 = INT32_MAX, y0 = INT32_MAX;
    for (int i = 0; i < state.selectionCount; ++i) {
      const int item = state.selection[i];
      if (item < 0 || item >= g_ScorePageBoxes.count) continue;
      x0 = std::min<int32_t>(x0, g_ScorePageBoxes.boxes[item].left);
      y0 = std::min<int32_t>(y0, g_ScorePageBoxes.boxes[item].top);
    }
    int32_t row = -1;
    bool first = true;
    for (int i = 0; i < state.selectionCount && entries.size() < kScoreClipboardMax; ++i) {
      const int item = state.selection[i];
      const uint8_t* object = PageItemObject(item);
      if (object == nullptr) continue;
      const ObjectBox& box = g_ScorePageBoxes.boxes[item];
      // The row comes from the first selected item that yields an object, even if that item is
      // itself no chord or rest.
      if (first) {
        row = box.staffRow;
        first = false;
      }
      if (box.staffRow != row || !IsNoteOrRest(object[0])) continue;
      ScoreClipboardEntry entry;
      entry.bytes.assign(object, object + ScoreObjectLength(object));
      entry.x = box.left - x0;
      entry.y = box.top - y0;
      entry.item = item;
      TupletToTemplate(entry.bytes);
      entries.push_back(std::move(entry));
    }
    return;
  }
  const uint8_t* buffer = g_ScoreEditor.editBuffer;
  if (buffer == nullptr) return;
  ScoreClipboardEntry entry;
  entry.bytes.assign(buffer, buffer + ScoreObjectLength(buffer));
  if ((buffer[0] & 7) == 4) {
    // Only the flagged heads; the head flags themselves stay as they are.
    uint8_t saved[kHeadFlagCount];
    // The flags are global although the heads are removed from a copy. DeleteOrCutCaret reads them
    // again right after a cut's copy to choose the heads to delete.
    std::memcpy(saved, g_HeadFlags, sizeof saved);
    KeepFlaggedHeads(entry.bytes.data(), true);
    std::memcpy(g_HeadFlags, saved, sizeof saved);
    // Five fixed bytes are followed by one byte per head, so a chord reduced to two heads is 7
    // bytes long.
    entry.bytes.resize(5 + static_cast<size_t>(HeadCount(entry.bytes.data())));
  }
  entry.item = state.caret;
  TupletToTemplate(entry.bytes);
  entries.push_back(std::move(entry));
}

void PasteClipboard() {
  const std::vector<ScoreClipboardEntry>& entries = g_ScoreClipboard.entries;
  if (entries.empty()) return;
  ScoreCaretState& state = g_ScoreCaretState;
  if (state.selectionCount >= 1) {
    const int target = state.selection[0];
    // A lone selected item that is the copied one is not loaded, and the selection stays;
    // otherwise the first selected item becomes the caret.
    if (state.selectionCount > 1 || target != entries[0].item) {
      LoadItemAsCaret(target);
      state.selectionCount = 0;
    }
  }
  const int caret = state.caret;
  if (entries.size() > 1 || caret < 0 || caret == entries[0].item) {
    // Just the first object is put in the edit buffer here; PlaceClipboardAt later loads the
    // entries one after the other.
    PutInEditBuffer(entries[0].bytes);
    EnterPlacementMode();
    g_KeypadNotePlacing = false;
    g_ScoreClipboard.placementPending = true;
    g_ClipboardPasting = true;
    return;
  }
  const std::vector<uint8_t>& object = entries[0].bytes;
  const uint8_t* caretObject = PageItemObject(caret);
  if (caretObject == nullptr) return;
  if (IsNoteOrRest(caretObject[0])) {
    g_ClipboardPasting = true;
    // A copy of the note, because attaching inserts into the score and the page's own bytes may
    // move under the pointer.
    const std::vector<uint8_t> note(caretObject, caretObject + ScoreObjectLength(caretObject));
    const bool attached = AttachToCaretNote(object, note.data());
    g_ClipboardPasting = false;
    if (attached) return;
  }
  const int16_t selectionCount = state.selectionCount;
  SaveScoreUndoState();
  if (object[0] != 0x86 && CanReplaceItem(object.data(), caretObject)) {
    // The order matters: loading puts the target in the edit buffer, KeepPageTextPosition reads
    // its position from there, and PutInEditBuffer then overwrites it.
    LoadItemAsCaret(caret);
    // A page text keeps the place of the page text it replaces.
    std::vector<uint8_t> placed = object;
    KeepPageTextPosition(placed.data(), g_ScoreEditor.editBuffer);
    PutInEditBuffer(placed);
    CommitEditedObject(true, false, false, true, true);
    g_ScoreUndoUpToDate = false;
  }
  state.selectionCount = selectionCount;
}

bool PlaceClipboardAt(int32_t row, int32_t x, int32_t y) {
  ScoreClipboard& clipboard = g_ScoreClipboard;
  if (!clipboard.placementPending || clipboard.entries.empty()) return false;
  ScoreEditorState& e = g_ScoreEditor;
  const int32_t hovered = g_ScoreHover.item;
  // Without a hovered item the caret is found from the row and pointer set below. The old hover is
  // put back whether or not that succeeds.
  g_ScoreHover.item = -1;
  e.caretLine = row;
  e.pointerX = x;
  e.pointerY = y;
  g_ScoreCaretState.selectionCount = 0;
  const bool placed = LoadCaretObject(true);
  g_ScoreHover.item = hovered;
  // A row that takes no caret ends here before the undo snapshot, and the entries go on waiting
  // for another click.
  if (!placed) return false;
  SaveScoreUndoState();
  e.snapshotOwed = false;
  const int32_t width = e.caretBox[1] - e.caretBox[0];
  for (const ScoreClipboardEntry& entry : clipboard.entries) {
    PutInEditBuffer(entry.bytes);
    e.editLength = 0;
    // Each object at the click plus its offset in the copied group.
    e.caretBox[0] = x + entry.x;
    // The box keeps the width of the loaded caret: a click at 300 with offset 40 and width 10
    // gives 340 to 350.
    e.caretBox[1] = e.caretBox[0] + width;
    e.caretBox[2] = e.caretBox[3] = y + entry.y;
    // An unchanged object count is the sign that the commit inserted nothing. Objects placed
    // earlier in the loop stay, and the call still returns true.
    const int before = g_ScorePageBoxes.count;
    CommitEditedObject(false, false, false, true, true);
    if (g_ScorePageBoxes.count == before) break;  // refused: the rest would land out of order
  }
  g_ScoreUndoUpToDate = false;
  clipboard.placementPending = false;
  g_ClipboardPasting = false;
  g_PlacementMode = false;
  return true;
}

bool DeleteOrCutCaret(int code) {
  if (code != 8 && code != 24 && code != 127) return false;
  if (g_ScoreDragInProgress || g_ScorePageBoxes.count == 0) return false;
  ScoreCaretState& state = g_ScoreCaretState;
  if (state.caret < 0 && state.selectionCount == 0) return true;
  if (code == 24) CopyToClipboard();
  ScoreEditorState& e = g_ScoreEditor;
  if (state.caret < 0 || e.editBuffer == nullptr) return true;
  uint8_t* buffer = e.editBuffer;
  const bool noSelection = state.selectionCount == 0;
  // Anything but a chord, and a chord with its heads all flagged, is deleted whole; otherwise the
  // chord stays and is rewritten with fewer heads.
  if ((buffer[0] & 7) != 4 || AreAllHeadsSelected(buffer)) {
    DeleteCaretObject(true, noSelection);
  } else {
    if (noSelection) SaveScoreUndoState();
    // With false the unflagged heads remain, the reverse of the copy: of three heads with the
    // middle one flagged, the outer two stay.
    KeepFlaggedHeads(buffer, false);
    CommitEditedObject(true, false, false, noSelection, true);
    // The old flags were set for heads that are now gone, so the flags restart with the first
    // head.
    for (int h = 0; h < kHeadFlagCount; ++h) g_HeadFlags[h] = h == 0 ? 1 : 0;
  }
  // The caret object may have changed or shrunk, so its recorded length is taken again from the
  // buffer.
  if (e.editBuffer != nullptr && state.caret >= 0) e.editLength = ScoreObjectLength(e.editBuffer);
  return true;
}
