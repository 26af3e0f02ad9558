// Item dragging in the score window: the drag start, the drag limits and the tick that moves
// heads, texts, symbols, hairpins, endings, slurs and page texts.
//
// Units: pointer positions are window units (y upwards); the caret box and the drag limits are
// page pixels of the object list (y downwards); stored text offsets are half millimetres
// (pixels x 50.8 / r) and page positions fifths of a millimetre (pixels x 127 / r).
#include "score/pointer/score_item_drag.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/files/byte_reader.h"
#include "platform/input/input_events.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Moves the caret's item with the mouse, one step per null event. StartItemDrag takes the undo
// snapshot, records the grab point, start offsets and limits in g_ScoreItemDrag and registers the
// tick; ItemDragStep then edits the object in the edit buffer in place and commits it after each
// movement, and EndScoreDrag removes the tick. Chord heads move by staff positions, while other
// items move through the caret box or their stored offsets. Most stored offsets are worked out
// from the start of the drag, so rounding does not add up from tick to tick.
ScoreItemDragState g_ScoreItemDrag;

namespace {

constexpr int32_t kLargestX = 16384;

// The fallbacks here and in PixelToDoc keep the conversions from dividing by zero while no metrics
// are set.
double Resolution() { return g_ScoreMetrics.resolution > 0 ? g_ScoreMetrics.resolution : 300.0; }
double PixelToDoc() { return g_ScoreMetrics.pixelToDocument > 0 ? g_ScoreMetrics.pixelToDocument : 1.0; }

// Window units to page pixels: a length, and positions.
double WindowLengthToPixels(int32_t n) { return ScreenToDocLength(n) / PixelToDoc(); }
int32_t PointerPixelX(int32_t x) { return static_cast<int32_t>(ScreenToDocX(x) / PixelToDoc()); }
// The inner sign change suits the view's conversion, the outer one turns the upward result into
// the object list's downward y.
int32_t PointerPixelY(int32_t y) { return static_cast<int32_t>(-ScreenToDocY(-y) / PixelToDoc()); }

// Cut off towards zero: 60 pixels at a resolution of 300 are 10.16 and give 10.
int32_t HalfMillimetres(double pixels) { return static_cast<int32_t>(pixels * 50.8 / Resolution()); }

int SubKind(const uint8_t* object) { return object[0] >> 3; }
bool IsText(const uint8_t* object) { return (object[0] & 7) == 7; }
// Bit 7 is ignored in both tests. 0x0E is kind 6 with sub-kind 1, and the second test adds
// sub-kind 2.
bool IsSlurOrTie(const uint8_t* object) {
  return (object[0] & 7) == 6 && ((object[0] & 0x7F) == 0x0E || ((object[0] >> 3) & 0x0F) == 2);
}
// Texts whose stored offsets place them from their note: sub-kinds 0, 1, 4, 9, 10, 12, 14, 21-24.
constexpr uint32_t kNoteAttachedTexts = 1u << 0 | 1u << 1 | 1u << 4 | 1u << 9 | 1u << 10 | 1u << 12 |
                                        1u << 14 | 1u << 21 | 1u << 22 | 1u << 23 | 1u << 24;
bool IsNoteAttachedText(int sub) { return sub >= 0 && sub < 32 && (kNoteAttachedTexts >> sub & 1) != 0; }
bool IsPageText(int sub) {
  return sub == 5 || sub == 6 || sub == 7 || sub == 8 || sub == 17 || sub == 20 || sub == 25;
}
bool IsHairpin(int sub) { return sub == 18 || sub == 19; }

int Field() { return TextFieldOffset(g_ScoreStreamVersion); }
uint16_t Word(const uint8_t* at) { return ByteReader(at, 2).U16(); }
// Stores the low 16 bits, low byte first: 0x1234 becomes 34 12.
void PutWord(uint8_t* at, int32_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int RowSlot(int row) {
  return row >= 0 && row < g_ScoreStaffRows.count ? g_ScoreStaffRows.rows[row].slot : -1;
}
bool IsTabSlot(int slot) {
  return slot >= 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
}
int HighestPosition(int slot) {
  return IsTabSlot(slot) ? g_ScoreDocument.descriptors[slot].lineCount - 1 : 31;
}
int LowestPosition(int slot) { return IsTabSlot(slot) ? 0 : 1; }
// A tab head keeps its string in the top three bits, other heads their position in the low five:
// 0x65 reads as string 3 or as position 5.
int HeadValue(int slot, uint8_t head) { return IsTabSlot(slot) ? head >> 5 : head & 0x1F; }

// The voice of a chord or rest, -1 for other kinds.
int VoiceOf(const uint8_t* object) {
  if (object == nullptr) return -1;
  // Rests and chords keep the voice in different bytes, so the kind must be tested first.
  if ((object[0] & 7) == 5) return object[1] >> 6;
  if ((object[0] & 7) == 4) return (object[4] >> 3) & 3;
  return -1;
}

// The staff position under the pointer for the caret chord: clamped, and kept at the previous
// target when it is taken (TAB: by a head on that string; other staves: by two heads).
int TargetPosition(int32_t y, const uint8_t* chord, int slot) {
  const int at = std::clamp(
      PointerToStaffPositionFrom(y, slot, GetChordStaffOffset(chord, slot), g_ScoreItemDrag.startRowMiddleY),
      LowestPosition(slot), HighestPosition(slot));
  const int heads = chord[0] >> 3;
  int taken = 0;
  for (int h = 0; h < heads; ++h) {
    if (HeadValue(slot, chord[5 + h]) == at) ++taken;
  }
  // Returning the previous target means no movement, so the heads wait until the pointer reaches a
  // free place.
  if (taken >= (IsTabSlot(slot) ? 1 : 2)) return g_ScoreItemDrag.targetPosition;
  return at;
}

// Moves the selected heads by the target's distance from the start, reduced so that every one
// stays in range. True when a head moved.
bool MoveSelectedHeads(uint8_t* chord, int slot) {
  ScoreItemDragState& d = g_ScoreItemDrag;
  int delta = d.targetPosition - d.startPosition;
  const int heads = std::min(chord[0] >> 3, kHeadFlagCount);
  const int low = LowestPosition(slot), high = HighestPosition(slot);
  for (int h = 0; h < heads; ++h) {
    if (g_HeadFlags[h] == 0) continue;
    const int value = HeadValue(slot, chord[5 + h]);
    // Each selected head narrows the shared distance. With heads at 28 and 30 and a distance of 5,
    // the first cuts it to 3 and the second to 1, so both rise by 1 and keep their interval.
    delta = std::clamp(delta, low - value, high - value);
  }
  // Done even when nothing can move, so that the next tick counts only the travel from here on.
  d.startPosition = d.targetPosition;
  if (delta == 0) return false;
  for (int h = 0; h < heads; ++h) {
    if (g_HeadFlags[h] == 0) continue;
    const int value = HeadValue(slot, chord[5 + h]) + delta;
    // The bits beside the position belong to the same head and must survive the change.
    chord[5 + h] = static_cast<uint8_t>(IsTabSlot(slot) ? (chord[5 + h] & 0x1F) | (value << 5)
                                                        : (chord[5 + h] & 0xE0) | value);
  }
  // Moved heads can pass heads that were not selected, so the order has to be set up again, with
  // the selection flags following their heads.
  SortHeadsKeepingFlags(chord);
  return true;
}

// Sideways movement of a non-chord item or of a chord between its neighbours.
void MoveSideways(uint8_t* object, int32_t x) {
  ScoreItemDragState& d = g_ScoreItemDrag;
  ScoreEditorState& e = g_ScoreEditor;
  // Measured from the last applied point, which stays at the drag start for all but page texts.
  const double dx = WindowLengthToPixels(x - d.lastAppliedX);
  if (IsSlurOrTie(object) && d.moveStart && d.moveEnd) {
    // A slur held as a whole changes its byte by a quarter of the travel since the last tick, so
    // 10 units add 2; the caret box stays put.
    object[3] = static_cast<uint8_t>(std::clamp(object[3] + (x - d.lastTickX) / 4, 8, 120));
    return;
  }
  // The grab offset keeps the grabbed point under the pointer, and the limits apply to the left
  // edge.
  const int32_t left = std::clamp(PointerPixelX(x) - d.grabOffsetX, d.minX, d.maxX);
  if (d.moveStart) e.caretBox[0] = left;
  if (d.moveEnd) e.caretBox[1] = left + d.boxWidth;
  // When one end is dragged past the other the two change places, so left never exceeds right.
  if (e.caretBox[0] > e.caretBox[1]) std::swap(e.caretBox[0], e.caretBox[1]);
  if (!IsText(object)) return;
  const int sub = SubKind(object);
  uint8_t* f = object + Field();
  if (IsPageText(sub)) {
    // Page texts store an absolute place taken from the box just moved: 300 pixels at a resolution
    // of 300 give 127.
    PutWord(f, static_cast<int32_t>(e.caretBox[0] * 127 / Resolution()));
  } else if (sub == 9 || sub == 10 || sub == 14 || (sub == 12 && d.moveStart)) {
    // The stored byte is the start offset plus the whole travel, limited to 127 either way because
    // one bit holds the sign.
    f[0] = IntToSignMagnitude8(std::clamp(d.startOffsetX + HalfMillimetres(dx), -127, 127));
  } else if (sub == 12) {
    f[2] = static_cast<uint8_t>(
        std::clamp(static_cast<int32_t>(ScreenToDocLength(x - d.lastAppliedX)) / 64, 1, 255));
  } else if (IsHairpin(sub) && !(d.moveStart && d.moveEnd)) {
    // Dragging the end to the right widens the hairpin, dragging the start to the right narrows
    // it. A width of 100 pixels plus 20 at a resolution of 300 is stored as 120 * 50.8 / 300 = 20.
    const double towards = d.moveEnd ? dx : -dx;
    PutWord(f + 3, std::clamp(HalfMillimetres(d.boxWidth + towards), 1, 65535));
    if (d.moveStart) {
      // The start moves with the pointer while the end stays: the start offset follows.
      PutWord(f, IntToSignMagnitude16(std::clamp(d.startOffsetX + HalfMillimetres(dx), -32767, 32767)));
    }
  }
}

// Up-and-down movement of texts and symbols.
void MoveUpDown(uint8_t* object, int32_t y) {
  ScoreItemDragState& d = g_ScoreItemDrag;
  ScoreEditorState& e = g_ScoreEditor;
  const double dyUp = WindowLengthToPixels(y - d.lastAppliedY);
  // With a factor of 1 this is 16384, the same bound as for x.
  const int32_t largestY = d.yFactor << 14;
  const int32_t top = std::clamp(PointerPixelY(y) - d.grabOffsetY, 0, largestY);
  if (IsSlurOrTie(object)) {
    if (d.moveStart && d.moveEnd) {
      // Half the travel since the last tick, subtracted because window y grows upwards: 10 units
      // up lower the value by 5.
      object[4] =
          IntToSignMagnitude8(std::clamp(DecodeSignedByte(object[4]) - (y - d.lastTickY) / 2, -127, 127));
    } else if (d.moveStart) {
      e.caretBox[2] = top;
    } else {
      e.caretBox[3] = top + d.boxHeight;
    }
  } else {
    e.caretBox[2] = top;
    e.caretBox[3] = top + d.boxHeight;
  }
  if (IsText(object)) {
    const int sub = SubKind(object);
    uint8_t* f = object + Field();
    if (IsNoteAttachedText(sub)) {
      // Note-attached texts count their offset upwards, so the upward travel is added.
      f[1] = IntToSignMagnitude8(std::clamp(d.startOffsetY + HalfMillimetres(dyUp), -127, 127));
    } else if (IsPageText(sub)) {
      PutWord(f + 2, static_cast<int32_t>(e.caretBox[2] * 127 / Resolution()));
    } else if (IsHairpin(sub)) {
      // Hairpin offsets count downwards, so upward travel is subtracted.
      const int32_t moved = std::clamp(d.startOffsetY - HalfMillimetres(dyUp), -127, 127);
      // Must be taken before f[2] is overwritten. With both ends held, the far end gets the same
      // change and the slope stays: offsets 10 and 14 with 4 upwards become 6 and 10.
      const int32_t change = moved - DecodeSignedByte(f[2]);
      if (d.moveStart) f[2] = IntToSignMagnitude8(moved);
      if (d.moveEnd) f[5] = IntToSignMagnitude8(std::clamp(DecodeSignedByte(f[5]) + change, -127, 127));
    }
  }
  Window_Invalidate(g_OutputWindow);
}

// An attached text or hairpin dragged past the centre of a neighbouring staff line moves to the
// first chord of the line nearest the pointer: deleted from its old place, its vertical offset
// taken again from the new line's centre, and inserted at that chord the way attaching places it
// (a text after its note, a hairpin before). True when it moved; the tick then ends.
bool MoveToOtherLine(const uint8_t* object, int32_t x, int32_t y) {
  ScoreEditorState& e = g_ScoreEditor;
  ScoreItemDragState& d = g_ScoreItemDrag;
  const int line = e.caretLine;
  const int rows = g_ScoreStaffRows.count;
  if (line < 0 || line >= rows) return false;
  const auto centre = [](int k) { return -g_ScoreStaffRows.rows[k].middleY; };  // y downwards
  const double pointerY = -ScreenToDocY(-y);
  // The pointer has to pass the neighbour's centre, not just the halfway line, so small movements
  // between two staves do not make the text jump.
  const bool above = line > 0 && pointerY < centre(line - 1);
  const bool below = line + 1 < rows && pointerY > centre(line + 1);
  if (!above && !below) return false;
  int target = -1;
  double nearest = 0;
  for (int k = 0; k < rows; ++k) {
    // All rows are compared, so a fast drag can skip several lines in one tick.
    const double distance = std::abs(pointerY - centre(k));
    if (target < 0 || distance < nearest) {
      target = k;
      nearest = distance;
    }
  }
  int chord = -1;
  for (int i = 0; i < g_ScorePageBoxes.count && chord < 0; ++i) {
    const uint8_t* other = PageItemObject(i);
    if (g_ScorePageBoxes.boxes[i].staffRow == target && other != nullptr && (other[0] & 7) == 4) chord = i;
  }
  // Has to be settled before the deletion below: with no chord to attach to, the text stays where
  // it is.
  if (target == line || chord < 0) return false;
  // A copy is needed because the object is deleted and another item loaded before the bytes are
  // written back.
  std::vector<uint8_t> text(object, object + ScoreObjectLength(object));
  const int32_t caret = g_ScoreCaretState.caret;
  DeleteCaretObject(false, true);
  // Deleting moves later items down by one: with the caret at 12, chord 20 becomes 19.
  if (chord > caret) --chord;
  // The start point moves by the distance between the two centres. If the new line is 200 window
  // units lower and the pointer went down 210, only 10 downwards remain as travel.
  d.lastAppliedY -= static_cast<int32_t>(DocLengthToScreen(centre(target) - centre(line)));
  const int sub = SubKind(text.data());
  uint8_t* f = text.data() + Field();
  const int32_t moved = HalfMillimetres(WindowLengthToPixels(y - d.lastAppliedY));
  if (IsHairpin(sub)) {
    f[2] = IntToSignMagnitude8(std::clamp(d.startOffsetY - moved, -127, 127));
  } else {
    f[1] = IntToSignMagnitude8(std::clamp(d.startOffsetY + moved, -127, 127));
  }
  SetHoveredStaffRow(target);
  if (!LoadItemAsCaret(chord)) return true;
  e.editBuffer = e.templates[7];
  // The moved text goes into the text template, because loading the chord made that the edited
  // object.
  std::copy(text.begin(), text.end(), e.editBuffer);
  e.editLength = 0;
  e.insertBefore = IsHairpin(sub);
  CommitEditedObject(false, false, false, true, false);
  // The length was 0 for the insertion; later ticks need the real one for the text they now edit.
  e.editLength = ScoreObjectLength(e.editBuffer);
  // A pointer held still after the jump must not count as movement on the next tick.
  d.lastTickX = x;
  d.lastTickY = y;
  Window_Invalidate(g_OutputWindow);
  return true;
}

}  // namespace

void ComputeNoteDragLimits() {
  ScoreItemDragState& d = g_ScoreItemDrag;
  d.yFactor = 1;
  d.minX = 0;
  d.maxX = kLargestX;
  const int32_t caret = g_ScoreCaretState.caret;
  const uint8_t* object = PageItemObject(caret);
  // Kinds 6 and 7 are not bound to a place between neighbours and keep the full range from 0 to
  // 16384.
  if (object == nullptr || (object[0] & 7) >= 6) return;
  const int line = g_ScorePageBoxes.boxes[caret].staffRow;
  if (line >= 0 && line < g_ScoreStaffRows.count) {
    d.minX = static_cast<int32_t>(g_ScoreStaffRows.rows[line].leftX / PixelToDoc());
    d.maxX = static_cast<int32_t>(g_ScoreStaffRows.rows[line].rightX / PixelToDoc());
  }
  const int voice = VoiceOf(object);
  const auto decide = [&](int item, bool backward) {
    const uint8_t* other = PageItemObject(item);
    if (other == nullptr) return false;
    // Symbols, texts and invisible markers do not limit the movement; the search goes on to the
    // next item.
    if ((other[0] & 7) >= 6 || IsInvisibleMarker(other)) return false;
    const int otherVoice = VoiceOf(other);
    // Such a neighbour stops the item at its facing edge. One of another voice, or a hidden one,
    // lets the item reach as far as its far edge, so the two may overlap.
    const bool near =
        otherVoice < 0 || voice < 0 || (otherVoice == voice && IsObjectShown(other) && IsObjectShown(object));
    const int32_t* box = g_PageLayout.objectBoxes[item];
    if (backward) {
      d.minX = near ? box[1] : box[0];
    } else {
      d.maxX = near ? box[0] : box[1];
    }
    return true;
  };
  const auto onLine = [&](int item) {
    const int row = g_ScorePageBoxes.boxes[item].staffRow;
    // Items without a row do not end the search, since they say nothing about a change of line.
    return row == line || row < 0;
  };
  for (int i = caret - 1; i >= 0 && onLine(i); --i) {
    if (decide(i, true)) break;
  }
  for (int i = caret + 1; i < g_ScorePageBoxes.count && onLine(i); ++i) {
    if (decide(i, false)) break;
  }
  const int32_t* own = g_PageLayout.objectBoxes[caret];
  // The limits are for the left edge, so the item's own width comes off the right one: with 400 on
  // the right and a width of 30, the edge may go to 370.
  if (own[0] < own[1]) {
    d.maxX -= own[1] - own[0];
  } else {
    // A box without width in the object list is replaced by the page box, turned into pixels.
    const ObjectBox& b = g_ScorePageBoxes.boxes[caret];
    d.maxX -= static_cast<int32_t>((b.right - b.left) / PixelToDoc());
  }
}

void StartItemDrag(int32_t x, int32_t y) {
  ScoreEditorState& e = g_ScoreEditor;
  ScoreItemDragState& d = g_ScoreItemDrag;
  const int32_t caret = g_ScoreCaretState.caret;
  if (caret < 0 || caret >= g_ScorePageBoxes.count || e.editBuffer == nullptr) return;
  uint8_t* object = e.editBuffer;
  const int slot = RowSlot(e.caretLine);
  if ((object[0] & 7) == 4) {
    const int at = PointerToStaffPosition(y, slot, GetChordStaffOffset(object, slot));
    // The row's middle is fixed for the whole drag, so TargetPosition keeps measuring from the
    // starting staff when the pointer wanders over another one.
    d.startRowMiddleY = HoveredRowMiddleY(GetChordStaffOffset(object, slot));
    if (at >= LowestPosition(slot) && at <= HighestPosition(slot)) d.startPosition = at;
  }
  Drag_SetCallbacks(nullptr, EndScoreDrag);
  // The snapshot must precede the first change, because Escape returns to it and the ticks commit
  // straight into the score.
  SaveScoreUndoState();
  e.snapshotOwed = false;
  d.horizontalEngaged = d.verticalEngaged = false;
  // Both ends move by default; the tests on thirds and halves below can narrow this and so must
  // run later.
  d.moveStart = d.moveEnd = true;
  d.lastAppliedX = d.lastTickX = x;
  d.lastAppliedY = d.lastTickY = y;
  d.boxWidth = e.caretBox[1] - e.caretBox[0];
  d.boxHeight = e.caretBox[3] - e.caretBox[2];
  // The distance from the box's corner to the pointer, so that the item does not jump to the
  // pointer on the first step.
  d.grabOffsetX = PointerPixelX(x) - e.caretBox[0];
  d.grabOffsetY = PointerPixelY(y) - e.caretBox[2];
  const ObjectBox& b = g_ScorePageBoxes.boxes[caret];
  d.startExtent[0] = b.left;
  d.startExtent[1] = b.right;
  d.startExtent[2] = b.top;
  d.startExtent[3] = b.bottom;
  ComputeNoteDragLimits();
  const int32_t docX = static_cast<int32_t>(ScreenToDocX(x));
  if (IsText(object)) {
    const int sub = SubKind(object);
    const uint8_t* f = object + Field();
    if (IsNoteAttachedText(sub)) {
      d.startOffsetX = DecodeSignedByte(f[0]);
      d.startOffsetY = DecodeSignedByte(f[1]);
    } else if (IsHairpin(sub)) {
      // A hairpin stores its sideways offset as a word and the vertical one in the byte after it,
      // unlike the two single bytes of a note-attached text.
      d.startOffsetX = DecodeSignedWord(Word(f));
      d.startOffsetY = DecodeSignedByte(f[2]);
      HoveredItemThird(docX, false);
    }
    if (sub == 12) {
      HoveredItemHalf(docX, false);
      // With the start not held, neither box edge moves, and MoveSideways changes the stored third
      // byte instead.
      if (!d.moveStart) d.moveEnd = false;
    }
  } else if ((object[0] & 0x7F) == 0x0E) {
    HoveredItemThird(docX, false);
  }
  Event_RegisterHandler(kNullEventKind, g_OutputWindow, kNullEventWildcardIcon, ItemDragTick);
  // Equal values give a distance of 0, so no head moves until the pointer reaches another
  // position.
  d.targetPosition = d.startPosition;
  e.editLength = ScoreObjectLength(object);
  g_ScoreDragInProgress = true;
}

bool ItemDragTick(NullEventBlock*, int64_t) {
  // The flag is the only sign the tick gets that the drag is over, so it is tested before anything
  // is read or edited.
  if (!g_ScoreDragInProgress) {
    // Escape ended the drag by undoing to its snapshot: the tick goes too.
    Event_DeregisterHandler(kNullEventKind, g_OutputWindow, kNullEventWildcardIcon, ItemDragTick);
    return false;
  }
  PointerBlock pointer;
  Wimp_ReadPointer(&pointer);
  ItemDragStep(pointer.x, pointer.y);
  return false;
}

void ItemDragStep(int32_t x, int32_t y) {
  ScoreItemDragState& d = g_ScoreItemDrag;
  ScoreEditorState& e = g_ScoreEditor;
  if (g_ScoreCaretState.caret < 0 || e.editBuffer == nullptr) return;
  // The window may have scrolled since the last tick, and the conversions below rely on the view
  // origin.
  SyncViewOriginToScroll();
  uint8_t* object = e.editBuffer;
  const bool chord = (object[0] & 7) == 4;
  const int slot = RowSlot(e.caretLine);
  const int previousTarget = d.targetPosition;
  // A pointer held still asks for no movement, even when an edit laid the page out again under it.
  if (chord && y != d.lastTickY) d.targetPosition = TargetPosition(y, object, slot);
  // Once the pointer has gone far enough the direction stays engaged, so small movements count
  // from then on, even back to the start.
  if (IsHorizontallyDraggable(object) && std::abs(x - d.lastAppliedX) >= kDragEngageUnits)
    d.horizontalEngaged = true;
  if (IsVerticallyDraggable(object) && std::abs(y - d.lastAppliedY) >= kDragEngageUnits)
    d.verticalEngaged = true;
  const bool sideways = d.horizontalEngaged && x != d.lastTickX;
  const bool upDown = d.verticalEngaged && y != d.lastTickY;
  // A chord acts on a new staff position or on sideways travel; upward travel within one position
  // is not enough.
  if (chord ? (d.targetPosition == previousTarget && !sideways) : (!sideways && !upDown)) {
    d.lastTickX = x;
    d.lastTickY = y;
    // The tick point is still stored, so that the next tick compares with the latest pointer
    // place.
    return;
  }
  if (chord) MoveSelectedHeads(object, slot);
  if (sideways) MoveSideways(object, x);
  if (upDown) MoveUpDown(object, y);
  // Has to follow MoveUpDown and end the step when it succeeds, since the text then sits in
  // another buffer and `object` no longer points to it.
  if (upDown && IsText(object) && (IsNoteAttachedText(SubKind(object)) || IsHairpin(SubKind(object))) &&
      MoveToOtherLine(object, x, y))
    return;
  if (IsText(object) && IsPageText(SubKind(object))) {
    // Page texts store absolute places, so nothing needs the travel from the drag start, and the
    // reference point can follow the pointer.
    d.lastAppliedX = x;
    d.lastAppliedY = y;
  }
  Window_Invalidate(g_OutputWindow);
  // Read before the commit, which may change it.
  const int32_t offsetX = g_PageLayout.offsetX;
  CommitEditedObject(true, false, false, true, false);
  // The automatic margins may have moved the page's content (and the caret box with it): the
  // sideways limits move along.
  d.minX -= g_PageLayout.offsetX - offsetX;
  // If the offset grows from 40 to 50, both limits drop by 10.
  d.maxX -= g_PageLayout.offsetX - offsetX;
  e.editLength = ScoreObjectLength(object);
  d.lastTickX = x;
  d.lastTickY = y;
}

int EndScoreDrag() {
  // No commit is needed here, as each step has already written its change to the score.
  Event_DeregisterHandler(kNullEventKind, g_OutputWindow, kNullEventWildcardIcon, ItemDragTick);
  g_ScoreDragInProgress = false;
  // The score no longer matches the state saved at the start of the drag.
  g_ScoreUndoUpToDate = false;
  Window_Invalidate(g_OutputWindow);
  return 0;
}

void ResetScoreItemDragForTests() { g_ScoreItemDrag = ScoreItemDragState(); }
