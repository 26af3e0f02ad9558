// The attach operations that put a new text, line or symbol next to the caret note, and the
// placement of a page text at a clicked point.
#include "score/commands/note_placing.h"

#include <algorithm>

#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "score/commands/tuplet_rules.h"
#include "score/files/score_undo_slot.h"
#include "score/objects/text_objects.h"
#include "score/pages/score_pages.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"
#include "score/walk/voice_timing.h"

namespace {

enum Dialog { kNoDialog = -1, kTextDialog = 0, kChordDialog = 1, kFingeringDialog = 2 };

// u: page pixels per 1/24 of the reference staff height.
double U() { return 24.0 / std::max(1, g_ScoreDocument.staffHeight); }
int32_t R() { return std::max(1, g_ScoreDocument.resolution); }

int TextSubKind(const uint8_t* o) { return (o[0] & 7) == 7 ? o[0] >> 3 : -1; }
int SymbolSubKind(const uint8_t* o) { return (o[0] & 7) == 6 ? o[0] >> 3 & 15 : -1; }
bool IsChord(const uint8_t* o) { return o != nullptr && (o[0] & 7) == 4; }
bool IsPlainRest(const uint8_t* o) { return o != nullptr && (o[0] & 7) == 5 && (o[0] & 8) == 0; }

bool HasCaret() {
  const int caret = g_ScoreCaretState.caret;
  return caret >= 0 && caret < g_ScorePageBoxes.count && caret < g_PageLayout.itemCount;
}

const int32_t* Entry(int item) { return g_PageLayout.objectBoxes[item]; }

void SetCaretBox(int32_t left, int32_t right, int32_t top, int32_t bottom) {
  int32_t* box = g_ScoreEditor.caretBox;
  box[0] = left;
  box[1] = right;
  box[2] = top;
  box[3] = bottom;
}

// A new item went in at `from`: a multi-selection's entries from there on move up by one and
// `appended` joins it (while there is room).
void CountIntoSelection(int from, int appended) {
  ScoreCaretState& c = g_ScoreCaretState;
  if (c.selectionCount <= 0) return;
  for (int i = 0; i < c.selectionCount; ++i) {
    if (c.selection[i] >= from) ++c.selection[i];
  }
  if (c.selectionCount < kScoreSelectionMax) c.selection[c.selectionCount++] = static_cast<int16_t>(appended);
}

constexpr int32_t kNoSheet = -1, kSheetAccepted = 1;

// Opens the sheet of a new object that is not in the score yet, unless the clipboard paste is
// running: the text, chord and fingering sheets store the object on OK (the new-item flag set:
// the text and chord sheets offer no Cancel). The hook's answer: kSheetAccepted, 0 for a sheet
// closed without OK, kNoSheet when no sheet was shown (a run with no windows).
int32_t AskNewObjectSheet(int dialog) {
  if (dialog == kNoDialog || g_ClipboardPasting) return kNoSheet;
  g_ScoreEditor.sheetStoresNew = true;
  const int32_t answer = g_Hooks.openScoreObjectDialog(dialog);
  g_ScoreEditor.sheetStoresNew = false;
  return answer;
}

// The common steps: insert `object` next to the caret with an undo snapshot, count the new item
// into the multi-selection and open the object's dialog.
//
// An object with a sheet goes in through it: the sheet opens on the new object and its OK stores
// it; a sheet closed without OK places nothing and the caret's own object is loaded again.
// Without a sheet the object goes in as it was built.
void InsertAtCaret(uint8_t* object, bool before, int dialog) {
  ScoreEditorState& e = g_ScoreEditor;
  const int caret = g_ScoreCaretState.caret;
  e.editLength = 0;
  e.editBuffer = object;
  e.insertBefore = before;
  const int32_t answer = AskNewObjectSheet(dialog);
  if (answer != kNoSheet && answer != kSheetAccepted) {
    LoadItemAsCaret(caret);
    return;
  }
  if (answer == kNoSheet) CommitEditedObject(false, false, true, false, false);
  e.editLength = ScoreObjectLength(e.editBuffer);
  CountIntoSelection(caret, caret);
}

// The span of a slur or sign from the caret chord: the next chord of its voice, or the chords of
// its voice up to the last selected item. Returns the span (0: none) and the last chord's item.
int32_t SpanFromCaret(int voice, int* lastChord) {
  const int caret = g_ScoreCaretState.caret;
  const int slot = g_ScorePageBoxes.boxes[caret].staffSlot;
  const bool selection = g_ScoreCaretState.selectionCount > 0;
  const int last = selection ? SelectionLastItem() : g_ScorePageBoxes.count - 1;
  int32_t span = 0;
  *lastChord = -1;
  for (int i = caret + 1; i <= last && i < g_ScorePageBoxes.count; ++i) {
    if (g_ScorePageBoxes.boxes[i].staffSlot != slot) continue;
    const uint8_t* o = PageItemObject(i);
    if (!IsChord(o) || NoteVoice(o) != voice) continue;
    span += NoteDuration(o);
    *lastChord = i;
    if (!selection) break;
  }
  return *lastChord >= 0 ? span : 0;
}

void StoreSpan(uint8_t* symbol, int32_t span, int voice) {
  symbol[1] = static_cast<uint8_t>(span);
  symbol[2] = static_cast<uint8_t>((span >> 8 & 0x3F) + voice * 64);
}

}  // namespace

void AttachNoteText(uint8_t* text) {
  const int sub = TextSubKind(text);
  if (!HasCaret() || (sub != 0 && sub != 1 && sub != 4 && sub != 21 && sub != 22 && sub != 23)) return;
  const int32_t* entry = Entry(g_ScoreCaretState.caret);
  const bool atTop = sub == 4 || sub == 22 || sub == 23;
  const int32_t y = atTop ? entry[2] : entry[3];
  SetCaretBox(entry[0], entry[1] + static_cast<int32_t>(50 * U()), y, y);
  InsertAtCaret(text, false, kTextDialog);
}

void AttachChordText(uint8_t* text) {
  if (!HasCaret() || TextSubKind(text) != 14) return;
  const int32_t* entry = Entry(g_ScoreCaretState.caret);
  SetCaretBox(entry[0], entry[1] + static_cast<int32_t>(50 * U()), entry[2], entry[2]);
  InsertAtCaret(text, false, kChordDialog);
}

void AttachFingering(uint8_t* text) {
  if (!HasCaret() || TextSubKind(text) != 15) return;
  const int32_t* entry = Entry(g_ScoreCaretState.caret);
  SetCaretBox(entry[0], entry[1] + static_cast<int32_t>(25 * U()), entry[2] - 40, entry[2] - 40);
  InsertAtCaret(text, true, kFingeringDialog);
}

void AttachLineText(uint8_t* text) {
  const int sub = TextSubKind(text);
  if (!HasCaret() || (sub != 12 && sub != 18 && sub != 19)) return;
  const int f = TextFieldOffset(g_ScoreStreamVersion);
  if (sub == 12) {
    text[f] = 0;
    text[f + 1] = 5;
  } else {
    const uint8_t fields[] = {0x00, 0x00, 0x05, 0x1E, 0x00, 5, 1};
    std::copy(std::begin(fields), std::end(fields), text + f);
  }
  g_ScoreCaretState.selectionCount = 0;
  const int32_t* entry = Entry(g_ScoreCaretState.caret);
  SetCaretBox(entry[0], entry[1] + static_cast<int32_t>(150 * U()), entry[3], entry[3] + 8);
  InsertAtCaret(text, true, sub == 12 ? kTextDialog : kNoDialog);
}

void AttachTuplet(uint8_t* symbol, const uint8_t* note) {
  if (!HasCaret() || symbol[0] != 0x86 || !(IsChord(note) || IsPlainRest(note))) return;
  const int caret = g_ScoreCaretState.caret;
  const bool selection = g_ScoreCaretState.selectionCount > 0;
  const int32_t d = NoteDuration(note);
  const int v = NoteVoice(note);
  if (IsInsideTuplet(caret, v)) {
    if (!selection) ReportScoreMessage("ER_nesttupl");
    return;
  }
  const int32_t n = symbol[3] & 0x7F;
  const int32_t k = std::clamp(d - 1, 0, 255);
  const int32_t covered = (k + 1) * n;
  if (TupletStartsWithin(caret, v, covered)) {
    if (!selection) ReportScoreMessage("ER_nestbadf");
    return;
  }
  const int32_t value = symbol[4] == 0 ? TupletScaledValue(n, covered) : covered * symbol[4] / std::max(1, n);
  uint8_t saved[5];
  std::copy(symbol, symbol + 5, saved);
  symbol[1] = static_cast<uint8_t>(value);
  symbol[2] = static_cast<uint8_t>((value >> 8 & 0x3F) + v * 64);
  symbol[4] = static_cast<uint8_t>(k);
  const int32_t* entry = Entry(caret);
  const int32_t y = v == 0 || v == 2 ? entry[2] : entry[3];
  SetCaretBox(entry[0], entry[1], y, y);
  InsertAtCaret(symbol, true, kNoDialog);
  std::copy(saved, saved + 5, symbol);
  const int next = g_ScoreCaretState.caret + 1;
  if (next < g_ScorePageBoxes.count) {
    g_ScoreHover.item = next;
    LoadCaretObject(true);
  }
  g_ScoreEditor.editLength = ScoreObjectLength(g_ScoreEditor.editBuffer);
}

void AttachSlur(uint8_t* symbol, const uint8_t* note) {
  if (!HasCaret() || SymbolSubKind(symbol) != 1 || !IsChord(note)) return;
  const int v = NoteVoice(note);
  int last = -1;
  const int32_t span = SpanFromCaret(v, &last);
  if (last < 0) return;
  StoreSpan(symbol, span, v);
  const int32_t* from = Entry(g_ScoreCaretState.caret);
  const int32_t* to = Entry(last);
  const int32_t gap = R() / 50;
  if ((symbol[4] & 0x80) != 0) {
    SetCaretBox((from[0] + from[1]) / 2, (to[0] + to[1]) / 2, from[2] - gap, to[2] - gap);
  } else {
    SetCaretBox((from[0] + from[1]) / 2, (to[0] + to[1]) / 2, from[3] + gap, to[3] + gap);
  }
  g_ScoreCaretState.selectionCount = 0;
  InsertAtCaret(symbol, true, kNoDialog);
}

void AttachSign(uint8_t* object, const uint8_t* note) {
  if (!HasCaret()) return;
  const int symbol = SymbolSubKind(object), text = TextSubKind(object);
  if (symbol == 10 || symbol == 12) {
    if (!IsChord(note)) return;
    const int v = NoteVoice(note);
    int last = -1;
    const int32_t span = SpanFromCaret(v, &last);
    if (last < 0) return;
    StoreSpan(object, span, v);
    const int32_t* entry = Entry(g_ScoreCaretState.caret);
    const int32_t y = object[0] == 0xD6 ? entry[3] + R() / 5 : entry[2] - R() / 15;
    SetCaretBox(entry[0], entry[1] + R() / 15, y, y);
    InsertAtCaret(object, true, kNoDialog);
  } else if (text == 9 || text == 10) {
    if (!IsChord(note) && (note == nullptr || (note[0] & 7) != 5)) return;
    const int32_t* entry = Entry(g_ScoreCaretState.caret);
    SetCaretBox(entry[0], entry[1], entry[2], entry[3]);
    InsertAtCaret(object, false, kTextDialog);
  }
}

void PlacePageText(uint8_t* text, int32_t x, int32_t y) {
  if (g_ScoreCaretState.caret >= 0 || TextSubKind(text) < 0) return;
  const int32_t row = g_HoveredStaff;
  if (row >= 0) g_Hooks.redrawStaffBand(row);
  const double u2 = 2 * U();
  const int32_t px = static_cast<int32_t>(x / u2), py = static_cast<int32_t>(y / u2);
  const int f = g_ScoreStreamVersion >= 3 ? 3 : 2;
  text[f] = static_cast<uint8_t>(px);
  text[f + 1] = static_cast<uint8_t>(px >> 8);
  text[f + 2] = static_cast<uint8_t>(py);
  text[f + 3] = static_cast<uint8_t>(py >> 8);
  if (g_ScorePageBoxes.count >= kMaxObjectBoxes || g_PageLayout.itemCount >= kPageMaxItems) return;
  const int index = g_ScorePageBoxes.count;
  const int32_t box[4] = {x, x, y, y};
  OpenItemEntry(index, 0, PageEndMarkInBase(), -1, box);
  g_ScoreCaretState.caret = index;
  ScoreEditorState& e = g_ScoreEditor;
  e.insertBefore = true;
  std::copy(box, box + 4, e.caretBox);
  e.caretLine = -2;
  g_ScoreHover.item = -1;
  e.editLength = 0;
  e.editBuffer = text;
  // As at a note: the text goes in through its sheet; closed without OK, its entry goes again.
  const int32_t answer = AskNewObjectSheet(kTextDialog);
  if (answer != kNoSheet && answer != kSheetAccepted) {
    RemoveItemEntry(index);
    g_ScoreCaretState.caret = -1;
    return;
  }
  if (answer == kNoSheet) CommitEditedObject(false, false, true, false, false);
  e.editLength = ScoreObjectLength(e.editBuffer);
  CountIntoSelection(0, 0);
}
