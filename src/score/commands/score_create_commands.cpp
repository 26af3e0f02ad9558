// The creation commands of the score window: building each new object in the template buffer of
// its kind, then writing it over the caret or the selected items, attaching it to the caret note
// or arming placement mode; the tuplet rules and the tuplet brackets' apply-to-all.
#include "score/commands/score_create_commands.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "score/commands/note_placing.h"
#include "score/commands/score_editor.h"
#include "score/commands/tuplet_rules.h"
#include "score/files/score_undo.h"
#include "score/files/score_undo_slot.h"
#include "score/objects/score_strings.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/bar_tidying.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Turns a creation command into packed object bytes in the template of the object's kind, which
// becomes the edit buffer. Clefs, key and time signatures, barlines and bar rests then go through
// PlaceNewObject, which overwrites chosen items or arms placement; staff texts, lines and signs
// load the target note and go to an attach function. Loading an item reuses the same templates, so
// PlaceNewObject keeps the new object in a scratch buffer meanwhile. This flag outlives a call: it
// marks the new object as an overwrite and is cleared once the replacing is done. Tuplet brackets
// are switched directly in the staff streams.
bool g_NewObjectReplacing = false;

namespace {

// The new object while items are loaded into the shared template buffers.
uint8_t g_NewObjectScratch[kEditTemplateBytes];

uint8_t* Template(ScoreObjectKind kind) { return g_ScoreEditor.templates[static_cast<int>(kind)]; }

// Puts `bytes` into the template of their kind and makes it the edited copy.
uint8_t* SetNewObject(std::initializer_list<uint8_t> bytes) {
  // The low three bits of the first byte are the kind. Just the listed bytes are written; what
  // follows them in the template stays from before.
  uint8_t* buffer = g_ScoreEditor.templates[*bytes.begin() & 7];
  std::copy(bytes.begin(), bytes.end(), buffer);
  g_ScoreEditor.editBuffer = buffer;
  return buffer;
}

// Builds a kind-7 object in the text template: `first`, the length field of the stream version,
// `fields`, then `text` (8-bit before version 3, UTF-16 low byte first from 3 on).
uint8_t* BuildText(uint8_t first, const std::vector<uint8_t>& fields, const std::u16string& text) {
  uint8_t* buffer = Template(ScoreObjectKind::kText);
  const int version = g_ScoreStreamVersion;
  std::string narrow;
  // Converted before the length is worked out, because the length field counts the bytes actually
  // stored.
  if (version < 3 && !text.empty()) narrow = Str_ToNarrow(text.c_str());
  const size_t textBytes = version >= 3 ? 2 * text.size() : narrow.size();
  // The length covers the fields and the text, not the first byte or the length field itself. The
  // ending "1." with three fields gives 3 + 4 = 7 from version 3 on and 3 + 2 = 5 before it.
  const size_t length = fields.size() + textBytes;
  size_t at = 0;
  buffer[at++] = first;
  buffer[at++] = static_cast<uint8_t>(length);
  if (version >= 3) buffer[at++] = static_cast<uint8_t>(length >> 8);
  for (uint8_t b : fields) buffer[at++] = b;
  if (version >= 3) {
    for (char16_t unit : text) {
      buffer[at++] = static_cast<uint8_t>(unit);
      buffer[at++] = static_cast<uint8_t>(unit >> 8);
    }
  } else {
    for (char c : narrow) buffer[at++] = static_cast<uint8_t>(c);
  }
  g_ScoreEditor.editBuffer = buffer;
  return buffer;
}

std::u16string StringOf(int id) {
  // The zeroed array gives an empty string when the load writes nothing.
  TCHAR text[64] = {};
  Res_LoadString(text, id);
  return std::u16string(text);
}

bool NothingChosen() { return g_ScoreCaretState.caret < 0 && g_ScoreCaretState.selectionCount <= 0; }

// Loads the lowest selected item (or the caret item) and returns its copy, the caret note that
// the attach operations read; null when it is not on the page.
const uint8_t* LoadTarget() {
  const int item = SelectionFirstItem();
  if (item < 0 || item >= g_ScorePageBoxes.count) return nullptr;
  LoadItemAsCaret(item);
  // The caret is compared because the load may not have taken the item; the edit buffer would then
  // hold something other than the target.
  return g_ScoreCaretState.caret == item ? g_ScoreEditor.editBuffer : nullptr;
}

bool IsNoteOrRest(const uint8_t* o) { return o != nullptr && ((o[0] & 7) == 4 || (o[0] & 7) == 5); }

void ArmPlacement() {
  g_KeypadNotePlacing = false;
  EnterPlacementMode();
}

// The second step of the texts of the staff: placement, or the attachment to the target note.
void PlaceNoteText(uint8_t* text, void (*attach)(uint8_t*)) {
  if (NothingChosen()) {
    ArmPlacement();
    return;
  }
  // The text was built before this load. It survives because a chord or rest is loaded into
  // another template; if the target is itself a text, the check below ends the command.
  const uint8_t* note = LoadTarget();
  // The attach functions leave out the object's dialog while a clipboard paste runs, so a flag
  // left over from a waiting paste must be cleared.
  g_ClipboardPasting = false;
  if (!IsNoteOrRest(note)) return;
  // Placement mode is on just for the length of the attach call; afterwards it has its former
  // value again.
  const bool placing = g_PlacementMode;
  g_PlacementMode = true;
  attach(text);
  g_PlacementMode = placing;
}

// A clef's row number is its index here, both for CreateClef and for GetSelectedClefRow, so
// reordering the rows changes the meaning of the numbers for both. Rows may share a first byte and
// differ in the second.
constexpr uint8_t kClefTable[kClefRows][2] = {
    {0x09, 0x00}, {0x21, 0x00}, {0x29, 0x00}, {0x39, 0x00}, {0x09, 0x04}, {0x09, 0x02},
    {0x09, 0x01}, {0x01, 0x00}, {0x11, 0x00}, {0x19, 0x00}, {0x29, 0x01}, {0x39, 0x02},
    {0x39, 0x01}, {0x31, 0x00}, {0x49, 0x00}, {0x41, 0x00}, {0x51, 0x00}};

}  // namespace

void PlaceNewObject() {
  ScoreEditorState& e = g_ScoreEditor;
  if (e.editBuffer == nullptr) return;
  uint8_t* buffer = e.editBuffer;
  ScoreCaretState& c = g_ScoreCaretState;
  // Capped at the template size, which is also the size of the scratch buffer.
  const int32_t length = std::min(ScoreObjectLength(buffer), kEditTemplateBytes);
  // Decides whether the new object can overwrite the chosen item. When the flag is already set on
  // entry, this test is skipped.
  if (!g_NewObjectReplacing && (c.caret >= 0 || c.selectionCount > 0)) {
    std::memcpy(g_NewObjectScratch, buffer, static_cast<size_t>(length));
    const int item = SelectionFirstItem();
    if (item >= 0 && item < g_ScorePageBoxes.count) {
      LoadItemAsCaret(item);
      if (CanReplaceItem(g_NewObjectScratch, PageItemObject(item))) g_NewObjectReplacing = true;
    }
    // The load above pointed the edit buffer at the existing item and may have overwritten this
    // very template, so both the pointer and the bytes are put back.
    e.editBuffer = buffer;
    std::memcpy(buffer, g_NewObjectScratch, static_cast<size_t>(length));
  }
  // One caret item and no selection: the object is overwritten in place and the command ends
  // without placement mode.
  if (g_NewObjectReplacing && c.caret >= 0 && c.selectionCount <= 0) {
    CommitEditedObject(true, false, true, false, false);
    e.editLength = ScoreObjectLength(e.editBuffer);
    g_NewObjectReplacing = false;
    return;
  }
  // Nothing to overwrite, so the new object waits in the edit buffer for a placement click.
  if (!(g_NewObjectReplacing && c.caret >= 0 && c.selectionCount > 0)) {
    EnterPlacementMode();
    return;
  }
  // Replacing every selected item of the new object's kind, with one undo snapshot.
  std::memcpy(g_NewObjectScratch, buffer, static_cast<size_t>(length));
  const int32_t hovered = g_ScoreHover.item;
  const int32_t caret = c.caret;
  const int16_t count = c.selectionCount;
  // The list is copied because the live selection is emptied for the loop and restored after it.
  const std::vector<int16_t> entries(c.selection, c.selection + count);
  c.selectionCount = 0;
  bool first = true;
  for (int16_t item : entries) {
    if (item < 0 || item >= g_ScorePageBoxes.count) continue;
    c.caret = item;
    // LoadCaretObject takes the hovered item as the one to load, so hover and caret are both set
    // to the entry.
    g_ScoreHover.item = item;
    if (!LoadCaretObject(true)) continue;
    const uint8_t* existing = PageItemObject(item);
    // CanReplaceItem alone is not enough: the bytes go into the template the item was loaded into,
    // so the kinds must match too.
    if (!CanReplaceItem(g_NewObjectScratch, existing) || (existing[0] & 7) != (g_NewObjectScratch[0] & 7))
      continue;
    std::memcpy(e.editBuffer, g_NewObjectScratch, static_cast<size_t>(length));
    // The third argument asks for the undo snapshot. It stays true until one item has been
    // replaced, so a skipped first entry does not lose the snapshot.
    CommitEditedObject(true, false, first, false, false);
    first = false;
    e.editLength = ScoreObjectLength(e.editBuffer);
  }
  g_NewObjectReplacing = false;
  g_ScoreHover.item = hovered;
  c.caret = caret;
  c.selectionCount = count;
  // Loads the former caret item again, then gives the hover back.
  g_ScoreHover.item = caret;
  LoadCaretObject(true);
  g_ScoreHover.item = hovered;
  // That load changed the edit buffer once more; the new object returns to it so that it remains
  // the edited copy.
  e.editBuffer = buffer;
  std::memcpy(buffer, g_NewObjectScratch, static_cast<size_t>(length));
  e.editLength = length;
}

void CreateBarRest(int32_t bars) {
  const int32_t voice = g_ScoreEditor.keypadVoice & 3;
  // The low four bits of the bar count sit above the kind, the rest in the second byte below the
  // voice. 20 bars in voice 1 give 0x4D and 1 + 64 = 0x41.
  SetNewObject({static_cast<uint8_t>((bars << 4) | 0x0D), static_cast<uint8_t>((bars >> 4) + 64 * voice)});
  PlaceNewObject();
}

void CreateTextObject(int32_t type) {
  struct Style {
    int32_t type, subKind, stringId;
    uint8_t offset;
  };
  static constexpr Style kStyles[] = {{0, 21, 396, 0x87}, {1, 22, 397, 0x05}, {2, 23, 398, 0x05},
                                      {3, 1, 399, 0x87},  {4, 0, 401, 0x87},  {256, 4, 400, 0x05}};
  const Style* style = nullptr;
  for (const Style& s : kStyles) {
    if (s.type == type) style = &s;
  }
  if (style == nullptr) return;
  // The sub-kind goes above the three kind bits: 21 << 3 | 7 = 0xAF. An unknown type has already
  // returned, leaving the template untouched.
  uint8_t* text = BuildText(static_cast<uint8_t>(style->subKind << 3 | 7), {0x00, style->offset},
                            StringOf(style->stringId));
  PlaceNoteText(text, AttachNoteText);
}

namespace {

// The chord text of `variant` (1 diagram, 2 symbol) with an empty frame, root, type and bass.
uint8_t* BuildChordText(uint8_t variant) {
  // 0x77 is sub-kind 14 with kind 7, since 14 << 3 | 7 = 119.
  return BuildText(0x77, {0x00, 0x07, variant, 0x00, 0x00, 0x00, 0x00}, u"");
}

}  // namespace

void CreateChordSymbol() { PlaceNoteText(BuildChordText(0x02), AttachChordText); }

void CreateChordDiagram() {
  uint8_t* text = BuildChordText(0x01);
  static constexpr uint8_t kOpenC[7] = {0, 7, 3, 2, 0, 1, 0};
  ChordText_SetFrets(text, true, kOpenC);
  const int payload = ChordText_PayloadOffset(text);
  // Done after ChordText_SetFrets, so that these two bytes end up zero whatever that call wrote
  // there. Without a payload offset nothing is written.
  if (payload > 0) text[payload + 3] = text[payload + 4] = 0;
  PlaceNoteText(text, AttachChordText);
}

void CreateFingering() {
  PlaceNoteText(BuildText(0x7F, {0x01, 0x00, 0x00, 0x00, 0x00}, u""), AttachFingering);
}

void CreateLine(int32_t type) {
  uint8_t* object = nullptr;
  switch (type) {
    case 0:
    case 1:
      object = BuildText(type == 0 ? 0x97 : 0x9F, {0x00, 0x00, 0x14, 0x28, 0x00, 0x14, 0x0A}, u"");
      break;
    case 2:
      object = SetNewObject({0x8E, 0x00, 0x00, 0x40, 0x88});
      // The two slur types differ just in the top bit of the last byte, 0x88 here against 0x08 for
      // type 3.
      break;
    case 3:
      object = SetNewObject({0x8E, 0x00, 0x00, 0x40, 0x08});
      break;
    case 4:
      object = BuildText(0x67, {0x00, 0x1E, 0x01}, u"1.");
      break;
    default:
      return;
  }
  if (NothingChosen()) {
    ArmPlacement();
    return;
  }
  const uint8_t* note = LoadTarget();
  // Lines need a chord as their target; a rest, which PlaceNoteText would accept, ends the command
  // here.
  if (note == nullptr || (note[0] & 7) != 4) return;
  if (type == 2 || type == 3) {
    AttachSlur(object, note);
  } else {
    AttachLineText(object);
  }
}

void CreatePageText(int32_t index) {
  static constexpr int32_t kSubKinds[] = {5, 25, 6, 7, 8};
  if (index < 5 || index > 9) return;
  // Index, sub-kind and string run in step: index 6 gives sub-kind 25, first byte 25 << 3 | 7 =
  // 0xCF, and string 1230. The chosen items play no part, as a page text waits for a click on the
  // page.
  BuildText(static_cast<uint8_t>(kSubKinds[index - 5] << 3 | 7), {0x00, 0x00, 0x00, 0x00},
            StringOf(1229 + index - 5));
  ArmPlacement();
}

void ApplySymbolDialog(int32_t code) {
  uint8_t* object = nullptr;
  if (code == 208 || code == 209) {
    object = SetNewObject({0xD6, 0x00, 0x00, static_cast<uint8_t>(code - 208), 0x00});
  } else if (code >= 211 && code <= 215) {
    // The fourth byte is the distance from the first code of the range, so 213 stores 2. Code 210
    // belongs to neither range and is ignored.
    object = SetNewObject({0xE6, 0x00, 0x00, static_cast<uint8_t>(code - 211), 0x00});
  } else if (code == 224) {
    object = BuildText(0x4F, {0x00, 0x07}, u"To Coda");
  } else if (code == 225) {
    object = BuildText(0x57, {0x00, 0x07}, u"D.S. al coda");
  } else {
    return;
  }
  if (NothingChosen()) {
    EnterPlacementMode();
    return;
  }
  const uint8_t* note = LoadTarget();
  // Checked after the object is built, because the target's kind is known once it is loaded; a
  // target other than a chord or rest drops the sign.
  if (!IsNoteOrRest(note)) return;
  g_ClipboardPasting = false;
  AttachSign(object, note);
}

void CreateKeySignature(int32_t index) {
  if (index < 0) return;
  uint8_t* buffer = Template(ScoreObjectKind::kKeySignature);
  // Bits 4 to 6 hold a count that falls from 7 at index 0 (0x72) to 1 at index 6 (0x12), and index
  // 7 is zero. From 8 on it rises again with bit 3 set: index 8 gives 0x1A and 14 gives 0x7A. A
  // higher index keeps the byte already in the template.
  if (index <= 6) {
    buffer[0] = static_cast<uint8_t>((0x70 - 16 * index) | 2);
  } else if (index == 7) {
    buffer[0] = 0x02;
  } else if (index <= 14) {
    buffer[0] = static_cast<uint8_t>((16 * index + 0x9A) & 0xFF);
  }
  g_ScoreEditor.editBuffer = buffer;
  PlaceNewObject();
}

void CreateMajorKeySignature(int32_t index) { CreateKeySignature(index); }
void CreateMinorKeySignature(int32_t index) { CreateKeySignature(index); }

void CreateBarline(int32_t index) {
  static constexpr uint8_t kBarlines[] = {kBarSingle,      kBarDouble,    kBarFinal,       kBarCodaGap,
                                          kBarStartRepeat, kBarEndRepeat, kBarDoubleRepeat};
  uint8_t* buffer = Template(ScoreObjectKind::kBarLine);
  // Any other index leaves the template as it is, and the barline it holds is placed.
  if (index >= 0 && index <= 6) buffer[0] = kBarlines[index];
  g_ScoreEditor.editBuffer = buffer;
  PlaceNewObject();
}

void CreateClef(int32_t row) {
  uint8_t* buffer = Template(ScoreObjectKind::kClef);
  // Both bytes of the row are needed; a row outside the table keeps the clef already in the
  // template.
  if (row >= 0 && row < kClefRows) std::copy(kClefTable[row], kClefTable[row] + 2, buffer);
  g_ScoreEditor.editBuffer = buffer;
  PlaceNewObject();
}

void GetSelectedClefRow(int32_t* out) {
  const int caret = g_ScoreCaretState.caret;
  // Without a clef at the caret the caller's value is left alone, so it should be set before the
  // call. A clef that matches no row gives 0.
  if (caret < 0 || caret >= g_ScorePageBoxes.count) return;
  const uint8_t* clef = PageItemObject(caret);
  if ((clef[0] & 7) != 1) return;
  *out = 0;
  if ((clef[0] >> 3) > 10) return;
  for (int row = 0; row < kClefRows; ++row) {
    if (kClefTable[row][0] == clef[0] && kClefTable[row][1] == clef[1]) *out = row;
  }
}

void CreateTimeSignature(int32_t numerator, int32_t code, bool symbol, bool hidden) {
  // The numerator sits above the three kind bits. A hidden 6 with code 2 and no symbol gives 6 <<
  // 3 | 3 = 0x33 and 2 + 8 = 0x0A; the code has to stay below 8 to keep clear of the hidden bit.
  SetNewObject({static_cast<uint8_t>((numerator << 3) | 3),
                static_cast<uint8_t>(code + 8 * (hidden ? 1 : 0) + (symbol ? 0x20 : 0))});
  PlaceNewObject();
}

namespace {

uint8_t* BuildTuplet(int32_t count, int32_t ratio, bool bracket) {
  // The count shares its byte with the bracket bit, which limits it to 127. Three with ratio 2 and
  // a bracket gives 86 00 00 83 02.
  return SetNewObject(
      {0x86, 0x00, 0x00, static_cast<uint8_t>((bracket ? 0x80 : 0) + count), static_cast<uint8_t>(ratio)});
}

}  // namespace

void CreateTuplet(int32_t count, int32_t ratio, bool bracket) {
  if (count < 2 || count > 127) return;
  const uint8_t* note = g_ScoreEditor.editBuffer;
  uint8_t* symbol = Template(ScoreObjectKind::kSymbol);
  const int caret = g_ScoreCaretState.caret;
  // The caret's copy is the note the tuplet is measured on; without one the caret item itself.
  if (note == nullptr || note == symbol)
    note = caret >= 0 && caret < g_ScorePageBoxes.count ? PageItemObject(caret) : nullptr;
  // The note's first five bytes are saved before BuildTuplet, which points the edit buffer at the
  // symbol template and overwrites it.
  const uint8_t caretCopy[5] = {note ? note[0] : uint8_t{0}, note ? note[1] : uint8_t{0},
                                note ? note[2] : uint8_t{0}, note ? note[3] : uint8_t{0},
                                note ? note[4] : uint8_t{0}};
  BuildTuplet(count, ratio, bracket);
  if (note != nullptr) AttachTuplet(symbol, caretCopy);
}

void ApplyTupletDialog(int32_t count, int32_t ratio, bool bracket) {
  ScoreCaretState& c = g_ScoreCaretState;
  // A single target goes straight to CreateTuplet, which ignores a bad count silently; the error
  // message belongs to the case with nothing chosen.
  if (c.caret >= 0 && c.selectionCount <= 1) {
    CreateTuplet(count, ratio, bracket);
    return;
  }
  if (c.selectionCount > 0) {
    // One snapshot taken before the loop covers the tuplets of the whole selection.
    SaveScoreUndoState();
    const int32_t hovered = g_ScoreHover.item;
    InvalidateSelectionArea();
    for (int i = 0; i < c.selectionCount; ++i) {
      const int item = c.selection[i];
      if (item < 0 || item >= g_ScorePageBoxes.count) continue;
      SelectAllHeads();
      g_ScoreHover.item = item;
      // Loading fills the edit buffer with this item, and CreateTuplet measures the tuplet on that
      // buffer.
      if (!LoadCaretObject(true)) continue;
      CreateTuplet(count, ratio, bracket);
    }
    // A second pass, so that line items are reattached after the tuplets of the whole selection
    // are in.
    for (int i = 0; i < c.selectionCount; ++i) {
      const int item = c.selection[i];
      if (item < 0 || item >= g_ScorePageBoxes.count) continue;
      const ObjectBox& b = g_ScorePageBoxes.boxes[item];
      ReattachLineItems(b.staffSlot, b.staffRow, true);
    }
    CompactSelection();
    AutoPageMargins();
    g_ScoreUndoUpToDate = false;
    g_ScoreHover.item = hovered;
    g_ScoreDragInProgress = false;
    c.caret = -1;
    UpdateScoreHover(1, 0);
    WritePageData(false, &g_PageLayout);
    SetScoreSavedState(0);
    Window_RedrawIfVisible(g_OutputWindow);
    return;
  }
  // With neither caret nor selection, PlaceNewObject arms placement for the new tuplet. The ratio
  // may be 0 to 126 and the count 2 to 127.
  if (ratio <= 126 && ratio >= 0 && count >= 2 && count <= 127) {
    BuildTuplet(count, ratio, bracket);
    PlaceNewObject();
  } else {
    ReportScoreMessage("ER_badtupl");
  }
}

void SetAllTupletBrackets(bool on) {
  bool changed = false;
  for (int s = 0; s < g_StaffCount && s < kScoreStreamCount; ++s) {
    StaffStream& st = g_ScoreDocument.staves[s];
    ForEachScoreObject(st.bytes, static_cast<size_t>(st.length), g_ScoreStreamVersion, 0,
                       [&](size_t at, const uint8_t* o, int length) {
                         // The top bit of the first byte is ignored, so 0x06 and 0x86 both count
                         // as tuplets while a slur (0x8E) does not. Returning true goes on to the
                         // next object.
                         if ((o[0] & 0x7F) != 0x06 || length < 5) return true;
                         uint8_t& b3 = st.bytes[at + 3];
                         // Just the top bit changes, 0x03 to 0x83 when switched on, so the count
                         // and the object's length stay the same and the walk can go on over the
                         // edited stream.
                         const uint8_t now = static_cast<uint8_t>(on ? b3 | 0x80 : b3 & 0x7F);
                         changed = changed || now != b3;
                         b3 = now;
                         return true;
                       });
  }
  // The brackets are part of the score: a changed score is marked unsaved.
  if (changed) SetScoreSavedState(0);
  Window_RedrawIfVisible(g_OutputWindow);
}

// A flag left set would make the next PlaceNewObject skip its own test of the target.
void ResetScoreCreateForTests() {
  g_NewObjectReplacing = false;
  ResetPlacementModeForTests();
}
