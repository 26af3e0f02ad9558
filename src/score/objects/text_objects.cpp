// Text objects: their classes, strings, building and the changed text written back.
#include "score/objects/text_objects.h"

#include <algorithm>
#include <cstring>

#include "platform/files/byte_reader.h"
#include "platform/text/text.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

namespace {

constexpr int kRepeatEnding = 12;
constexpr size_t kEditRoomUnits = 1024;

// The offset of the string in a text object of `subKind` of `version`.
int TextStart(int subKind, int version) {
  const int f = TextFieldOffset(version);
  if (IsPageTextKind(subKind)) return f + 4;
  return f + 2 + (subKind == kRepeatEnding ? 1 : 0);
}

// The most characters the length field holds for the class of `subKind` in `version`.
size_t MaxTextUnits(int subKind, int version) {
  const bool page = IsPageTextKind(subKind);
  if (version >= 3) return page ? 32765 : 32766 - (subKind == kRepeatEnding ? 1 : 0);
  return page ? 251 : 252;
}

uint8_t NarrowToMacRoman(TCHAR unit) {
  if (unit < 0x80) return static_cast<uint8_t>(unit);
  for (int b = 0x80; b < 0x100; ++b) {
    if (Str_MacRomanToUnit(static_cast<unsigned char>(b)) == unit) return static_cast<uint8_t>(b);
  }
  return '?';
}

ObjectBox& Item(int i) { return g_ScorePageBoxes.boxes[i]; }

void ListBoxOf(int item, int32_t out[4]) {
  if (item >= 0 && item < g_PageLayout.itemCount) {
    std::copy(g_PageLayout.objectBoxes[item], g_PageLayout.objectBoxes[item] + 4, out);
  } else {
    std::fill(out, out + 4, 0);
  }
}

bool IsNoteItem(int i) {
  const StaffStream& st = g_ScoreDocument.staves[Item(i).staffSlot];
  if (st.bytes == nullptr || Item(i).offset < 0 || Item(i).offset >= st.length) return false;
  const int kind = st.bytes[Item(i).offset] & 7;
  return kind == 4 || kind == 5;
}

// The staff row (of the page layout's entries) that takes a staff text of `subKind` from a page
// text with the box top..bottom (page pixels, y down); -1 when none.
int ChooseLine(int subKind, int32_t top, int32_t bottom) {
  const bool aboveCounts = subKind == 0 || subKind == 1 || subKind == 21 || subKind == 22;
  const bool belowCounts = subKind == 0 || subKind == 4 || subKind == 9 || subKind == 10 || subKind == 12 ||
                           subKind == 21 || subKind == 22 || subKind == 23;
  int best = -1, bestAny = -1;
  int32_t bestDistance = 0, bestAnyDistance = 0;
  const int lines = std::min<int>(g_PageLayout.staffEntryCount, kPageMaxStaffEntries);
  for (int line = 0; line < lines; ++line) {
    const int32_t reference = g_PageLayout.staffEntries[line].words[9];
    int32_t distance;
    bool counts;
    if (reference <= top) {
      distance = top - reference;
      counts = aboveCounts;
    } else if (reference >= bottom) {
      distance = reference - bottom;
      counts = belowCounts;
    } else {
      continue;  // the box straddles the line's reference
    }
    if (counts && (best < 0 || distance < bestDistance)) {
      best = line;
      bestDistance = distance;
    }
    if (bestAny < 0 || distance < bestAnyDistance) {
      bestAny = line;
      bestAnyDistance = distance;
    }
  }
  return best >= 0 ? best : bestAny;
}

// Inserts the text of `length` bytes built in the scratch buffer at the caret (before it with
// `before`), on staff row `line`, with the anchor box of the item it replaces.
void InsertScratchText(int32_t line, bool before, const int32_t box[4], int32_t length,
                       bool takeSnapshot = false) {
  ScoreEditorState& e = g_ScoreEditor;
  e.caretLine = line;
  e.insertBefore = before;
  std::copy(box, box + 4, e.caretBox);
  e.editBuffer = e.scratchText;
  e.editLength = 0;
  CommitEditedObject(false, false, takeSnapshot, false, false);
  e.editLength = length;
}

// Opens the item-table entry of a new page text before the page's end mark in the base staff
// and makes it the caret; false when the table is full.
bool OpenPageTextEntry(const int32_t box[4]) {
  if (g_ScorePageBoxes.count >= kMaxObjectBoxes) return false;
  const int index = g_ScorePageBoxes.count;
  OpenItemEntry(index, 0, PageEndMarkInBase(), -1, box);
  g_ScoreCaretState.caret = index;
  return true;
}

// Bit k set for the sub-kinds of each class.
constexpr uint32_t kStaffTextKinds = 1u << 0 | 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4 | 1u << 9 | 1u << 10 |
                                     1u << 12 | 1u << 21 | 1u << 22 | 1u << 23;
constexpr uint32_t kPageTextKinds = 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 1u << 17 | 1u << 20 | 1u << 25;

// Writes `text` and `subKind` into the text object of the edit buffer, a text of the same class:
// its fields (offsets or page position) stay, and a repeat ending keeps its bars when it was one.
// Returns the new length.
int32_t RebuildEditedText(const std::u16string& text, int subKind) {
  uint8_t* object = g_ScoreEditor.editBuffer;
  const int oldKind = object[0] >> 3;
  const int f = TextFieldOffset(g_ScoreStreamVersion);
  uint8_t fields[4];
  std::memcpy(fields, object + f, 4);
  const int32_t n = BuildTextObject(object, subKind, text, 0, 0);
  std::memcpy(object + f, fields, IsPageTextKind(subKind) ? 4 : 2);
  if (subKind == kRepeatEnding) object[f + 2] = oldKind == kRepeatEnding ? fields[2] : 1;
  return n;
}

}  // namespace

int32_t PageEndMarkInBase() {
  const StaffStream& base = g_ScoreDocument.staves[0];
  const int page = g_ScoreCurrentPage;
  if (page >= 1 && page < g_ScorePageCount) return std::max(0, g_ScorePageStarts[page].offsets[0] - 1);
  if (base.length >= 2 && base.bytes[base.length - 2] == LayoutMarkPageStart) return base.length - 2;
  return std::max(0, base.length - 1);
}

bool IsStaffTextKind(int subKind) {
  return subKind >= 0 && subKind < 32 && ((kStaffTextKinds >> subKind) & 1) != 0;
}

bool IsPageTextKind(int subKind) {
  return subKind >= 0 && subKind < 32 && ((kPageTextKinds >> subKind) & 1) != 0;
}

std::unique_ptr<TCHAR[]> GetTextObjectString(const uint8_t* object) {
  if (object == nullptr || (object[0] & 7) != 7) return nullptr;
  const int subKind = object[0] >> 3;
  if (!IsStaffTextKind(subKind) && !IsPageTextKind(subKind)) return nullptr;
  const int version = g_ScoreStreamVersion;
  const int length = ScoreObjectLength(object);
  const int start = TextStart(subKind, version);
  const size_t unitBytes = version >= 3 ? 2 : 1;
  const size_t units = static_cast<size_t>(std::max(0, length - start)) / unitBytes;
  auto text = std::make_unique<TCHAR[]>(units + kEditRoomUnits);
  ByteReader characters(units > 0 ? object + start : object, units * unitBytes);
  for (size_t i = 0; i < units; ++i) {
    text[i] = version >= 3 ? static_cast<TCHAR>(characters.U16()) : Str_MacRomanToUnit(characters.U8());
  }
  text[units] = 0;
  return text;
}

int32_t BuildTextObject(uint8_t* buffer, int subKind, const std::u16string& text, int32_t x, int32_t y) {
  const int version = g_ScoreStreamVersion;
  const bool page = IsPageTextKind(subKind);
  const size_t units = std::min(text.size(), MaxTextUnits(subKind, version));
  const int f = TextFieldOffset(version);
  const int start = TextStart(subKind, version);
  const int32_t total = start + static_cast<int32_t>(units) * (version >= 3 ? 2 : 1);
  const int32_t field = total - (version >= 3 ? 3 : 2);
  buffer[0] = static_cast<uint8_t>(subKind << 3 | 7);
  buffer[1] = static_cast<uint8_t>(field);
  if (version >= 3) buffer[2] = static_cast<uint8_t>(field >> 8);
  const double r = g_ScoreDocument.resolution > 0 ? g_ScoreDocument.resolution : 300;
  if (page) {
    const int px = std::clamp(static_cast<int>(std::max(0, x) * 127 / r), 0, 0xFFFF);
    const int py = std::clamp(static_cast<int>(std::max(0, y) * 127 / r), 0, 0xFFFF);
    buffer[f] = static_cast<uint8_t>(px);
    buffer[f + 1] = static_cast<uint8_t>(px >> 8);
    buffer[f + 2] = static_cast<uint8_t>(py);
    buffer[f + 3] = static_cast<uint8_t>(py >> 8);
  } else {
    buffer[f] = IntToSignMagnitude8(std::clamp(static_cast<int>(x * 50.8 / r), -127, 127));
    buffer[f + 1] = IntToSignMagnitude8(std::clamp(static_cast<int>(y * 50.8 / r), -127, 127));
    if (subKind == kRepeatEnding) buffer[f + 2] = 1;
  }
  for (size_t i = 0; i < units; ++i) {
    if (version >= 3) {
      buffer[start + 2 * i] = static_cast<uint8_t>(text[i]);
      buffer[start + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    } else {
      buffer[start + i] = NarrowToMacRoman(text[i]);
    }
  }
  return total;
}

void KeepPageTextPosition(uint8_t* text, const uint8_t* place) {
  if ((text[0] & 7) != 7 || !IsPageTextKind(text[0] >> 3) || (place[0] & 7) != 7) return;
  const int at = TextFieldOffset(g_ScoreStreamVersion);
  std::memcpy(text + at, place + at, 4);
}

bool SetEditedText(const std::u16string& text, int subKind, bool takeSnapshot) {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  if (caret < 0 || caret >= g_ScorePageBoxes.count || e.editBuffer == nullptr || (e.editBuffer[0] & 7) != 7)
    return false;
  const int oldKind = e.editBuffer[0] >> 3;
  if (!IsStaffTextKind(oldKind) && !IsPageTextKind(oldKind)) return false;
  if (!IsStaffTextKind(subKind) && !IsPageTextKind(subKind)) return false;
  int32_t oldBox[4];
  ListBoxOf(caret, oldBox);
  if (IsStaffTextKind(subKind) == IsStaffTextKind(oldKind)) {
    const int32_t n = RebuildEditedText(text, subKind);
    CommitEditedObject(true, false, takeSnapshot, true, false);
    e.editLength = n;
    return true;
  }
  if (IsStaffTextKind(subKind)) {
    // Page text to staff text: the row and note are found before anything is deleted.
    const int line = ChooseLine(subKind, oldBox[2], oldBox[3]);
    if (line < 0) return false;
    int note = -1;
    for (int i = 0; i < g_ScorePageBoxes.count && note < 0; ++i) {
      if (Item(i).staffRow == line && IsNoteItem(i)) note = i;
    }
    if (note < 0) return false;
    int32_t noteBox[4];
    ListBoxOf(note, noteBox);
    const int32_t reference = g_PageLayout.staffEntries[line].words[9];
    DeleteCaretObject(takeSnapshot, false);
    if (caret < note) --note;
    const int32_t n =
        BuildTextObject(e.scratchText, subKind, text, oldBox[0] - noteBox[1], reference - oldBox[3]);
    const int32_t hovered = g_ScoreHover.item;
    g_ScoreHover.item = note;
    LoadCaretObject(true);
    g_ScoreHover.item = hovered;
    InsertScratchText(line, false, oldBox, n);
    return true;
  }
  // Staff text to page text: before the page's end mark in the base staff.
  DeleteCaretObject(takeSnapshot, false);
  const int32_t n = BuildTextObject(e.scratchText, subKind, text, oldBox[0], oldBox[2]);
  if (g_ScorePageBoxes.count >= kMaxObjectBoxes) g_ScorePageBoxes.count = kMaxObjectBoxes - 1;
  OpenPageTextEntry(oldBox);
  InsertScratchText(-2, true, oldBox, n);
  return true;
}

bool InsertNewTextObject(const std::u16string& text, int subKind, bool takeSnapshot) {
  ScoreEditorState& e = g_ScoreEditor;
  if (!IsStaffTextKind(subKind) && !IsPageTextKind(subKind)) return false;
  const int caret = g_ScoreCaretState.caret;
  const bool onPage = caret >= 0 && caret < g_ScorePageBoxes.count;
  int32_t box[4] = {0, 0, 0, 0};
  if (onPage) ListBoxOf(caret, box);
  const int f = TextFieldOffset(g_ScoreStreamVersion);
  // A text template of the same class keeps its offsets or page position.
  const uint8_t* old = e.editBuffer;
  const bool keepFields = old != nullptr && (old[0] & 7) == 7 &&
                          IsStaffTextKind(old[0] >> 3) == IsStaffTextKind(subKind) &&
                          (IsStaffTextKind(old[0] >> 3) || IsPageTextKind(old[0] >> 3));
  uint8_t fields[4] = {};
  if (keepFields) std::memcpy(fields, old + f, 4);
  if (IsStaffTextKind(subKind)) {
    // A staff text follows the caret chord or rest of a staff row.
    if (!onPage || Item(caret).staffRow < 0 || !IsNoteItem(caret)) return false;
    const int32_t n = BuildTextObject(e.scratchText, subKind, text, 0, 0);
    if (keepFields) std::memcpy(e.scratchText + f, fields, 2);
    InsertScratchText(Item(caret).staffRow, false, box, n, takeSnapshot);
    return true;
  }
  const int32_t n = BuildTextObject(e.scratchText, subKind, text, box[0], box[2]);
  if (keepFields) std::memcpy(e.scratchText + f, fields, 4);
  if (!OpenPageTextEntry(box)) return false;
  InsertScratchText(-2, true, box, n, takeSnapshot);
  return true;
}

bool StorePlacedText(const std::u16string& text, int subKind) {
  ScoreEditorState& e = g_ScoreEditor;
  const uint8_t* placed = e.editBuffer;
  if (placed == nullptr || (placed[0] & 7) != 7) return false;
  const int placedKind = placed[0] >> 3;
  const bool staff = IsStaffTextKind(subKind);
  if (!staff && !IsPageTextKind(subKind)) return false;
  if (staff != IsStaffTextKind(placedKind) || (!staff && !IsPageTextKind(placedKind))) return false;
  const int32_t n = RebuildEditedText(text, subKind);
  CommitEditedObject(false, false, true, false, false);
  e.editLength = n;
  return true;
}
