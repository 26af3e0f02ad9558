// The staff stream editor: loading the caret object, writing, replacing and deleting it, the
// all-staff forms and their per-staff workers, and the item lookups.
#include "score/staff/staff_stream_editor.h"

#include <algorithm>
#include <cstring>

#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/files/score_undo.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/bar_tidying.h"
#include "score/staff/staff_line_changes.h"
#include "score/theory/staff_respelling.h"
#include "score/view/score_view.h"

namespace {

// Edits the byte streams of the staves at the caret. LoadCaretObject picks the caret item and
// copies its object into the template of its kind; CommitEditedObject and WriteEditedObject put
// that buffer back into the stream, and DeleteCaretObject cuts the object out. Objects shared by
// the staves go through the all-staff functions, which find the matching place in the other
// streams and call a worker per staff. The item table holds stream offsets, so a splice has to be
// paired with a shift of those offsets, and the caret, hover and selection indices must follow
// opened or removed entries.
constexpr int kNoLine = 0x10000;

StaffStream& Stream(int s) { return g_ScoreDocument.staves[s]; }

bool ValidItem(int item) { return item >= 0 && item < g_ScorePageBoxes.count; }

bool ValidStream(int s) { return s >= 0 && s < kScoreStreamCount && Stream(s).bytes != nullptr; }

// The length of the object at `offset` of stream `s`, 0 when it does not lie whole in the stream.
int32_t ObjectLengthAt(int s, int32_t offset) {
  if (!ValidStream(s) || offset < 0 || offset >= Stream(s).length) return 0;
  const StaffStream& st = Stream(s);
  const int n =
      ScoreObjectLengthIn(st.bytes + offset, static_cast<size_t>(st.length - offset), g_ScoreStreamVersion);
  return n < 1 || n > st.length - offset ? 0 : n;
}

// The edit buffer's length, 0 when it holds no object.
int32_t EditLengthOf(const uint8_t* buffer) {
  if (buffer == nullptr) return 0;
  const int n = ScoreObjectLengthIn(buffer, kEditTemplateBytes, g_ScoreStreamVersion);
  return n < 1 || n > kEditTemplateBytes ? 0 : n;
}

// The low three bits of an object's first byte give its kind: 0x51 is kind 1, 0x82 kind 2, 0x96
// kind 6. The higher bits vary within a kind.
int KindOf(uint8_t first) { return first & 7; }

bool IsClefOrKey(uint8_t first) { return KindOf(first) == 1 || KindOf(first) == 2; }

// The anchor box (object list) of `item`, or the caret box when the list has no entry for it.
void AnchorOf(int item, int32_t out[4]) {
  if (item >= 0 && item < g_PageLayout.itemCount) {
    std::copy(g_PageLayout.objectBoxes[item], g_PageLayout.objectBoxes[item] + 4, out);
  } else {
    std::copy(g_ScoreEditor.caretBox, g_ScoreEditor.caretBox + 4, out);
  }
}

// Checks that stream `s` may grow by `delta` bytes and makes the room: "ER_stafflong" past the
// limit, "ER_memao" when the buffer cannot grow. Nothing changes on refusal.
bool MakeRoom(int s, int32_t delta) {
  if (delta <= 0) return true;
  if (Stream(s).length > kStaffStreamMaxBytes - delta) {
    ReportScoreMessage("ER_stafflong");
    return false;
  }
  if (!GrowStaffStream(s, std::max(4, delta))) {
    ReportScoreMessage("ER_memao");
    return false;
  }
  return true;
}

// Replaces `removed` bytes at `offset` of stream `s` by `n` bytes (the room already made), with
// the page starts of the later pages; gives spare capacity back after a shrink.
void SpliceBytes(int s, int32_t offset, int32_t removed, const uint8_t* bytes, int32_t n) {
  // Replacing 3 bytes at 20 by 5 moves the tail from 23 to 25 and lengthens the stream by 2. A
  // deletion passes a null `bytes` with `n` 0, so the copy is skipped. Giving capacity back can
  // replace the buffer, so take pointers into the stream anew after this call.
  StaffStream& st = Stream(s);
  const int32_t delta = n - removed;
  std::memmove(st.bytes + offset + n, st.bytes + offset + removed,
               static_cast<size_t>(st.length - offset - removed));
  if (n > 0) std::memcpy(st.bytes + offset, bytes, static_cast<size_t>(n));
  st.length += delta;
  ShiftLaterPageStarts(s, delta);
  if (delta < 0) GrowStaffStream(s, delta);
}

// Every item-table entry of staff `s` at or behind `from` (but `except`) moves by `delta`.
void ShiftStaffOffsets(int s, int32_t from, int32_t delta, int except) {
  // The caller chooses `from`: an insertion passes its own offset, so the object that stood there
  // moves too, and excepts the new entry. A replacement or deletion passes the offset + 1, so an
  // entry at the object itself stays.
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    ObjectBox& b = g_ScorePageBoxes.boxes[i];
    if (i != except && b.staffSlot == s && b.offset >= from) b.offset += delta;
  }
}

// The index moves of an opened (+1) or removed (-1) entry at `index` for the hovered item and
// the selection; the caret is the caller's.
void FollowEntry(int32_t& value, int index, int step) {
  // With `index` 5, opening turns 5 into 6, while removing turns 6 into 5 and leaves 5 alone; a
  // caller that removes the entry has to clear an index equal to it. Negative values mean no item
  // and stay.
  if (value < 0) return;
  if (step > 0 && value >= index) ++value;
  if (step < 0 && value > index) --value;
}

void RedrawAfter(int line, int item) {
  if (line >= 0) {
    g_Hooks.redrawStaffBand(line);
  } else if (ValidItem(item)) {
    Window_Invalidate(g_OutputWindow);
  }
}

// The object-list box of a new item, pulled left as a chord or rest is drawn from its anchor.
void NewItemBox(const uint8_t* object, int staff, int32_t box[4]) {
  std::copy(g_ScoreEditor.caretBox, g_ScoreEditor.caretBox + 4, box);
  // The pull is divided by the page scale, so it grows as the scale falls. At scale 50, `f` is 0.5
  // and a chord moves 4 / 0.5 = 8 to the left, or 4 on a TAB staff. The floor of 0.01 prevents a
  // division by zero.
  const double f = std::max(0.01, PageImageScale(g_PageLayout) / 100);
  double pull = 0;
  if (KindOf(object[0]) == 4) {
    pull = (g_ScoreDocument.descriptors[staff].tabStaff ? 2 : 4) / f;
    if ((object[4] & 0x23) == 1) pull += 1 / f;
  } else if (KindOf(object[0]) == 5) {
    pull = 3 / f;
  }
  box[0] -= static_cast<int32_t>(pull);
  box[1] -= static_cast<int32_t>(pull);
  if (object[0] == 0x0E || object[0] == 0x8E) {
    box[2] = box[3] = g_ScoreEditor.caretBox[3];
  } else {
    box[3] = box[2] = g_ScoreEditor.caretBox[2];
  }
}

// Kinds 0 and 3 go into all staves. A bar rest does so when inserted only if it covers more than
// one bar, but on replacement at any count. A key signature needs the Command key held and
// `oneStaffOnly` false.
bool IsAllStaffObject(const uint8_t* object, bool inserting, bool oneStaffOnly) {
  switch (KindOf(object[0])) {
    case 0:
    case 3:
      return true;
    case 5:
      return IsBarRest(object) && !(inserting && BarRestCount(object) <= 1);
    case 2:
      return !oneStaffOnly && Key_IsPressed(kKeyCommand, true);
    default:
      return false;
  }
}

// Writes the edit buffer's voice into a new chord, rest or symbol, and into the symbols before a
// chord back to the previous chord (slurs keep theirs).
void ApplyVoice(int s, int32_t offset, int item) {
  uint8_t* object = Stream(s).bytes + offset;
  // The voice is cut to 0 to 3 and sits in different bits per kind. Voice 2 becomes 0x80 in byte 2
  // of a symbol or byte 1 of a rest, and 0x10 in byte 4 of a chord.
  const int voice = g_ScoreEditor.keypadVoice & 3;
  switch (KindOf(object[0])) {
    case 6:
      object[2] = static_cast<uint8_t>((object[2] & 0x3F) | voice << 6);
      break;
    case 5:
      object[1] = static_cast<uint8_t>((object[1] & 0x3F) | voice << 6);
      break;
    case 4:
      object[4] = static_cast<uint8_t>((object[4] & 0xE7) | voice << 3);
      // The walk goes back through the item table and ends at another staff, an unreadable object
      // or the previous chord, so symbols belonging to that chord keep their voice.
      for (int i = item - 1; i >= 0; --i) {
        const ObjectBox& b = g_ScorePageBoxes.boxes[i];
        if (b.staffSlot != s || ObjectLengthAt(s, b.offset) == 0) break;
        uint8_t* before = Stream(s).bytes + b.offset;
        if (KindOf(before[0]) == 4) break;
        if (KindOf(before[0]) == 6 && (before[0] & 0x7F) != 0x0E) {
          before[2] = static_cast<uint8_t>((before[2] & 0x3F) | voice << 6);
        }
      }
      break;
    default:
      break;
  }
}

// A percussion clef overwrites the later clefs of its staff on the page that are not hidden.
void SpreadPercussionClef(int s, int32_t offset) {
  StaffStream& st = Stream(s);
  const uint8_t first = st.bytes[offset], second = st.bytes[offset + 1];
  // The walk starts behind the two bytes just written and ends at the page mark. Two bytes are
  // overwritten in place, so no offset or page start has to move.
  ForEachScoreObject(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion,
                     static_cast<size_t>(offset + 2), [&](size_t at, const uint8_t* object, int) {
                       if (object[0] == LayoutMarkPageStart) return false;
                       if (KindOf(object[0]) == 1 && (object[1] & 0x08) == 0) {
                         st.bytes[at] = first;
                         st.bytes[at + 1] = second;
                       }
                       return true;
                     });
}

// Rewrites the notes behind `from` of staff `s` for the clef or key signature `object`.
void RespellFor(int s, int32_t from, const uint8_t* object) {
  if (KindOf(object[0]) == 1) {
    // The clef type is bits 3 to 6 of the first byte, for instance 10 for 0x51, and the octave
    // code the low three bits of the second. The key is kept.
    RespellStaffFrom(s, from, true, false, kRespellOwnTransposition, (object[0] >> 3) & 0x0F, object[1] & 7,
                     kRespellKeep);
  } else {
    // A key object with the top bit set gives no key number of its own here; the key in force at
    // `from` is used instead.
    const int key = (object[0] & 0x80) != 0 ? StaffStateAt(s, from).keyNumber : KeyNumberOfObject(object[0]);
    RespellStaffFrom(s, from, true, false, kRespellOwnTransposition, kRespellKeep, kRespellKeep, key);
  }
}

// Where the object at `offset` of stream `s` stands among the all-staff objects of its sort:
// the system of the page, the bar of the system and the occurrence within the bar.
struct AllStaffPlace {
  int system = 0, bar = 0, occurrence = 0;
};

bool SameSort(const uint8_t* a, const uint8_t* b) {
  // `a` is the pattern and `b` the candidate. Layout marks must be the same byte, while any bar
  // line matches a bar line of another type. Kinds 3 and 5 check the candidate alone for the form
  // shared by the staves.
  if (IsLayoutMark(a[0]) || IsLayoutMark(b[0])) return a[0] == b[0];
  if (KindOf(a[0]) != KindOf(b[0])) return false;
  switch (KindOf(a[0])) {
    case 0:
      return IsBarLineObject(b[0]);
    case 5:
      return IsBarRest(b) && BarRestCount(b) > 1;
    case 3:
      return (b[1] & 0x80) == 0;
    default:
      return true;
  }
}

int32_t PageStartOf(int s) {
  const int page = g_ScoreCurrentPage;
  if (page < 1 || page > g_ScorePageCount) return 0;
  return std::clamp(g_ScorePageStarts[page - 1].offsets[s], 0, Stream(s).length);
}

// Walks stream `s` from the page start; `visit(offset, object, place)` with the place of every
// object of the sort of `pattern`; stops when it returns false.
template <typename Visit>
void WalkSort(int s, const uint8_t* pattern, Visit visit) {
  // Counting restarts with each system and bar. Behind one system end and two bar lines, the first
  // matching object has the place system 1, bar 2, occurrence 0, and the same place is then sought
  // in the other staves.
  AllStaffPlace place;
  StaffStream& st = Stream(s);
  ForEachScoreObject(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion,
                     static_cast<size_t>(PageStartOf(s)), [&](size_t at, const uint8_t* object, int) {
                       // The current page only: the page starts of later pages move with edits
                       // of this page alone.
                       if (object[0] == LayoutMarkStaffEnd || object[0] == LayoutMarkPageStart) return false;
                       // The visit comes before the counters move, so a bar line belongs to the
                       // bar it closes and a system end to the system it closes.
                       if (SameSort(pattern, object)) {
                         if (!visit(static_cast<int32_t>(at), place)) return false;
                         ++place.occurrence;
                       }
                       if (object[0] == LayoutMarkSystemEnd) {
                         ++place.system;
                         place.bar = 0;
                         place.occurrence = 0;
                       } else if (IsBarLineObject(object[0]) && !IsLayoutMark(pattern[0])) {
                         // Layout marks are the skeleton: streams without bar lines hold them too.
                         ++place.bar;
                         place.occurrence = 0;
                       }
                       return true;
                     });
}

bool PlaceOf(int s, int32_t offset, AllStaffPlace* out) {
  // The object serves as its own pattern. The result is false when the walk does not reach it, for
  // example on another page, or when SameSort rejects its form, as with a rest of one bar.
  const uint8_t* pattern = Stream(s).bytes + offset;
  bool found = false;
  WalkSort(s, pattern, [&](int32_t at, const AllStaffPlace& place) {
    if (at != offset) return true;
    *out = place;
    found = true;
    return false;
  });
  return found;
}

int32_t FindAtPlace(int s, const uint8_t* pattern, const AllStaffPlace& wanted) {
  int32_t found = -1;
  WalkSort(s, pattern, [&](int32_t at, const AllStaffPlace& place) {
    if (place.system == wanted.system && place.bar == wanted.bar && place.occurrence == wanted.occurrence) {
      found = at;
      return false;
    }
    // Once a match lies in a later system the wanted place cannot come any more, so the walk stops
    // and -1 is returned.
    return place.system <= wanted.system;
  });
  return found;
}

// The streams an all-staff object of `first` goes into: every stream for layout marks (they are
// the skeleton), else the staves.
int AllStaffStreamEnd(uint8_t first) { return IsLayoutMark(first) ? kScoreStreamCount : g_StaffCount; }
int AllStaffStreamStart(uint8_t first) { return IsLayoutMark(first) ? 0 : 1; }

// The system of the page that `offset` of stream `s` lies in (system ends passed).
int SystemAt(int s, int32_t offset) {
  int system = 0;
  StaffStream& st = Stream(s);
  // `offset` is passed as the stream length, so the walk ends just before the object there. A
  // system end at `offset` itself is therefore not counted and stays in the system it closes.
  ForEachScoreObject(st.bytes, static_cast<size_t>(offset), g_ScoreStreamVersion,
                     static_cast<size_t>(PageStartOf(s)), [&](size_t, const uint8_t* object, int) {
                       if (object[0] == LayoutMarkSystemEnd) ++system;
                       return true;
                     });
  return system;
}

// Refuses ("ER_stafflong") an all-staff change that would make any of its streams too long,
// before anything is written.
bool FitsInAllStaves(uint8_t first, int32_t delta) {
  if (delta <= 0) return true;
  for (int s = AllStaffStreamStart(first); s < AllStaffStreamEnd(first); ++s) {
    if (ValidStream(s) && Stream(s).length > kStaffStreamMaxBytes - delta) {
      ReportScoreMessage("ER_stafflong");
      return false;
    }
  }
  return true;
}

bool IsPassedOverBeforeInsert(const uint8_t* object) {
  // These objects belong to the item before them; inserting in front of them would attach them to
  // the new object instead.
  const int kind = KindOf(object[0]);
  return kind == 7 || (kind == 4 && (object[3] & 0x08) != 0) ||
         (kind == 5 && !IsBarRest(object) && (object[1] & 0x20) != 0);
}

}  // namespace

// ---- Lookups ------------------------------------------------------------------------------------

int FindItemAt(int staff, int32_t offset) {
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    if (b.staffSlot == staff && b.offset == offset) return i;
  }
  return -1;
}

int FindItemLine(int item) {
  // Gives the first row whose `firstObject` is greater than the item; an equal value does not
  // count. With values 0, 12 and 30, item 12 gives row 2 and item 35 gives kNoLine.
  for (int r = 0; r < g_ScoreStaffRows.count; ++r) {
    if (g_ScoreStaffRows.rows[r].firstObject > item) return r;
  }
  return kNoLine;
}

bool IsCaretOrSelected(int staff, int32_t offset) {
  const int item = FindItemAt(staff, offset);
  if (item < 0) return false;
  if (item == g_ScoreCaretState.caret) return true;
  const int count = std::clamp<int>(g_ScoreCaretState.selectionCount, 0, kScoreSelectionMax);
  return std::find(g_ScoreCaretState.selection, g_ScoreCaretState.selection + count, item) !=
         g_ScoreCaretState.selection + count;
}

void CompactSelection() {
  ScoreCaretState& c = g_ScoreCaretState;
  const int count = std::clamp<int>(c.selectionCount, 0, kScoreSelectionMax);
  // Deletions leave -1 in the list. 4, -1, 9 becomes a selection of 4 and 9, while -1, 7 leaves
  // one item, which becomes the caret with an empty selection. When nothing remains the caret is
  // cleared too.
  int16_t* end = std::remove(c.selection, c.selection + count, static_cast<int16_t>(-1));
  c.selectionCount = static_cast<int16_t>(end - c.selection);
  if (c.selectionCount == 1) {
    c.caret = c.selection[0];
    c.selectionCount = 0;
  } else if (c.selectionCount == 0) {
    c.caret = -1;
  }
}

// ---- Loading the caret --------------------------------------------------------------------------

bool LoadItemAsCaret(int item) {
  const int32_t hovered = g_ScoreHover.item;
  // LoadCaretObject takes its item from the hover record, so the item is placed there for the call
  // and the real hover is restored whether or not loading succeeded.
  g_ScoreHover.item = item;
  const bool loaded = LoadCaretObject(true);
  g_ScoreHover.item = hovered;
  return loaded;
}

bool LoadCaretObject(bool keepVoice) {
  ScoreEditorState& e = g_ScoreEditor;
  e.insertBefore = false;
  const int hovered = g_ScoreHover.item;
  if (ValidItem(hovered)) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[hovered];
    const int32_t n = ObjectLengthAt(b.staffSlot, b.offset);
    if (n == 0) return false;
    const uint8_t* object = Stream(b.staffSlot).bytes + b.offset;
    g_ScoreCaretState.caret = hovered;
    // The buffer is the kind's template itself, not a copy. The loaded object therefore also
    // becomes the starting point for the next new object of that kind.
    e.editBuffer = e.templates[KindOf(object[0])];
    std::memcpy(e.editBuffer, object, static_cast<size_t>(std::min<int32_t>(n, kEditTemplateBytes)));
    e.editLength = n;
    // -2 stands for an item without a staff row; the search below and RedrawAfter then work
    // without a line.
    e.caretLine = b.staffRow >= 0 ? b.staffRow : -2;
    AnchorOf(hovered, e.caretBox);
    return true;
  }
  // Placed by the pointer: the nearest item of kinds 0-5 left of it on the caret line.
  int best = -1, first = -1;
  int32_t bestLeft = 0;
  // Picks the rightmost anchor left of the pointer: with anchors at 40, 90 and 130 and the pointer
  // at 100, the item at 90. On a tie the earlier item stays. `first` is kept for a pointer left of
  // them all.
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& b = g_ScorePageBoxes.boxes[i];
    if (e.caretLine != -2 && b.staffRow != e.caretLine) continue;
    if (b.left < 0 || b.staffSlot < 1 || g_ScoreDocument.descriptors[b.staffSlot].baseStaff) continue;
    if (ObjectLengthAt(b.staffSlot, b.offset) == 0) continue;
    if (KindOf(Stream(b.staffSlot).bytes[b.offset]) > 5) continue;
    if (first < 0) first = i;
    int32_t anchor[4];
    AnchorOf(i, anchor);
    if (anchor[0] >= e.pointerX) continue;
    if (best < 0 || anchor[0] > bestLeft) {
      best = i;
      bestLeft = anchor[0];
    }
  }
  if (best < 0 && first < 0) return false;
  if (best >= 0) {
    // Move on over the items that belong with it: texts (not fingering) and column mates.
    while (ValidItem(best + 1)) {
      const ObjectBox& next = g_ScorePageBoxes.boxes[best + 1];
      if (next.staffSlot != g_ScorePageBoxes.boxes[best].staffSlot ||
          ObjectLengthAt(next.staffSlot, next.offset) == 0)
        break;
      const uint8_t* o = Stream(next.staffSlot).bytes + next.offset;
      const bool text = KindOf(o[0]) == 7 && (o[0] >> 3) != 15;
      const bool chordMate = KindOf(o[0]) == 4 && (o[1] & 1) != 0;
      const bool restMate = KindOf(o[0]) == 5 && !IsBarRest(o) && (o[0] & 0x80) != 0;
      if (!text && !chordMate && !restMate) break;
      ++best;
    }
    g_ScoreCaretState.caret = best;
  } else {
    g_ScoreCaretState.caret = first;
    // Nothing lies left of the pointer, so the first item becomes the caret and the next insertion
    // has to go in front of it.
    e.insertBefore = true;
  }
  e.editLength = 0;
  if (!keepVoice) {
    uint8_t* chord = e.templates[4];
    // A new object starts in the keypad's voice and in a column of its own. So the voice bits are
    // set, and the bits that mark a column mate in the loop above, bit 0 of a chord's byte 1 and
    // the top bit of a rest, are cleared.
    chord[4] = static_cast<uint8_t>((chord[4] & 0xE7) | (e.keypadVoice & 3) << 3);
    chord[1] &= 0xFE;
    uint8_t* rest = e.templates[5];
    rest[1] = static_cast<uint8_t>((rest[1] & 0x3F) | (e.keypadVoice & 3) << 6);
    if (!IsBarRest(rest)) rest[0] &= 0x7F;
  }
  // The first two values are horizontal and the last two vertical. The box starts without height
  // at the pointer and is a tenth of the resolution wide.
  e.caretBox[0] = e.pointerX;
  e.caretBox[1] = e.pointerX + g_ScoreDocument.resolution / 10;
  e.caretBox[2] = e.caretBox[3] = e.pointerY;
  return true;
}

// ---- Writing ----------------------------------------------------------------------------------

void WriteEditedObject(bool replace, bool applyVoice, bool takeSnapshot, bool reformat, bool oneStaffOnly) {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret) || e.editBuffer == nullptr) return;
  uint8_t* buffer = e.editBuffer;
  // A buffer that starts with 0x04 is not written: replacing with it deletes the caret object, and
  // inserting it does nothing.
  if (buffer[0] == 0x04) {
    if (replace) {
      DeleteCaretObject(true, true);
      CompactSelection();
    }
    return;
  }
  // Held as a copy because opening a table entry below shifts the entries, and a reference would
  // then show another item.
  const ObjectBox caretItem = g_ScorePageBoxes.boxes[caret];
  const int s = caretItem.staffSlot;
  const int32_t caretLength = ObjectLengthAt(s, caretItem.offset);
  const int32_t n = EditLengthOf(buffer);
  if (caretLength == 0 || n == 0) return;
  // A layout mark is part of every stream's skeleton: only the same mark may stand in its place.
  const uint8_t caretFirst = Stream(s).bytes[caretItem.offset];
  if (replace && (IsLayoutMark(caretFirst) || IsLayoutMark(buffer[0])) && caretFirst != buffer[0]) return;
  // The replaced object's length is read from the stream: an edit length that does not match
  // the object would leave part of it behind.
  const int32_t removed = replace ? caretLength : 0;
  // Checked before the snapshot, so that a refused edit leaves no undo step behind.
  if (n - removed > 0 && Stream(s).length > kStaffStreamMaxBytes - (n - removed)) {
    ReportScoreMessage("ER_stafflong");
    return;
  }
  const bool allStaves = IsAllStaffObject(buffer, !replace, oneStaffOnly);
  if (allStaves && !FitsInAllStaves(buffer[0], n - removed)) return;
  const bool selection = g_ScoreCaretState.selectionCount > 0;
  // While a selection exists, neither the snapshot nor FinishScoreEdit happens here; whoever walks
  // the selection has to bracket the whole series.
  if (!selection && takeSnapshot) {
    SaveScoreUndoState();
    e.snapshotOwed = false;
  }
  // With the caret object at 40, 3 bytes long and item 7, an insertion goes to offset 43 as item
  // 8. With `insertBefore` set it goes to 40 as item 7, the position a replacement uses too.
  int32_t o = caretItem.offset;
  int index = caret;
  if (!replace && !e.insertBefore) {
    o += caretLength;
    index = caret + 1;
  }
  const bool inserting = !replace;
  e.insertBefore = false;
  if (allStaves) {
    InsertObjectInAllStaves(replace);
    Window_Invalidate(g_OutputWindow);
    if (!selection) FinishScoreEdit(takeSnapshot);
    return;
  }
  // Respelling runs before the splice, so its start is given in the old offsets: behind the old
  // object when replacing, at the insertion point otherwise.
  if (g_RewriteNotes && IsClefOrKey(buffer[0])) RespellFor(s, replace ? o + removed : o, buffer);
  if (!MakeRoom(s, n - removed)) return;
  const int32_t delta = n - removed;
  if (inserting) {
    int32_t box[4];
    NewItemBox(buffer, s, box);
    // The entry is opened before the offsets shift, and `index` is excepted because the new entry
    // already has its final offset. The former object at `o` moves on by `delta`.
    OpenItemEntry(index, s, o, caretItem.staffRow, box);
    ShiftStaffOffsets(s, o, delta, index);
    FollowEntry(g_ScoreHover.item, index, 1);
    g_ScoreCaretState.caret = index;
  } else {
    // Starting at `o` + 1 keeps the replaced item's own offset; only the objects behind it move by
    // the difference in length.
    ShiftStaffOffsets(s, o + 1, delta, -1);
    if (index < g_PageLayout.itemCount)
      std::copy(e.caretBox, e.caretBox + 4, g_PageLayout.objectBoxes[index]);
  }
  SpliceBytes(s, o, removed, buffer, n);
  if (applyVoice) ApplyVoice(s, o, index);
  uint8_t* written = Stream(s).bytes + o;
  if (written[0] == 0x51) SpreadPercussionClef(s, o);
  if (g_RewriteNotes && KindOf(written[0]) == 4) SetGroupStemDirection(Stream(s).bytes, Stream(s).length, o);
  // Read back from the stream because the voice and the stem direction were changed there, not in
  // the buffer.
  std::memcpy(buffer, Stream(s).bytes + o, static_cast<size_t>(n));
  e.editLength = n;
  OrderChordsBeforeRests(-1);
  MarkColumnMates();
  if (reformat) ReattachLineItems(s, caretItem.staffRow, true);
  if (selection) return;
  RedrawAfter(e.caretLine, index);
  FinishScoreEdit(takeSnapshot);
}

void CommitEditedObject(bool replace, bool applyVoice, bool takeSnapshot, bool reformat, bool oneStaffOnly) {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret) || e.editBuffer == nullptr) return;
  e.caretLine = g_ScorePageBoxes.boxes[caret].staffRow >= 0 ? g_ScorePageBoxes.boxes[caret].staffRow : -2;
  uint8_t* buffer = e.editBuffer;
  if (!g_RewriteNotes || !IsClefOrKey(buffer[0])) {
    WriteEditedObject(replace, applyVoice, takeSnapshot, reformat, oneStaffOnly);
    Window_Invalidate(g_OutputWindow);
    return;
  }
  const int s = g_ScorePageBoxes.boxes[caret].staffSlot;
  const int32_t caretOffset = g_ScorePageBoxes.boxes[caret].offset;
  const int32_t caretLength = ObjectLengthAt(s, caretOffset);
  if (caretLength == 0) return;
  // The pattern: the replaced object, or (inserting) the first later object of the kind.
  uint8_t pattern[2] = {0, 0};
  bool havePattern = replace;
  // Saved now because the write below overwrites the object, and the later ones are compared with
  // its old value.
  if (replace) std::memcpy(pattern, Stream(s).bytes + caretOffset, 2);
  // WriteEditedObject returns nothing, so a raised report count is the sign that it refused.
  const int32_t reportsBefore = g_ScoreDiagnostics.reportCount;
  WriteEditedObject(replace, applyVoice, takeSnapshot, reformat, oneStaffOnly);
  if (g_ScoreDiagnostics.reportCount != reportsBefore) return;  // refused: nothing written
  const int32_t n = EditLengthOf(buffer);
  // With the caret object at 40, a new object of 2 bytes and a caret object of 3, the walk starts
  // at 42 after a replacement and at 45 after an insertion.
  int32_t at = caretOffset + n;
  if (!replace) at += caretLength;  // past the caret object too, before or behind the new one
  const int kind = KindOf(buffer[0]);
  auto matches = [&](const uint8_t* object) {
    if (kind == 1)
      return ((object[0] >> 3) & 0x0F) == ((pattern[0] >> 3) & 0x0F) && (object[1] & 7) == (pattern[1] & 7);
    return (object[0] & 0x78) == (pattern[0] & 0x78);
  };
  // A reference to the stream record, so `st.bytes` is read anew after the calls in the loop even
  // if the buffer was replaced.
  StaffStream& st = Stream(s);
  while (at < st.length) {
    const int32_t len = ObjectLengthAt(s, at);
    if (len == 0 || st.bytes[at] == LayoutMarkStaffEnd) break;
    uint8_t* object = st.bytes + at;
    // Carries the change on to later objects of the same kind that equal the pattern and rewrites
    // the notes behind them. The first different one ends the walk, since it starts a clef or key
    // of its own. A different length ends it too, as the bytes are overwritten in place.
    if (KindOf(object[0]) == kind && !IsLayoutMark(object[0])) {
      if (!havePattern) {
        std::memcpy(pattern, object, 2);
        havePattern = true;
      }
      if (!matches(object) || len != n) break;
      RespellFor(s, at + len, buffer);
      std::memcpy(st.bytes + at, buffer, static_cast<size_t>(n));
    }
    at += len;
  }
  g_ScoreCaretState.caret = replace ? caret : caret + 1;
  Window_Invalidate(g_OutputWindow);
}

// ---- Deleting -----------------------------------------------------------------------------------

void DeleteCaretObject(bool takeSnapshot, bool reformat) {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret)) return;
  const ObjectBox item = g_ScorePageBoxes.boxes[caret];
  e.caretLine = item.staffRow >= 0 ? item.staffRow : -2;
  const int s = item.staffSlot;
  const int32_t o = item.offset;
  const int32_t n = ObjectLengthAt(s, o);
  if (n == 0) return;
  const uint8_t first = Stream(s).bytes[o];
  if (first == LayoutMarkStaffEnd || first == LayoutMarkPageStart) return;  // the skeleton's ends stay
  if (IsClefOrKey(first)) {
    // Looks for an earlier object of the same kind on this staff row. The first clef or key of a
    // row cannot simply be cut out.
    bool earlier = false;
    for (int i = caret - 1; i >= 0 && !earlier; --i) {
      const ObjectBox& b = g_ScorePageBoxes.boxes[i];
      if (b.staffSlot != s || b.staffRow != item.staffRow) continue;
      earlier = ObjectLengthAt(s, b.offset) != 0 && KindOf(Stream(s).bytes[b.offset]) == KindOf(first);
    }
    if (!earlier) {
      if (KindOf(first) == 1) return;
      // A first clef stays. A first key signature is replaced by the one-byte object 0x82, going
      // through CommitEditedObject so that the notes and later equal keys follow. `oneStaffOnly`
      // is true, so a held Command key does not spread this to the other staves.
      e.editBuffer = e.templates[2];
      e.editBuffer[0] = 0x82;
      e.editLength = 1;
      CommitEditedObject(true, false, takeSnapshot, false, true);
      g_ScoreHover.item = -1;
      g_ScoreCaretState.caret = -1;
      return;
    }
  }
  const bool selection = g_ScoreCaretState.selectionCount > 0;
  if (!selection && takeSnapshot) SaveScoreUndoState();
  const uint8_t* object = Stream(s).bytes + o;
  // Unlike a replacement, deleting a bar rest of a single bar concerns this staff alone; longer
  // ones are removed from all staves.
  const bool allStaves = KindOf(first) == 0 || KindOf(first) == 3 ||
                         (IsBarRest(object) && BarRestCount(object) > 1) ||
                         (KindOf(first) == 2 && Key_IsPressed(kKeyCommand, true));
  if (allStaves) {
    DeleteObjectInAllStaves();
    Window_Invalidate(g_PageImageWindow);
    g_ScoreCaretState.caret = -1;
    e.caretLine = -1;
    if (!selection) FinishScoreEdit(takeSnapshot);
    return;
  }
  if (g_RewriteNotes && IsClefOrKey(first) && (KindOf(first) == 1 || (first & 0x80) == 0)) {
    // Read at the object's own offset, before it takes effect, so the notes behind it go back to
    // the clef or key that held until then.
    const StaffState before = StaffStateAt(s, o);
    if (KindOf(first) == 1) {
      RespellStaffFrom(s, o + n, true, false, kRespellOwnTransposition, before.clefType, before.octaveCode,
                       kRespellKeep);
    } else {
      RespellStaffFrom(s, o + n, true, false, kRespellOwnTransposition, kRespellKeep, kRespellKeep,
                       before.keyNumber);
    }
  }
  RemoveItemEntry(caret);
  ShiftStaffOffsets(s, o + 1, -n, -1);
  FollowEntry(g_ScoreHover.item, caret, -1);
  if (g_ScoreHover.item == caret) g_ScoreHover.item = -1;
  // Ties before a deleted chord lose their chord: they become the placeholder.
  int32_t stemNeighbour = -1;
  if (KindOf(first) == 4) {
    // `object` still points at the chord, because its table entry is gone but its bytes are not.
    // All reads from it have to come before the splice.
    const int voice = (object[4] >> 3) & 3;
    for (int i = caret - 1; i >= 0; --i) {
      const ObjectBox& b = g_ScorePageBoxes.boxes[i];
      if (b.staffSlot != s || ObjectLengthAt(s, b.offset) == 0) break;
      uint8_t* before = Stream(s).bytes + b.offset;
      if (KindOf(before[0]) == 4) break;
      if (before[0] == 0x96 && SymbolVoice(before) == voice) before[0] = 0xFE;
    }
    const int duration = (object[1] >> 2) & 0x0F;
    // Remembers a neighbouring chord whose stem group may need a new direction. The entry is
    // already removed, so index `caret` is now the item behind and `caret` - 1 the one before. The
    // offsets are already shifted, so the stored one fits the stream after the splice.
    if (g_RewriteNotes && (object[4] & 0x40) != 0 && duration <= 4) {
      const int neighbour = (object[4] & 0x80) != 0 ? caret : caret - 1;
      if (ValidItem(neighbour) && g_ScorePageBoxes.boxes[neighbour].staffSlot == s) {
        stemNeighbour = g_ScorePageBoxes.boxes[neighbour].offset;
      }
    }
  }
  SpliceBytes(s, o, n, nullptr, 0);
  if (e.caretLine >= 0) {
    if (stemNeighbour >= 0 && ObjectLengthAt(s, stemNeighbour) != 0 &&
        KindOf(Stream(s).bytes[stemNeighbour]) == 4) {
      SetGroupStemDirection(Stream(s).bytes, Stream(s).length, stemNeighbour);
    }
    OrderChordsBeforeRests(-1);
    MarkColumnMates();
    if (reformat) ReattachLineItems(s, e.caretLine, true);
  }
  if (selection) {
    // Keeps the selection in step without changing its length. Deleting item 5 turns 3, 5, 8 into
    // 3, -1, 7; CompactSelection later drops the -1.
    ScoreCaretState& c = g_ScoreCaretState;
    for (int i = 0; i < c.selectionCount; ++i) {
      if (c.selection[i] == caret) {
        c.selection[i] = -1;
      } else if (c.selection[i] > caret) {
        --c.selection[i];
      }
    }
    return;
  }
  Window_Invalidate(g_OutputWindow);
  g_ScoreCaretState.caret = -1;
  e.caretLine = -1;
  FinishScoreEdit(takeSnapshot);
}

// ---- All staves -----------------------------------------------------------------------------------

bool ReplaceObjectInStaff(int32_t offset, int staff, const int32_t box[4]) {
  ScoreEditorState& e = g_ScoreEditor;
  const int32_t old = ObjectLengthAt(staff, offset);
  const int32_t n = EditLengthOf(e.editBuffer);
  if (old == 0 || n == 0) return false;
  const uint8_t first = Stream(staff).bytes[offset];
  if ((IsLayoutMark(first) || IsLayoutMark(e.editBuffer[0])) && first != e.editBuffer[0]) return false;
  // Notes are rewritten before the splice, starting behind the old object. Stream 0 and key
  // objects with the top bit set are left out.
  if (KindOf(e.editBuffer[0]) == 2 && g_RewriteNotes && (e.editBuffer[0] & 0x80) == 0 && staff > 0) {
    RespellFor(staff, offset + old, e.editBuffer);
  }
  if (!MakeRoom(staff, n - old)) return false;
  ShiftStaffOffsets(staff, offset + 1, n - old, -1);
  // The object may have no table entry, in which case only the stream and the offsets change.
  const int item = FindItemAt(staff, offset);
  if (item >= 0 && item < g_PageLayout.itemCount) std::copy(box, box + 4, g_PageLayout.objectBoxes[item]);
  SpliceBytes(staff, offset, old, e.editBuffer, n);
  if (g_ScoreCaretState.selectionCount == 0 && item >= 0)
    g_Hooks.redrawStaffBand(g_ScorePageBoxes.boxes[item].staffRow);
  return true;
}

bool RemoveObjectFromStaff(int stream, int32_t offset, int staff) {
  const int32_t n = ObjectLengthAt(stream, offset);
  if (n == 0) return false;
  const uint8_t* object = Stream(stream).bytes + offset;
  if (object[0] == LayoutMarkStaffEnd || object[0] == LayoutMarkPageStart) return false;
  if (g_RewriteNotes && KindOf(object[0]) == 2 && (object[0] & 0x80) == 0 && staff > 0) {
    RespellStaffFrom(staff, offset + n, true, false, kRespellOwnTransposition, kRespellKeep, kRespellKeep,
                     StaffStateAt(staff, offset).keyNumber);
  }
  const int item = FindItemAt(stream, offset);
  if (item >= 0) {
    const int row = g_ScorePageBoxes.boxes[item].staffRow;
    RemoveItemEntry(item);
    FollowEntry(g_ScoreHover.item, item, -1);
    ScoreCaretState& c = g_ScoreCaretState;
    // Cleared before FollowEntry, which ignores negative values but would leave an index equal to
    // the removed one in place.
    if (c.caret == item) c.caret = -1;
    FollowEntry(c.caret, item, -1);
    for (int i = 0; i < c.selectionCount; ++i) {
      if (c.selection[i] == item) {
        c.selection[i] = -1;
      } else if (c.selection[i] > item) {
        --c.selection[i];
      }
    }
    if (c.selectionCount == 0) g_Hooks.redrawStaffBand(row);
  }
  ShiftStaffOffsets(stream, offset + 1, -n, -1);
  SpliceBytes(stream, offset, n, nullptr, 0);
  return true;
}

bool InsertObjectIntoStaff(int32_t offset, int staff, int item, const int32_t box[4], bool atEndOfLine) {
  ScoreEditorState& e = g_ScoreEditor;
  const int32_t n = EditLengthOf(e.editBuffer);
  if (n == 0 || !ValidStream(staff) || offset < 0 || offset >= Stream(staff).length) return false;
  if (KindOf(e.editBuffer[0]) == 2 && g_RewriteNotes && (e.editBuffer[0] & 0x80) == 0 && staff > 0) {
    RespellFor(staff, offset, e.editBuffer);
  }
  if (!MakeRoom(staff, n)) return false;
  if (item >= 0) {
    int32_t line = -1;
    // The new entry takes the row of the entry now at `item`. At the end of a line that entry can
    // belong to the next row, so the one before it decides.
    if (ValidItem(item)) line = g_ScorePageBoxes.boxes[item].staffRow;
    if (atEndOfLine && ValidItem(item - 1)) line = g_ScorePageBoxes.boxes[item - 1].staffRow;
    OpenItemEntry(item, staff, offset, line, box);
    ShiftStaffOffsets(staff, offset, n, item);
    FollowEntry(g_ScoreHover.item, item, 1);
    FollowEntry(g_ScoreCaretState.caret, item, 1);
    if (g_ScoreCaretState.selectionCount == 0) g_Hooks.redrawStaffBand(line);
  } else {
    // Without an item index no entry is opened, but the entries behind the insertion still have to
    // move with their bytes.
    ShiftStaffOffsets(staff, offset, n, -1);
  }
  SpliceBytes(staff, offset, 0, e.editBuffer, n);
  return true;
}

void InsertObjectInAllStaves(bool replace) {
  if (replace) {
    ReplaceObjectInAllStaves();
    return;
  }
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret) || e.editBuffer == nullptr) return;
  const uint8_t first = e.editBuffer[0];
  // New pages and staff ends come from the page commands, never from an insertion.
  if (first == LayoutMarkPageStart || first == LayoutMarkStaffEnd) return;
  const ObjectBox caretItem = g_ScorePageBoxes.boxes[caret];
  const int system = SystemAt(caretItem.staffSlot, caretItem.offset);
  const int32_t caretX = e.caretBox[0];
  const int caretTop = caretItem.staffRow >= 0 && caretItem.staffRow < g_PageLayout.staffEntryCount
                           ? g_PageLayout.staffEntries[caretItem.staffRow].words[1]
                           : 0;
  const bool keySignature = KindOf(first) == 2;
  if (!FitsInAllStaves(first, EditLengthOf(e.editBuffer))) return;
  for (int s = AllStaffStreamStart(first); s < AllStaffStreamEnd(first); ++s) {
    if (!ValidStream(s)) continue;
    if (keySignature && g_ScoreDocument.descriptors[s].tabStaff) continue;
    SectionRange section = FindSystemSection(g_ScoreCurrentPage, system, s);
    // The staff's items in the section, in stream order.
    int32_t point = -1, lastEnd = section.start;
    int item = -1, lastItem = -1;
    StaffStream& st = Stream(s);
    ForEachScoreObject(st.bytes, static_cast<size_t>(section.end), g_ScoreStreamVersion,
                       static_cast<size_t>(section.start), [&](size_t at, const uint8_t* object, int len) {
                         const int k = KindOf(object[0]);
                         const int found = FindItemAt(s, static_cast<int32_t>(at));
                         if (k == 6 || k == 7 || found < 0) return true;
                         int32_t anchor[4];
                         AnchorOf(found, anchor);
                         // The first listed object right of the caret marks the insertion point.
                         // With the caret at 200 and anchors at 100, 180 and 240, the new object
                         // goes between 180 and 240. An anchor exactly at the caret counts as
                         // before it.
                         if (anchor[0] > caretX) {
                           point = static_cast<int32_t>(at);
                           item = found;
                           return false;
                         }
                         lastEnd = static_cast<int32_t>(at) + len;
                         lastItem = found;
                         return true;
                       });
    const bool atEnd = point < 0;
    if (lastItem < 0 && item < 0 && !IsLayoutMark(first)) continue;  // the staff is not in the system
    const int32_t limit = atEnd ? section.end : point;
    // Behind the texts, grace chords and hidden rests that follow the item before.
    int32_t at = lastEnd;
    // Stops at the first object that is not tied to the item before, so a symbol in front of the
    // next item stays with that item.
    while (at < limit) {
      const int32_t len = ObjectLengthAt(s, at);
      if (len == 0 || !IsPassedOverBeforeInsert(st.bytes + at)) break;
      at += len;
    }
    int newItem = -1;
    if (item >= 0 || lastItem >= 0) {
      // At the end of the section the entry goes behind the last item. If the object at `at` has
      // an entry of its own, that index wins, which keeps the table in stream order.
      newItem = atEnd ? lastItem + 1 : item;
      const int itemAt = FindItemAt(s, at);
      if (itemAt >= 0) newItem = itemAt;
    }
    int32_t box[4];
    std::copy(e.caretBox, e.caretBox + 4, box);
    const int row = newItem > 0 && ValidItem(newItem - 1) ? g_ScorePageBoxes.boxes[newItem - 1].staffRow : -1;
    // The caret box is moved to this staff's row: if the caret's row lies at 300 and this one at
    // 460, both vertical values grow by 160.
    if (row >= 0 && row < g_PageLayout.staffEntryCount) {
      box[2] += g_PageLayout.staffEntries[row].words[1] - caretTop;
      box[3] += g_PageLayout.staffEntries[row].words[1] - caretTop;
    }
    // A failure ends the loop; staves handled before it keep their new object.
    if (!InsertObjectIntoStaff(at, s, newItem, box, atEnd)) return;
  }
}

void ReplaceObjectInAllStaves() {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret) || e.editBuffer == nullptr) return;
  const ObjectBox caretItem = g_ScorePageBoxes.boxes[caret];
  if (ObjectLengthAt(caretItem.staffSlot, caretItem.offset) == 0) return;
  // Copied out because the caret's own staff is rewritten during the loop, after which its stream
  // no longer holds the old object to compare with.
  uint8_t pattern[8] = {};
  std::memcpy(
      pattern, Stream(caretItem.staffSlot).bytes + caretItem.offset,
      static_cast<size_t>(std::min<int32_t>(8, ObjectLengthAt(caretItem.staffSlot, caretItem.offset))));
  AllStaffPlace place;
  if (!PlaceOf(caretItem.staffSlot, caretItem.offset, &place)) return;
  const int32_t delta = EditLengthOf(e.editBuffer) - ObjectLengthAt(caretItem.staffSlot, caretItem.offset);
  if (!FitsInAllStaves(pattern[0], delta)) return;
  for (int s = AllStaffStreamStart(pattern[0]); s < AllStaffStreamEnd(pattern[0]); ++s) {
    if (!ValidStream(s)) continue;
    const int32_t at = FindAtPlace(s, pattern, place);
    if (at < 0) continue;
    int32_t box[4];
    AnchorOf(FindItemAt(s, at), box);
    if (s == caretItem.staffSlot) std::copy(e.caretBox, e.caretBox + 4, box);
    // A false result with a new report means there was no room, and the loop ends. False without a
    // report concerns this staff alone, and the next one is tried.
    const int32_t reportsBefore = g_ScoreDiagnostics.reportCount;
    if (!ReplaceObjectInStaff(at, s, box) && g_ScoreDiagnostics.reportCount != reportsBefore) return;
  }
}

void DeleteObjectInAllStaves() {
  const int caret = g_ScoreCaretState.caret;
  if (!ValidItem(caret)) return;
  const ObjectBox caretItem = g_ScorePageBoxes.boxes[caret];
  const int32_t n = ObjectLengthAt(caretItem.staffSlot, caretItem.offset);
  if (n == 0) return;
  uint8_t pattern[8] = {};
  std::memcpy(pattern, Stream(caretItem.staffSlot).bytes + caretItem.offset,
              static_cast<size_t>(std::min<int32_t>(8, n)));
  if (pattern[0] == LayoutMarkStaffEnd || pattern[0] == LayoutMarkPageStart) return;
  AllStaffPlace place;
  if (!PlaceOf(caretItem.staffSlot, caretItem.offset, &place)) return;
  for (int s = AllStaffStreamStart(pattern[0]); s < AllStaffStreamEnd(pattern[0]); ++s) {
    if (!ValidStream(s)) continue;
    // Searched per stream, since the same place has a different offset in each staff. A stream
    // without the object gives -1 and is left as it is.
    const int32_t at = FindAtPlace(s, pattern, place);
    if (at >= 0) RemoveObjectFromStaff(s, at, s);
  }
}

void RemoveScoreStaff(int slot) {
  ScoreDocument& doc = g_ScoreDocument;
  // Compact the stream to its layout marks, moving each page's start with it.
  StaffStream& stream = doc.staves[slot];
  int32_t kept = 0;
  for (int32_t at = 0; at < stream.length;) {
    // The length is at least 1, so the walk advances even on an unreadable object. `kept` does not
    // exceed `at`, and `at` only grows, so a page start already moved is not matched a second
    // time.
    const int length = std::max(1, ScoreObjectLength(stream.bytes + at));
    for (int page = 0; page < kScoreMaxPages; ++page)
      if (doc.pageStarts[page].offsets[slot] == at) doc.pageStarts[page].offsets[slot] = kept;
    if (IsLayoutMark(stream.bytes[at])) {
      std::memmove(stream.bytes + kept, stream.bytes + at, static_cast<std::size_t>(length));
      kept += length;
    }
    at += length;
  }
  // Page starts that met no object can still point behind the shortened stream; they are drawn
  // back to its end.
  for (int page = 0; page < kScoreMaxPages; ++page)
    if (doc.pageStarts[page].offsets[slot] > kept) doc.pageStarts[page].offsets[slot] = kept;
  stream.length = kept;
  // The later staves move up one slot; the emptied one goes beyond the staves in use.
  const int last = g_StaffCount - 1;
  // Pairwise swaps carry stream, descriptor, name and page starts together. Removing slot 2 with
  // g_StaffCount 6 swaps 2 with 3, 3 with 4 and 4 with 5; the emptied staff ends at 5, and the
  // count of 5 then leaves it out of use.
  for (int s = slot; s < last; ++s) {
    std::swap(doc.staves[s], doc.staves[s + 1]);
    std::swap(doc.descriptors[s], doc.descriptors[s + 1]);
    TCHAR name[kStaffNameUnits];
    std::memcpy(name, doc.staffNames[s], sizeof name);
    std::memcpy(doc.staffNames[s], doc.staffNames[s + 1], sizeof name);
    std::memcpy(doc.staffNames[s + 1], name, sizeof name);
    for (int page = 0; page < kScoreMaxPages; ++page)
      std::swap(doc.pageStarts[page].offsets[s], doc.pageStarts[page].offsets[s + 1]);
  }
  g_StaffCount -= 1;
}
