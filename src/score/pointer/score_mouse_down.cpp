// The score window's mouse-down handler: selection by clicks and modifier clicks, heads added and
// selected by double-clicks, the placement click, the Option-click copy, and the starts of item
// drags, rubber bands and hand scrolls.
#include <algorithm>
#include <cstring>

#include "platform/hooks.h"
#include "platform/input/drag_state.h"
#include "platform/input/input_events.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/system/system_services.h"
#include "platform/windows/windows.h"
#include "score/commands/note_placing.h"
#include "score/commands/score_clipboard.h"
#include "score/files/score_undo.h"
#include "score/keypad/keypad_editing.h"
#include "score/objects/text_objects.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_item_drag.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/chord_split_merge.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"
#include "song/app_settings.h"
#include "song/song_globals.h"

namespace {

bool Command() { return Key_IsPressed(kKeyCommand, true); }
bool Shift() { return Key_IsPressed(kKeyShift, true); }

bool IsContextClick(int buttons) { return (buttons & kClickContext) != 0; }
bool IsDoubleClick(int buttons) { return buttons == kClickSelectDouble || buttons == kClickAdjustDouble; }

// The page's object list is not empty, and neither performance mode nor the editing lock is on.
bool EditingAllowed() {
  return g_ScorePageBoxes.count > 0 && !g_ScoreViewFacts.performanceMode && !g_ScoreEditLocked;
}

// The pointer in document units (y upwards) and in page pixels.
double DocX(const WimpMouseClickBlock& click) { return ScreenToDocX(click.x); }
double DocY(const WimpMouseClickBlock& click) { return ScreenToDocY(-click.y); }
int32_t ToPixels(double doc) {
  const double scale = g_ScoreMetrics.pixelToDocument > 0 ? g_ScoreMetrics.pixelToDocument : 1;
  return static_cast<int32_t>(doc / scale);
}

void TellKeypad() { g_Hooks.selectionChanged(); }

void SetCaretRedrawBoxFromItem(int32_t item) {
  if (item < 0 || item >= g_ScorePageBoxes.count) return;
  const ObjectBox& b = g_ScorePageBoxes.boxes[item];
  int32_t* box = g_ScoreMouse.caretRedrawBox;
  box[0] = b.left;
  box[1] = b.right;
  box[2] = b.top;
  box[3] = b.bottom;
}

// The staff slot of the hovered row (the caret line when none is hovered), -1 for none.
int RowSlot(int row) {
  if (row < 0 || row >= g_ScoreStaffRows.count) return -1;
  return g_ScoreStaffRows.rows[row].slot;
}

bool IsTabSlot(int slot) {
  return slot >= 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
}

// The highest staff position (TAB: string) a head may take on `slot`.
int HighestPosition(int slot) {
  return IsTabSlot(slot) ? g_ScoreDocument.descriptors[slot].lineCount - 1 : 31;
}
int LowestPosition(int slot) { return IsTabSlot(slot) ? 0 : 1; }

// The staff position (TAB: string) under the pointer for the caret chord, clamped to the range.
int ClampedPointerPosition(const WimpMouseClickBlock& click, const uint8_t* chord, int slot) {
  const int at = PointerToStaffPosition(click.y, slot, GetChordStaffOffset(chord, slot));
  return std::clamp(at, LowestPosition(slot), HighestPosition(slot));
}

// Appends `item` to the multi-selection unless it can not join one or the selection is full.
void AppendToSelection(int32_t item) {
  ScoreCaretState& s = g_ScoreCaretState;
  if (s.selectionCount >= kScoreSelectionMax || !IsMultiSelectable(PageItemObject(item))) return;
  s.selection[s.selectionCount++] = static_cast<int16_t>(item);
}

bool InSelection(int32_t item, int* at) {
  const ScoreCaretState& s = g_ScoreCaretState;
  for (int i = 0; i < s.selectionCount; ++i) {
    if (s.selection[i] == item) {
      *at = i;
      return true;
    }
  }
  return false;
}

// A selection of exactly one item becomes that item as the caret.
void MakeSoleItemCaret(int32_t item) {
  InvalidateSelectionArea();
  g_ScoreCaretState.selectionCount = 0;
  g_ScoreHover.item = item;
  SelectAllHeads();
  SetCaretRedrawBoxFromItem(item);
  LoadItemAsCaret(item);
}

// Adds a head at the pointer's staff position to the caret chord (at most 31 heads), selects it
// alone, sorts the heads and writes the chord back.
void AddHeadAtPointer(const WimpMouseClickBlock& click) {
  ScoreEditorState& e = g_ScoreEditor;
  uint8_t* chord = e.editBuffer;
  const int heads = chord[0] >> 3;
  if (heads >= kHeadFlagCount) return;
  const int slot = RowSlot(e.caretLine);
  const int position = ClampedPointerPosition(click, chord, slot);
  chord[5 + heads] = static_cast<uint8_t>(IsTabSlot(slot) ? position << 5 : position);
  chord[0] = static_cast<uint8_t>((chord[0] & 7) | ((heads + 1) << 3));
  SelectOnlyHead(heads);
  SortHeadsKeepingFlags(chord);
  CommitEditedObject(true, false, e.snapshotOwed, true, false);
  e.snapshotOwed = false;
  e.editLength = ScoreObjectLength(chord);
  Window_Invalidate(g_OutputWindow);
}

bool CaretIsChord() {
  const uint8_t* buffer = g_ScoreEditor.editBuffer;
  return g_ScoreCaretState.caret >= 0 && buffer != nullptr && (buffer[0] & 7) == 4;
}

// Double-click on the caret chord: an existing head under the pointer selects all heads, an
// empty position gets a new head.
void DoubleClickChord(const WimpMouseClickBlock& click) {
  if (!CaretIsChord()) return;
  const int slot = RowSlot(g_ScoreEditor.caretLine);
  const uint8_t* chord = g_ScoreEditor.editBuffer;
  if (FindHeadAtStaffPosition(click.y, slot, GetChordStaffOffset(chord, slot), chord) >= 0) {
    SelectAllHeads();
    InvalidateCaretRedrawBox();
    return;
  }
  AddHeadAtPointer(click);
}

void StartMarquee() {
  g_ScoreMouse.marqueeActive = true;
  const int32_t x = static_cast<int32_t>(ScreenToDocX(g_Drag.x));
  const int32_t y = static_cast<int32_t>(-ScreenToDocY(g_Drag.y));
  int32_t* r = g_ScoreMouse.marqueeRect;
  r[0] = r[2] = x;
  r[1] = r[3] = y;
  g_PlacementMode = false;
  Drag_SetCallbacks(MarqueeDragUpdate, MarqueeDragEnd);
}

void StartPan(const WimpMouseClickBlock& click) {
  Drag_SetCallbacks(PanDragUpdate, PanDragEnd);
  g_ScoreMouse.panAnchorX = click.x;
  g_ScoreMouse.panAnchorY = -click.y;
  if (!g_ScoreMouse.panActive) Window_Invalidate(g_OutputWindow);
  g_ScoreMouse.panActive = true;
  g_PlacementMode = false;
}

void StartDrag(const WimpMouseClickBlock& click) {
  const int32_t hovered = g_ScoreHover.item;
  const int32_t caret = g_ScoreCaretState.caret;
  const int mode = g_TLPreferences.outputDragMode;
  const bool marqueeSide = (mode == 0) == Command();
  const bool itemDrag = caret >= 0 && hovered >= 0 && EditingAllowed();
  if (marqueeSide) {
    if (caret < 0 || hovered != caret) {
      if (EditingAllowed()) StartMarquee();
      return;
    }
    StartItemDrag(click.x, click.y);
    return;
  }
  if (mode == 1 && Command()) {
    StartPan(click);
  } else if (itemDrag) {
    StartItemDrag(click.x, click.y);
  } else {
    StartPan(click);
  }
}

// The chord `chord` with only its selected heads (all when all are selected; the first when none
// is), its head count rewritten.
std::vector<uint8_t> SelectedHeadsOf(const std::vector<uint8_t>& chord) {
  const int heads = chord[0] >> 3;
  const bool all = AreAllHeadsSelected(chord.data());
  std::vector<uint8_t> kept(chord.begin(), chord.begin() + 5);
  for (int h = 0; h < heads; ++h)
    if (all || g_HeadFlags[h] != 0) kept.push_back(chord[5 + h]);
  if (kept.size() == 5 && heads > 0) kept.push_back(chord[5]);
  kept[0] = static_cast<uint8_t>(((kept.size() - 5) << 3) | 4);
  return kept;
}

// An Option-click copy of a chord onto empty staff space, without Command: its first head goes to
// the staff position under the pointer (TAB: the string) and the others follow it, the accidental
// bits (TAB: the fret) kept; on a normal staff the stem takes the side of the voice, as placed
// notes do.
void MoveCopiedChordToPointer(std::vector<uint8_t>& chord, const WimpMouseClickBlock& click, int slot) {
  const bool tab = IsTabSlot(slot);
  const int position = ClampedPointerPosition(click, chord.data(), slot);
  const auto at = [tab](uint8_t head) { return tab ? head >> 5 : head & 0x1F; };
  const int delta = position - at(chord[5]);
  for (std::size_t h = 5; h < chord.size(); ++h) {
    const int moved = std::clamp(at(chord[h]) + delta, LowestPosition(slot), HighestPosition(slot));
    chord[h] = static_cast<uint8_t>(tab ? (chord[h] & 0x1F) | moved << 5 : (chord[h] & 0xE0) | moved);
  }
  if (tab) return;
  const int duration = (chord[1] >> 2) & 0x0F;
  if ((chord[4] & 0x40) != 0 && duration <= 4) return;  // a beamed eighth or shorter keeps its stem
  const int voice = (chord[4] >> 3) & 3;
  const bool down = voice == 1 || voice == 3 || (voice == 0 && position >= 16);
  chord[4] = static_cast<uint8_t>(down ? chord[4] | 0x20 : chord[4] & ~0x20);
}

// Option-click: the caret item copied to where the pointer is.
void OptionClick(const WimpMouseClickBlock& click, bool outsideStaff) {
  ScoreCaretState& s = g_ScoreCaretState;
  ScoreEditorState& e = g_ScoreEditor;
  if (s.selectionCount > 0) {
    ReportScoreMessage("ER_nocopym");
    return;
  }
  if (s.caret < 0 || e.editBuffer == nullptr) return;
  if (GetHoveredStaffRow() < 0 || outsideStaff) {
    Sys_Beep();
    return;
  }
  InvalidateCaretRedrawBox();
  // The caret's edited copy, kept aside while the target is loaded.
  std::vector<uint8_t> copy(e.editBuffer, e.editBuffer + ScoreObjectLength(e.editBuffer));
  const bool chord = (copy[0] & 7) == 4;
  const int32_t hovered = g_ScoreHover.item;
  if (hovered >= 0 && (copy[0] & 7) >= 6) {
    // A symbol or text goes onto the hovered item through the clipboard, which keeps the copy.
    CopyToClipboard();
    if (!LoadItemAsCaret(hovered)) return;
    PasteClipboard();
    if (s.caret >= 0) LoadItemAsCaret(s.caret);
    Window_Invalidate(g_OutputWindow);
    return;
  }
  if (hovered >= 0) {
    const int32_t oldCaret = s.caret;
    const bool someHeads = chord && ((copy[0] >> 3) == 1 || !AreAllHeadsSelected(copy.data()));
    if (!LoadItemAsCaret(hovered)) return;
    if (someHeads && CaretIsChord() && s.caret == hovered) {
      // One head, or some of them, Option-clicked onto another chord: the click works on that
      // chord's heads.
      const int slot = RowSlot(e.caretLine);
      const int head =
          FindHeadAtStaffPosition(click.y, slot, GetChordStaffOffset(e.editBuffer, slot), e.editBuffer);
      if (head < 0) {
        AddHeadAtPointer(click);
      } else {
        SelectOnlyHead(head);
        SetCaretRedrawBoxFromItem(s.caret);
        InvalidateCaretRedrawBox();
      }
      return;
    }
    if (!CanReplaceItem(copy.data(), e.editBuffer)) {
      LoadItemAsCaret(oldCaret);
      Sys_Beep();
      return;
    }
    if (chord && !AreAllHeadsSelected(copy.data())) copy = SelectedHeadsOf(copy);
    std::memcpy(e.editBuffer, copy.data(), copy.size());
    CommitEditedObject(true, false, true, true, false);
    e.snapshotOwed = false;
    e.editLength = ScoreObjectLength(e.editBuffer);
    Window_Invalidate(g_OutputWindow);
    return;
  }
  const int row = GetHoveredStaffRow();
  if (chord && copy[0] >> 3 > 0) {
    copy = SelectedHeadsOf(copy);
    if (!Command()) {
      MoveCopiedChordToPointer(copy, click, RowSlot(row));
      SelectAllHeads();
    }
  }
  e.caretLine = row;
  e.pointerX = ToPixels(DocX(click));
  e.pointerY = ToPixels(-DocY(click));
  if (!LoadItemAsCaret(-1)) return;
  std::memcpy(e.editBuffer, copy.data(), copy.size());
  CommitEditedObject(false, false, e.snapshotOwed, true, false);
  e.snapshotOwed = false;
  if (chord) MergeSimultaneousChords();
  e.editLength = ScoreObjectLength(e.editBuffer);
  g_ScoreHover.item = g_ScoreCaretState.caret;
  Window_Invalidate(g_OutputWindow);
}

// The waiting text over a text it may replace takes that text's place (a page text keeps the
// hovered one's position words); placement ends.
void ReplaceHoveredText(int32_t hovered) {
  ScoreEditorState& e = g_ScoreEditor;
  std::vector<uint8_t> text(e.editBuffer, e.editBuffer + ScoreObjectLength(e.editBuffer));
  const int32_t before = g_ScoreCaretState.caret;
  if (!LoadItemAsCaret(hovered) || g_ScoreCaretState.caret != hovered) {
    g_ScoreCaretState.caret = before;
    Sys_Beep();
    return;
  }
  KeepPageTextPosition(text.data(), e.editBuffer);
  std::memcpy(e.editBuffer, text.data(), text.size());
  CommitEditedObject(true, false, true, true, false);
  e.snapshotOwed = false;
  e.editLength = ScoreObjectLength(e.editBuffer);
  g_PlacementMode = false;
  UpdateScoreCursor();
  Window_Invalidate(g_OutputWindow);
}

// The placement click: a keypad note, the clipboard or the object waiting for placement.
void PlacementClick(const WimpMouseClickBlock& click, bool outsideStaff) {
  const int row = GetHoveredStaffRow();
  if (row < 0 || outsideStaff) {
    Sys_Beep();
    return;
  }
  const int32_t x = ToPixels(DocX(click));
  const int32_t y = ToPixels(-DocY(click));
  const int32_t hovered = g_ScoreHover.item;
  if (g_KeypadNotePlacing) {
    const int slot = RowSlot(row);
    EnterKeypadNote(row, x, PointerToStaffPosition(click.y, slot, 0), hovered);
    return;
  }
  if (g_ScoreClipboard.placementPending) {
    if (!PlaceClipboardAt(row, x, y)) Sys_Beep();
    return;
  }
  ScoreEditorState& e = g_ScoreEditor;
  if (e.editBuffer == nullptr) return;
  uint8_t* waiting = e.editBuffer;
  const int kind = waiting[0] & 7;
  const int sub = waiting[0] >> 3;
  const uint8_t* target = hovered >= 0 ? PageItemObject(hovered) : nullptr;
  const bool onNote = target != nullptr && ((target[0] & 7) == 4 || (target[0] & 7) == 5);
  if (kind == 7 && (sub == 5 || sub == 6 || sub == 7 || sub == 8 || sub == 17 || sub == 25) &&
      target == nullptr) {
    PlacePageText(waiting, static_cast<int32_t>(DocX(click)), static_cast<int32_t>(DocY(click)));
    g_PlacementMode = false;
    return;
  }
  if (kind == 7 && target != nullptr && CanReplaceItem(waiting, target)) {
    ReplaceHoveredText(hovered);
    return;
  }
  if (kind >= 6) {
    if (!onNote || !LoadItemAsCaret(hovered)) {
      Sys_Beep();
      return;
    }
    const uint8_t* note = PageItemObject(hovered);
    if (kind == 6 && (sub & 0x0F) == 0) {
      AttachTuplet(waiting, note);
    } else if (kind == 6 && (sub & 0x0F) == 1) {
      AttachSlur(waiting, note);
    } else if (kind == 6 && ((sub & 0x0F) == 10 || (sub & 0x0F) == 12)) {
      AttachSign(waiting, note);
    } else if (kind == 7 && (sub == 0 || sub == 1 || sub == 4 || (sub >= 21 && sub <= 23))) {
      AttachNoteText(waiting);
    } else if (kind == 7 && (sub == 9 || sub == 10)) {
      AttachSign(waiting, note);
    } else if (kind == 7 && (sub == 12 || sub == 18 || sub == 19)) {
      AttachLineText(waiting);
    } else if (kind == 7 && sub == 14) {
      AttachChordText(waiting);
    } else if (kind == 7 && sub == 15) {
      AttachFingering(waiting);
    } else {
      Sys_Beep();
      return;
    }
    g_PlacementMode = false;
    UpdateScoreCursor();
    return;
  }
  // Barlines, clefs, keys, time signatures, chords and rests: over an item they replace it when
  // they may, on empty space they go in at the pointer; placement mode stays on.
  std::vector<uint8_t> object(waiting, waiting + ScoreObjectLength(waiting));
  const int32_t before = g_ScoreCaretState.caret;
  if (target != nullptr && !CanReplaceItem(object.data(), target)) {
    Sys_Beep();
    return;
  }
  if (target == nullptr) {
    e.caretLine = row;
    e.pointerX = x;
    e.pointerY = y;
  }
  if (!LoadItemAsCaret(target != nullptr ? hovered : -1)) {
    g_ScoreCaretState.caret = before;
    Sys_Beep();
    return;
  }
  std::memcpy(e.editBuffer, object.data(), object.size());
  if (target == nullptr && e.editBuffer[0] == 0x0C) {
    const int slot = RowSlot(row);
    const int position =
        std::clamp(PointerToStaffPosition(click.y, slot, 0), LowestPosition(slot), HighestPosition(slot));
    e.editBuffer[5] = static_cast<uint8_t>(IsTabSlot(slot) ? position << 5 : position);
    const bool down = e.keypadVoice == 1 || e.keypadVoice == 3;
    e.editBuffer[4] = static_cast<uint8_t>(down ? e.editBuffer[4] | 0x20 : e.editBuffer[4] & ~0x20);
  }
  CommitEditedObject(target != nullptr, false, true, true, false);
  e.snapshotOwed = false;
  if (target == nullptr && (object[0] & 7) == 4) MergeSimultaneousChords();
  e.editLength = ScoreObjectLength(e.editBuffer);
  if (g_ScoreHover.item < 0) g_ScoreHover.item = g_ScoreCaretState.caret;
  Window_Invalidate(g_OutputWindow);
}

// Shift- or Command-click with something else selected: the multi-selection grows or shrinks.
void ExtendSelection() {
  ScoreCaretState& s = g_ScoreCaretState;
  const int32_t hovered = g_ScoreHover.item;
  if (s.selectionCount == 0 && s.caret >= 0) AppendToSelection(s.caret);
  if (Command()) {
    int at = 0;
    if (InSelection(hovered, &at)) {
      std::memmove(&s.selection[at], &s.selection[at + 1], sizeof(int16_t) * (s.selectionCount - at - 1));
      --s.selectionCount;
    } else {
      AppendToSelection(hovered);
    }
  } else {
    int lo = hovered, hi = hovered;
    for (int i = 0; i < s.selectionCount; ++i) {
      lo = i == 0 ? s.selection[i] : std::min<int>(lo, s.selection[i]);
      hi = i == 0 ? s.selection[i] : std::max<int>(hi, s.selection[i]);
    }
    for (int item = hovered; item < lo; ++item) AppendToSelection(item);
    for (int item = hi + 1; item <= hovered; ++item) AppendToSelection(item);
  }
  if (s.selectionCount > 1) {
    s.caret = -1;
    SelectAllHeads();
    InvalidateSelectionArea();
  } else if (s.selectionCount == 1) {
    MakeSoleItemCaret(s.selection[0]);
  } else {
    s.caret = hovered;
  }
}

void SingleClick(const WimpMouseClickBlock& click) {
  ScoreCaretState& s = g_ScoreCaretState;
  const int32_t hovered = g_ScoreHover.item;
  const bool somethingElse = (s.caret >= 0 && s.caret != hovered) || s.selectionCount > 0;
  if (Shift() != Command() && somethingElse && EditingAllowed() && hovered >= 0 &&
      GetHoveredStaffRow() >= 0) {
    ExtendSelection();
  } else {
    if (s.caret >= 0 && !Command()) InvalidateCaretRedrawBox();
    if (!(CaretIsChord() && Command())) ClearHeadFlags();
    if (hovered < 0 || GetHoveredStaffRow() < 0) {
      s.caret = -1;
      TellKeypad();
      return;
    }
    if (!LoadItemAsCaret(hovered)) return;
    if (CaretIsChord()) {
      const int slot = RowSlot(g_ScoreEditor.caretLine);
      const uint8_t* chord = g_ScoreEditor.editBuffer;
      const int head = FindHeadAtPointer(click.y, slot, GetChordStaffOffset(chord, slot), chord);
      if (head < 0) {
        SelectAllHeads();
      } else {
        g_ScoreItemDrag.startPosition = IsTabSlot(slot) ? chord[5 + head] >> 5 : chord[5 + head] & 0x1F;
        if (Command()) {
          ToggleHeadSelection(head, hovered);
        } else {
          SelectOnlyHead(head);
        }
      }
    } else {
      SelectAllHeads();
    }
    SetCaretRedrawBoxFromItem(s.caret);
  }
  InvalidateCaretRedrawBox();
  g_ScoreEditor.caretLine = s.caret >= 0 ? g_ScoreEditor.caretLine : GetHoveredStaffRow();
  TellKeypad();
}

// Double-click or context click on an item: the item becomes the caret and its dialog opens.
// True when the handler goes on with the general path.
bool ItemDoubleOrContextClick(const WimpMouseClickBlock& click) {
  const int32_t hovered = g_ScoreHover.item;
  const bool context = IsContextClick(click.buttons);
  const auto show = [&click](int which) { g_Hooks.showScoreItemUi(which, click.x, click.y); };
  if (hovered < 0) {
    if (context) show(kScoreItemUiCreateMenu);
    return !context;
  }
  if (g_ScoreCaretState.caret >= 0) InvalidateCaretRedrawBox();
  if (!LoadItemAsCaret(hovered)) return false;
  SetCaretRedrawBoxFromItem(hovered);
  SelectAllHeads();
  const uint8_t* object = PageItemObject(hovered);
  const int kind = object[0] & 7;
  if (kind == 7) {
    const int sub = object[0] >> 3;
    if (sub == 14) {
      g_Hooks.openScoreObjectDialog(1);
    } else if (sub == 15) {
      g_Hooks.openScoreObjectDialog(2);
    } else if (sub <= 1 || (sub >= 4 && sub <= 10) || sub == 12 || sub == 17 || (sub >= 20 && sub <= 25)) {
      g_Hooks.openScoreObjectDialog(0);
    }
    TellKeypad();
    return true;
  }
  TellKeypad();
  switch (kind) {
    case 0:
      show(kScoreItemUiBarlineMenu);
      return false;
    case 1:
      show(kScoreItemUiClefDialog);
      return true;
    case 2:
      show(kScoreItemUiKeySigDialog);
      return true;
    case 3:
      show(kScoreItemUiTimeSigDialog);
      return true;
    case 5:
      if ((object[0] & 0x08) != 0) {
        show(kScoreItemUiBarRestDialog);
        return true;
      }
      break;
    default:
      break;
  }
  if (context) {
    show(kScoreItemUiCreateMenu);
    return false;
  }
  return true;
}

}  // namespace

bool HandleScoreMouseDown(const WimpMouseClickBlock& click) {
  if (g_ScoreViewFacts.performanceMode) return true;
  if (g_ScoreMouse.marqueeActive) return false;
  SyncViewOriginToScroll();
  ScoreCaretState& s = g_ScoreCaretState;
  const int buttons = click.buttons;
  const bool hovered = g_ScoreHover.item >= 0;
  if (s.selectionCount > 0 && buttons != kClickAdjustSingle && !IsContextClick(buttons)) {
    const bool clear = Command() ? !hovered : !(hovered && Shift());
    if (clear) {
      InvalidateSelectionArea();
      s.selectionCount = 0;
    }
  }
  if (g_ScoreDragInProgress || g_ScorePageCount <= 0) return false;
  g_ScoreEditor.snapshotOwed = true;
  ScoreHotspotCode = 0;
  if (click.icon >= 4 && click.icon == GetHoveredStaffRow() + 4 && g_ScorePageBoxes.count > 0 &&
      !g_PlacementMode && !g_ScoreViewFacts.performanceMode && !g_ScoreEditLocked) {
    // A staff name: its instrument set-up (which opens on this staff) or its instrument menu.
    ScoreHotspotCode = click.icon;
    if (IsDoubleClick(buttons)) {
      g_Hooks.showScoreItemUi(kScoreItemUiInstrumentSetup, click.x, click.y);
    } else if (IsContextClick(buttons)) {
      g_Hooks.showScoreItemUi(kScoreItemUiInstrumentMenu, click.x, click.y);
      return true;
    }
    return false;
  }
  if ((IsDoubleClick(buttons) || IsContextClick(buttons)) && EditingAllowed()) {
    if (!ItemDoubleOrContextClick(click)) return false;
  }
  if (!g_ScoreHover.pointerInside) ScorePointerEntered();
  bool outsideStaff = false;
  if (const int row = GetHoveredStaffRow(); row >= 0) {
    const double x = DocX(click);
    const ScoreStaffRow& r = g_ScoreStaffRows.rows[row];
    outsideStaff = x < r.leftX - 2 || x > r.rightX + 4;
  }
  if (g_PlacementMode && buttons == kClickSelectSingle && EditingAllowed()) {
    PlacementClick(click, outsideStaff);
    return false;
  }
  switch (buttons) {
    case kClickSelectDouble:
      DoubleClickChord(click);
      TellKeypad();
      break;
    case kClickSelectDrag:
    case kClickAdjustDrag:
      StartDrag(click);
      break;
    case kClickAdjustSingle:
      if (EditingAllowed()) OptionClick(click, outsideStaff);
      break;
    case kClickSelectSingle:
      SingleClick(click);
      break;
    default:
      break;
  }
  return false;
}
