// The score command and key dispatcher: `HandleScoreKey` (once or per selected item),
// `ScoreKeyCommand` (one code: select all, clipboard, undo, Escape, pages, playback, digits,
// stems, navigation and head moves) and `ApplyKeypadButton`.
//
// Codes (engine key codes; Command+letter gives the letter's control code, Shift on the number
// row adds 132, Shift and Command add 16 and 32 to the cursor and page keys):
//   1 select all, 2 bar rest, 3 copy, 11 chord symbol, 22 paste, 24 cut, 25 redo, 26 undo,
//   27 Escape, 30 Home, 32 space, 48-57 digits, 75 K, 76 L, 88 X, 127 Delete, 8 Backspace,
//   130-137 Command+2..9 (tuplets), 140 Command+=, 182-189 Shift+2..9, 394/410 Tab/Shift+Tab,
//   395 End, 396-399 Left Right Down Up, 412/413 Shift+Left/Right, 414/415 page down/up,
//   428-431 Command+arrows, 444-447 Command+Shift+arrows, 2446/2447 step down/up,
//   10414/10415 the playback follow timer's page requests.
#include "score/commands/score_key_dispatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/hooks.h"
#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/scroll_bars.h"
#include "platform/windows/windows.h"
#include "score/commands/score_clipboard.h"
#include "score/commands/score_create_commands.h"
#include "score/commands/score_editor.h"
#include "score/files/score_undo.h"
#include "score/keypad/keypad_editing.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pages/score_page_switch.h"
#include "score/pages/score_pages.h"
#include "score/playback/performance_mode.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_hover.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/bar_tidying.h"
#include "score/staff/chord_split_merge.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Turns key codes and keypad buttons into edits, caret moves and page turns. `HandleScoreKey`
// either runs a code once or, for a selection, lets `ApplyPerItem` load each item as the caret and
// send the code through `ScoreKeyCommand`. The chord edits change the bytes in the edit buffer,
// and `CommitCaret` writes them back to the score. The two variables here let a second digit typed
// soon after the first extend a TAB fret.
char g_FretEntryText[3] = {0, 0, 0};
int32_t g_FretEntryTime = 0;

namespace {

using namespace score_key;

constexpr int kKeyCommand = 55;

bool PerformanceMode() { return g_ScoreViewFacts.performanceMode; }
// While this holds, select all, copy, cut and paste do nothing. Undo and redo test only the first
// two conditions.
bool ConditionL() { return g_ScoreEditLocked || PerformanceMode() || g_ScorePageFacts.pagesBeingRead; }

bool CaretIsTab() {
  const int caret = g_ScoreCaretState.caret;
  if (caret < 0 || caret >= g_ScorePageBoxes.count) return false;
  const int slot = g_ScorePageBoxes.boxes[caret].staffSlot;
  return slot > 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
}

// Does no range check of its own: call it only after `CaretIsTab` has given true, which proves the
// caret and the slot.
int CaretStaffLines() {
  const int slot = g_ScorePageBoxes.boxes[g_ScoreCaretState.caret].staffSlot;
  return g_ScoreDocument.descriptors[slot].lineCount;
}

// Writes the edit buffer back over the caret item.
void CommitCaret() {
  ScoreEditorState& e = g_ScoreEditor;
  CommitEditedObject(true, false, true, g_ScoreCaretState.selectionCount < 2, false);
  // An edit can change the object's size, as an added head does, so the length is measured again
  // for the next commit.
  if (e.editBuffer != nullptr && g_ScoreCaretState.caret >= 0) e.editLength = ScoreObjectLength(e.editBuffer);
}

// Gives the edit buffer, not the object on the page: changes made through the pointer reach the
// score only with `CommitCaret`. Null when the caret is on anything but a chord (kind 4).
uint8_t* CaretChord() {
  uint8_t* buffer = g_ScoreEditor.editBuffer;
  if (g_ScoreCaretState.caret < 0 || buffer == nullptr || (buffer[0] & 7) != 4) return nullptr;
  return buffer;
}

void ClearCaretAndSelection() {
  g_ScoreCaretState.selectionCount = 0;
  g_ScoreCaretState.caret = -1;
  g_ScoreDragInProgress = false;
}

bool SelectAll() {
  g_ScoreDragInProgress = false;
  ScoreCaretState& state = g_ScoreCaretState;
  state.selectionCount = 0;
  for (int i = 0; i < g_ScorePageBoxes.count && state.selectionCount < kScoreSelectionMax; ++i) {
    const uint8_t* object = PageItemObject(i);
    if (object == nullptr) continue;
    const int kind = object[0] & 7;
    // Bar lines, times and the page staff crossing (0x87) stay out of the selection.
    if (kind == 0 || kind == 3 || object[0] == 0x87) continue;
    state.selection[state.selectionCount++] = static_cast<int16_t>(i);
  }
  SelectAllHeads();
  // A lone item becomes the caret instead of a selection of one. The area is invalidated while the
  // list still holds the item.
  if (state.selectionCount == 1) {
    const int item = state.selection[0];
    InvalidateSelectionArea();
    state.selectionCount = 0;
    g_ScoreHover.item = item;
    LoadCaretObject(true);
    return false;
  }
  state.caret = -1;
  InvalidateSelectionArea();
  return false;
}

// Undo or redo; then the caret that came back is loaded again from the page measured anew: its
// object into the edit buffer and its box from the object list, so the next edit of the caret
// starts from what the score holds now, not from the copy of the state undone.
void StepUndoRing(bool redo) {
  if (!(redo ? RedoScoreEdit() : UndoScoreEdit())) return;
  g_Hooks.measureScorePage();
  ScoreCaretState& state = g_ScoreCaretState;
  // The state that came back may have fewer items: a caret of 12 on a page of 12 boxes is past the
  // end and is dropped. The measuring must come first, since the test relies on the new count.
  if (state.caret >= g_ScorePageBoxes.count || (state.caret >= 0 && !LoadItemAsCaret(state.caret)))
    state.caret = -1;
  g_Hooks.selectionChanged();
  Window_Invalidate(g_OutputWindow);
}

// The first state that applies uses up the key, so Escape during playback in performance mode only
// stops the playback, and a second one leaves the mode. In placement mode the key is reported as
// unused.
bool Escape() {
  if (g_Hooks.isScorePlaying(true)) {
    g_Hooks.stopScorePlayback();
    return true;
  }
  if (g_ScoreDragInProgress) {
    g_ScoreDragInProgress = false;
    g_ScoreUndoUpToDate = true;
    if (CanUndoScoreEdit()) StepUndoRing(false);
    return true;
  }
  if (PerformanceMode()) {
    LeavePerformanceMode();
    return true;
  }
  if (g_PlacementMode) return false;
  ClearCaretAndSelection();
  Window_Invalidate(g_OutputWindow);
  return true;
}

bool FirstOrLastPage(bool last) {
  if (g_ScorePageCount <= 0) return true;
  const int page = last ? g_ScorePageCount : 1;
  if (page != g_ScoreCurrentPage) {
    GoToScorePage(page, false, true, false);
    if (PerformanceMode()) PerformancePageChange(last ? -1 : 1);
  }
  return true;
}

// In performance mode the page keys step through the screens of the page first, then enter the
// next page at its first screen or the previous page at its last.
bool NextOrPreviousPage(bool next) {
  if (!PerformanceMode()) {
    g_Hooks.pageScoreView(next ? 1 : -1);
    return true;
  }
  // True means that this page had another screen to show, so the page is turned only when its
  // screens are used up.
  if (ShowPerformanceScreen(next ? 2 : -2)) return true;
  const int page = g_ScoreCurrentPage + (next ? 1 : -1);
  if (page >= 1 && page <= g_ScorePageCount) {
    GoToScorePage(page, false, true, false);
    PerformancePageChange(next ? 1 : -1);
  }
  return true;
}

// Digits on the caret chord: TAB frets, or a head a d-th above (below with Shift).
bool Digit(int code) {
  uint8_t* chord = CaretChord();
  if (chord == nullptr) return false;
  const int heads = chord[0] >> 3;
  if (CaretIsTab()) {
    // The Shift digits have no meaning on a TAB staff.
    if (code > 57) return false;
    const char digit = static_cast<char>(code);
    const int32_t now = Time_Centiseconds();
    // A digit within 99 hundredths of a second of the last one extends the fret, a later one
    // starts a new fret.
    if (now - g_FretEntryTime > 99) {
      g_FretEntryText[0] = digit;
      g_FretEntryText[1] = 0;
    } else {
      // The fret typed so far is the first selected head's (head 0's when none is).
      const int first = FirstSelectedHead(g_ScoreCaretState.caret);
      const int fret = first < heads ? chord[5 + first] & 0x1F : 0;
      char text[8];
      std::snprintf(text, sizeof text, "%d", fret);
      // The last digit of the present fret is kept and the new one put behind it: 1 then 2 gives
      // 12, and a quick 3 after that gives 23.
      const char keep = text[1] != 0 ? text[1] : text[0];
      g_FretEntryText[0] = keep;
      g_FretEntryText[1] = digit;
      g_FretEntryText[2] = 0;
    }
    int value = std::atoi(g_FretEntryText);
    // A fret has five bits, so 31 is the highest. A quick 5 after 23 would make 35, and the entry
    // starts again as 5.
    if (value >= 32) {
      g_FretEntryText[0] = digit;
      g_FretEntryText[1] = 0;
      value = digit - '0';
    }
    g_FretEntryTime = now;
    for (int h = 0; h < heads; ++h) {
      // The upper three bits of a TAB head hold its string line and must survive the change of
      // fret.
      if (g_HeadFlags[h]) chord[5 + h] = static_cast<uint8_t>((chord[5 + h] & 0xE0) | value);
    }
    CommitCaret();
    return false;
  }
  const bool below = code >= 182;
  // Both rows give the interval itself: code 51 and code 183 are each 3. The interval counts its
  // own starting note, so the new head lies d - 1 positions away: a third above position 10 is 12.
  // Digits 0 and 1 add nothing.
  const int d = below ? code - 180 : code - 48;
  if (d < 2 || heads >= kHeadFlagCount) return false;
  int m = below ? 31 : 0;
  for (int h = 0; h < heads; ++h) {
    if (!g_HeadFlags[h]) continue;
    const int position = chord[5 + h] & 0x1F;
    m = below ? std::min(m, position) : std::max(m, position);
  }
  const int p = below ? m - (d - 1) : m + (d - 1);
  // Positions run from 1 to 31, the room of the five bits. A position the chord already has is
  // refused below, so no head is doubled.
  if (p < 1 || p > 31) return false;
  for (int h = 0; h < heads; ++h) {
    if ((chord[5 + h] & 0x1F) == p) return false;
  }
  // The head count sits above the kind bits: going from two heads to three makes byte 0 equal to 3
  // * 8 + 4 = 0x1C.
  chord[0] = static_cast<uint8_t>(((heads + 1) << 3) | 4);
  chord[5 + heads] = static_cast<uint8_t>(p);
  SortChordHeads(chord);
  // Sorting may have moved the new head, so it is looked up by its position. It is left as the
  // only selected one, so the next digit builds on it: two thirds above 10 give 12, then 14.
  for (int h = 0; h <= heads; ++h) g_HeadFlags[h] = chord[5 + h] == p ? 1 : 0;
  CommitCaret();
  return false;
}

bool StemFlip() {
  uint8_t* chord = CaretChord();
  if (chord == nullptr) return false;
  // Toggles one bit and leaves the voice in the same byte alone, so pressing the key twice
  // restores the chord.
  chord[4] ^= 0x20;
  CommitCaret();
  return false;
}

// Up, Down, their octave forms and the step commands on the caret chord.
bool HeadCommand(int code) {
  uint8_t* chord = CaretChord();
  if (chord == nullptr) return true;
  const int heads = chord[0] >> 3;
  const bool down = code == kDown || code == kOctaveDown || code == kStepDown;
  const bool tab = CaretIsTab();
  const bool option = Key_IsPressed(kKeyOption, false);
  if (!option && !(tab && (code == kDown || code == kUp))) {
    // An octave is seven staff positions. The result is clamped, so an octave up from 28 stops at
    // 31.
    const int step = code == kOctaveDown || code == kOctaveUp ? 7 : 1;
    if (!tab) {
      // The tests look at the chord's outer heads, selected or not, and rely on the heads being in
      // ascending order. When the outer one is at the limit, the whole move is refused.
      if (down && (chord[5] & 0x1F) <= 1) return true;
      if (!down && (chord[5 + heads - 1] & 0x1F) >= 31) return true;
      for (int h = 0; h < heads; ++h) {
        if (!g_HeadFlags[h]) continue;
        const int position = chord[5 + h] & 0x1F;
        const int moved = down ? std::max(1, position - step) : std::min(31, position + step);
        chord[5 + h] = static_cast<uint8_t>((chord[5 + h] & 0xE0) | moved);
      }
    } else {
      // The line number is in the upper three bits, counted from 0, so a six-line staff ends at 5.
      // These two tests keep the addition below from running out of the byte.
      if (down && (chord[5] >> 5) == 0) return true;
      if (!down && (chord[5 + heads - 1] >> 5) >= CaretStaffLines() - 1) return true;
      for (int h = 0; h < heads; ++h) {
        if (g_HeadFlags[h]) chord[5 + h] = static_cast<uint8_t>(chord[5 + h] + (down ? -0x20 : 0x20));
      }
    }
    CommitCaret();
  } else if (heads >= 2) {
    int first = -1, last = -1;
    for (int h = 0; h < heads; ++h) {
      if (!g_HeadFlags[h]) continue;
      if (first < 0) first = h;
      last = h;
    }
    // With all heads selected, Down starts at the top head and Up at the bottom one. After that
    // each press moves one head on and wraps: Down in a chord of three gives 2, 1, 0, 2.
    if (AreAllHeadsSelected(chord)) {
      SelectOnlyHead(down ? heads - 1 : 0);
    } else if (down) {
      SelectOnlyHead(first <= 0 ? heads - 1 : first - 1);
    } else {
      SelectOnlyHead(last < 0 || last >= heads - 1 ? 0 : last + 1);
    }
  }
  // For several selected items `ApplyPerItem` redraws once at the end, so no scrolling happens for
  // each of them.
  if (g_ScoreCaretState.selectionCount < 2) {
    ScrollItemIntoView(g_ScoreCaretState.caret, false, nullptr);
    InvalidateItemExtent(g_ScoreCaretState.caret);
  }
  return true;
}

// How the caret walk treats an item: passed over, noted as the step to another page staff, or fit
// to hold the caret.
enum class ItemClass { kSkip, kCrossing, kOrdinary };

// Needs an object that exists and a valid staff slot. The skip tests come before the crossing
// test, so a crossing on a slot that has a base staff is passed over too.
ItemClass Classify(const uint8_t* object, int item) {
  const uint8_t first = object[0];
  if (IsLayoutMark(first)) return ItemClass::kSkip;
  // The mask drops the top bit, so 0x7E and 0xFE are both skipped.
  if ((first & 7) == 6 && (first & 0x7F) == 0x7E) return ItemClass::kSkip;
  const int slot = g_ScorePageBoxes.boxes[item].staffSlot;
  if (g_ScoreDocument.descriptors[slot].baseStaff != 0) return ItemClass::kSkip;
  if (IsInvisibleMarker(object)) return ItemClass::kSkip;
  if (first == 0x87) return ItemClass::kCrossing;
  return ItemClass::kOrdinary;
}

bool IsBarOrTime(const uint8_t* object) { return (object[0] & 7) == 0 || (object[0] & 7) == 3; }

// Makes the item the caret and sets the keypad's voice from it. The voice lies in different bits
// for each kind: a chord's byte 4 of 0x28 gives 5 after the shift, and the mask removes the stem
// bit and leaves voice 1.
void CaretFinish(int item) {
  ScoreCaretState& state = g_ScoreCaretState;
  state.selectionCount = 0;
  LoadItemAsCaret(item);
  state.caret = item;
  const uint8_t* object = PageItemObject(item);
  if (object == nullptr) return;
  const int kind = object[0] & 7;
  if (kind == 4) {
    SelectOnlyHead((object[0] >> 3) - 1);
    g_ScoreEditor.keypadVoice = (object[4] >> 3) & 3;
  } else if (kind == 5) {
    g_ScoreEditor.keypadVoice = object[1] >> 6;
  } else if (kind == 6) {
    g_ScoreEditor.keypadVoice = object[2] >> 6;
  }
  InvalidateItemExtent(item);
  ScrollItemIntoView(item, false, nullptr);
}

// The page-image window follows the current page staff: when it is not the one last shown, it
// is remembered and the window's target becomes the staff's left end at its middle height.
void FollowCurrentPageStaff() {
  const int32_t line = g_ScoreEditor.currentLine;
  PageImageTarget& target = g_PageImageTarget;
  if (line == target.shownLine) return;
  // Stored before the range test, so a line without a staff entry also counts as shown and is not
  // tried again on each move.
  target.shownLine = line;
  if (line < 0 || line >= g_PageLayout.staffEntryCount) return;
  const int16_t* words = g_PageLayout.staffEntries[line].words;
  target.x = words[0];
  target.y = (words[1] + words[3]) / 2;
  Window_Invalidate(g_PageImageWindow);
}

// Caret and range moves over the items of the page.
bool Navigate(int code) {
  // A plain arrow code that arrives while Command is held becomes the bar move.
  if (Key_IsPressed(kKeyCommand, true)) {
    if (code == kLeft) code = kBarLeft;
    if (code == kRight) code = kBarRight;
    if (code == kShiftLeft) code = kBarSelectLeft;
    if (code == kShiftRight) code = kBarSelectRight;
  }
  if (PerformanceMode() || g_ScoreEditLocked) return false;
  ScoreCaretState& state = g_ScoreCaretState;
  const int count = g_ScorePageBoxes.count;
  if (count == 0) return true;
  const bool backward =
      code == kLeft || code == kShiftTab || code == kShiftLeft || code == kBarLeft || code == kBarSelectLeft;
  const bool range =
      code == kShiftLeft || code == kShiftRight || code == kBarSelectLeft || code == kBarSelectRight;
  // `lo` and `hi` enclose what is selected now. The walk pushes one of them outwards, so a range
  // grows from its far end whatever the order of the selection list.
  int lo = 0, hi = 0;
  if (state.selectionCount > 0) {
    lo = *std::min_element(state.selection, state.selection + state.selectionCount);
    hi = *std::max_element(state.selection, state.selection + state.selectionCount);
  } else if (state.caret >= 0) {
    lo = hi = state.caret;
  } else {
    // Without a caret, a walk back begins past the last item, so its first candidate is count - 1.
    state.caret = backward ? count : 0;
    lo = hi = state.caret;
  }
  const int savedCaret = state.caret;
  const bool hadSelection = state.selectionCount > 0;
  // The walk loads each candidate as the caret on its way, so giving up has to load the old caret
  // again. An existing selection is left as it was.
  auto giveUp = [&]() {
    if (!hadSelection) {
      state.caret = savedCaret;
      if (savedCaret >= 0 && savedCaret < count) LoadItemAsCaret(savedCaret);
    }
    return true;
  };
  // The bar moves scan to a bar line first and then move on as Right from there.
  int mode = code;
  bool passedMusic = false;
  bool firstStep = true;
  bool crossedPageStaff = false;
  for (;;) {
    bool forward = !backward;
    // Having found the bar line behind it, the bar move to the left turns round and takes the
    // first ordinary item after it.
    if (mode == kRight && code == kBarLeft) forward = true;
    const int candidate = forward ? hi + 1 : lo - 1;
    if (candidate < 0 || candidate >= count) {
      // A range that meets the end of the page keeps what it has gathered, while a plain move is
      // called off.
      if (range) break;
      return giveUp();
    }
    if (forward) {
      hi = candidate;
    } else {
      lo = candidate;
    }
    if (!LoadItemAsCaret(candidate)) return giveUp();
    const uint8_t* object = PageItemObject(candidate);
    const ItemClass kind = Classify(object, candidate);
    const bool take = kind == ItemClass::kOrdinary;
    if (kind == ItemClass::kCrossing) crossedPageStaff = true;
    if (mode == kBarRight || mode == kBarLeft) {
      const bool barlineOrCrossing = kind == ItemClass::kCrossing || (take && (object[0] & 7) == 0);
      if (mode == kBarLeft && firstStep) {
        // Without this, a caret on the first note of a bar would find that bar's own opening line
        // and land where it was. With a line at 4 and notes at 5 to 7, the caret goes from 7 to 5,
        // and from 5 into the bar before.
        firstStep = false;  // the first step back is taken whatever it holds
        continue;
      }
      if (barlineOrCrossing) {
        mode = kRight;
        lo = hi = candidate;
      }
      continue;
    }
    if (mode == kBarSelectRight || mode == kBarSelectLeft) {
      const bool barlineOrCrossing = kind == ItemClass::kCrossing || (take && (object[0] & 7) == 0);
      // The range ends at a bar line only after some music was passed. With notes 5 to 7, a line
      // at 8, notes 9 and 10 and a line at 11, item 6 extends to 7, but item 7 runs on to 10.
      if (barlineOrCrossing && passedMusic) break;
      if (take && !IsBarOrTime(object)) passedMusic = true;
      continue;
    }
    if (!take) continue;
    if (mode == kShiftRight && IsBarOrTime(object)) continue;
    break;
  }
  const bool toHi = !(mode == kLeft || mode == kShiftTab);
  if (range && lo != hi) {
    state.selectionCount = 0;
    for (int i = lo; i <= hi && state.selectionCount < kScoreSelectionMax; ++i) {
      const uint8_t* object = PageItemObject(i);
      if (object == nullptr || !LoadItemAsCaret(i)) break;
      // Bar lines, times and crossings inside the range are left out of the selection.
      if (object[0] == 0x87 || Classify(object, i) != ItemClass::kOrdinary || IsBarOrTime(object)) continue;
      state.selection[state.selectionCount++] = static_cast<int16_t>(i);
    }
    state.caret = -1;
    ScrollItemIntoView(backward ? lo : hi, false, nullptr);
  } else {
    CaretFinish(range ? lo : (toHi ? hi : lo));
    if (crossedPageStaff) g_ScoreEditor.currentLine += mode == kLeft || mode == kShiftTab ? -1 : 1;
  }
  FollowCurrentPageStaff();
  Window_Invalidate(g_OutputWindow);
  return true;
}

bool IsDeleteCode(int code) { return code == kBackspace || code == kCut || code == kDelete; }

// The tempo mark (a text of sub-kind 23) belongs to the score's time, not to the notes selected
// with it: deleting a selection keeps it.
bool IsTempoMark(const uint8_t* object) { return object != nullptr && object[0] == (23 << 3 | 7); }

// After a selection was deleted: every bar of the page left without a chord or rest on its staff
// line gets a whole-bar rest, inserted before its bar line (the last edit of the undo step).
void FillEmptyBarsWithBarRests() {
  bool heldNotes = false;
  int row = -1;
  int32_t barStart = 0;  // page pixels: the right edge of the bar's opening sign
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    const ObjectBox& box = g_ScorePageBoxes.boxes[i];
    const uint8_t* object = PageItemObject(i);
    if (object == nullptr || box.staffSlot <= 0 || box.staffRow < 0) continue;
    const int32_t* anchor = i < g_PageLayout.itemCount ? g_PageLayout.objectBoxes[i] : nullptr;
    // A new staff row starts a bar of its own, so notes of the row before do not count for it.
    if (box.staffRow != row) {
      row = box.staffRow;
      heldNotes = false;
      barStart = anchor != nullptr ? anchor[0] : 0;
    }
    const int kind = object[0] & 7;
    if (kind == 4 || kind == 5) heldNotes = true;
    if (kind != 0 || IsLayoutMark(object[0])) {
      // Clefs, keys and times open the bar's room.
      if (kind >= 1 && kind <= 3 && anchor != nullptr) barStart = std::max(barStart, anchor[1]);
      continue;
    }
    if (!heldNotes && LoadItemAsCaret(i)) {
      ScoreEditorState& e = g_ScoreEditor;
      // The rest stands in the middle of the bar's room.
      const int32_t width = e.caretBox[1] - e.caretBox[0];
      const int32_t middle = (barStart + e.caretBox[0]) / 2;
      e.caretBox[0] = middle - width / 2;
      e.caretBox[1] = e.caretBox[0] + width;
      e.editBuffer = e.templates[5];
      e.editBuffer[0] = 0x1D;  // a rest of one whole bar, voice 0
      e.editBuffer[1] = 0x00;
      // Length 0 together with `insertBefore` enters the rest as a new object in front of the
      // line, which stays.
      e.editLength = 0;
      e.insertBefore = true;
      CommitEditedObject(false, false, false, true, false);
      ++i;  // the bar line moved up behind the new rest
    }
    // Read by index from the layout, because `box` and `object` were taken before the insertion.
    if (i < g_PageLayout.itemCount) barStart = g_PageLayout.objectBoxes[i][1];
    heldNotes = false;
  }
}

// Applies `code` to every selected item with one undo snapshot.
bool ApplyPerItem(int code) {
  ScoreCaretState& state = g_ScoreCaretState;
  // Taken before the first change, so the whole selection is undone in one step.
  SaveScoreUndoState();
  const int32_t hovered = g_ScoreHover.item;
  InvalidateSelectionArea();
  for (int i = 0; i < state.selectionCount; ++i) {
    // The entry is read afresh in each pass, since an edit may shift the items or drop one;
    // negative entries are skipped.
    const int item = state.selection[i];
    if (item < 0) continue;
    if (IsDeleteCode(code) && IsTempoMark(PageItemObject(item))) continue;
    // The head flags are shared by all chords, so they are set again for each item and the code
    // acts on the whole chord.
    SelectAllHeads();
    g_ScoreHover.item = item;
    if (LoadCaretObject(true)) ScoreKeyCommand(code);
  }
  // Runs after all the edits, when the items have their final places.
  for (int i = 0; i < state.selectionCount; ++i) {
    const int item = state.selection[i];
    if (item < 0 || item >= g_ScorePageBoxes.count) continue;
    const ObjectBox& box = g_ScorePageBoxes.boxes[item];
    ReattachLineItems(box.staffSlot, box.staffRow, true);
  }
  // Must wait until both loops are done, since they walk the list by index.
  CompactSelection();
  AutoPageMargins();
  g_ScoreUndoUpToDate = false;
  if (IsDeleteCode(code)) {
    state.selectionCount = 0;
    FillEmptyBarsWithBarRests();
  }
  g_ScoreHover.item = hovered;
  g_ScoreDragInProgress = false;
  state.caret = -1;
  UpdateScoreHover(1, 0);
  WritePageData(false, nullptr);
  SetScoreSavedState(0);
  Window_RedrawIfVisible(g_OutputWindow);
  return true;
}

// The codes that make sense repeated on each item. The other codes run once for the whole
// selection.
bool IsPerItemCode(int code) {
  return (code >= 48 && code <= 57) || code == kStemFlip || (code >= 130 && code <= 137) ||
         (code >= 182 && code <= 189) || code == kDown || code == kUp;
}

}  // namespace

bool HandleScoreKey(int code) {
  if (g_ScoreDragInProgress && code != kEscape) return false;
  ScoreCaretState& state = g_ScoreCaretState;
  // Copy and cut must see the whole selection at once, so they are kept out of the per-item path.
  if (state.selectionCount > 0 && code != kCopy && code != kCut) {
    if (code == kBackspace || code == kDelete) {
      if (PerformanceMode() || g_ScoreEditLocked) return true;
      return ApplyPerItem(code);
    }
    if (IsPerItemCode(code)) return ApplyPerItem(code);
  }
  // Noted before the command runs, because the deletion after a cut depends on what was selected
  // when the key came.
  const bool hadItems = state.caret >= 0 || state.selectionCount > 0;
  const bool result = ScoreKeyCommand(code);
  // `ScoreKeyCommand` only copies on a cut. The removal follows here as a Delete, so the clipboard
  // is filled before the items go.
  if (code == kCut && hadItems && !ConditionL()) {
    if (state.selectionCount > 0) {
      LoadItemAsCaret(g_ScoreHover.item);
      HandleScoreKey(kDelete);
    } else {
      ScoreKeyCommand(kDelete);
    }
  }
  return result;
}

bool ScoreKeyCommand(int code) {
  if (g_ScoreDragInProgress && code != kEscape) return false;
  // While a performance plays, only the follow timer's requests and Escape get through. The
  // requests become page keys here, and page keys that were pressed are dropped.
  if (PerformanceMode() && g_Hooks.isScorePlaying(false)) {
    if (code == kFollowPageForward)
      code = kPageDown;
    else if (code == kFollowPageBack)
      code = kPageUp;
    else if (code != kEscape)
      return false;
  }
  // In performance mode the arrows, Space and Tab turn pages, so they are translated before the
  // switch and do not reach the caret or the playback command.
  if (PerformanceMode()) {
    switch (code) {
      case kSpace:
      case kTab:
      case kRight:
      case kDown:
        code = kPageDown;
        break;
      case kLeft:
      case kUp:
      case kShiftTab:
        code = kPageUp;
        break;
      case kBarLeft:
      case kOctaveUp:
      case 447:
        code = kHome;
        break;
      case kBarRight:
      case kOctaveDown:
      case 446:
        code = kEnd;
        break;
      default:
        break;
    }
  }
  ScoreEditorState& e = g_ScoreEditor;
  // Measured before any command runs, since a commit replaces as many bytes as this length says.
  if (e.editBuffer != nullptr && g_ScoreCaretState.caret >= 0) e.editLength = ScoreObjectLength(e.editBuffer);
  const bool caret = g_ScoreCaretState.caret >= 0;
  const bool selection = g_ScoreCaretState.selectionCount > 0;
  switch (code) {
    case kSelectAll:
      return ConditionL() ? false : SelectAll();
    case kBarRest:
      if (!g_ScorePageFacts.pagesBeingRead) CreateBarRest(1);
      return true;
    case kChordSymbol:
      CreateChordSymbol();
      return false;
    case kCopy:
    case kCut:
      if (!ConditionL()) CopyToClipboard();
      return false;
    case kPaste:
      if (!ConditionL()) PasteClipboard();
      return false;
    case kRedo:
      if (!PerformanceMode() && !g_ScoreEditLocked) StepUndoRing(true);
      return false;
    case kUndo:
      if (!PerformanceMode() && !g_ScoreEditLocked) StepUndoRing(false);
      return false;
    case kEscape:
      return Escape();
    case kHome:
    case kEnd:
      return FirstOrLastPage(code == kEnd);
    case kSpace:
      g_Hooks.playPauseScore();
      return false;
    case kStemFlip:
      return StemFlip();
    case kZoomIn:
      Window_ZoomBy(g_OutputWindow, 4.0 / 3.0);
      return false;
    case kKeyMenu:
      g_Hooks.popUpKeySigMenu();
      return false;
    case kLineMenu:
      g_Hooks.popUpLineMenu();
      return false;
    case kTab:
    case kShiftTab:
    case kShiftLeft:
    case kShiftRight:
    case kBarLeft:
    case kBarRight:
    case kBarSelectLeft:
    case kBarSelectRight:
      return Navigate(code);
    case kLeft:
    case kRight:
      // With nothing to move from, the arrows scroll the view.
      if (!caret && !selection) {
        g_Hooks.scrollScoreBy(code == kLeft ? -15 : 15, 0);
        Window_Invalidate(g_OutputWindow);
        return true;
      }
      return Navigate(code);
    case kDown:
    case kUp:
      if (!caret) {
        g_Hooks.scrollScoreBy(0, code == kDown ? 15 : -15);
        Window_Invalidate(g_OutputWindow);
        return true;
      }
      return HeadCommand(code);
    case kOctaveDown:
    case kOctaveUp:
    case kStepDown:
    case kStepUp:
      return caret ? HeadCommand(code) : false;
    case kPageDown:
    case kPageUp:
      return NextOrPreviousPage(code == kPageDown);
    default:
      break;
  }
  if ((code >= 48 && code <= 57) || (code >= 182 && code <= 189)) return Digit(code);
  if (code >= 130 && code <= 137) {
    // Command+2..9: a tuplet bracketed as the tuplet sheet's bracket choice says.
    CreateTuplet(code - 128, 0, g_Hooks.tupletBracketChoice());
    return false;
  }
  // Backspace and Delete have no case above and arrive here, along with the codes nothing else
  // took.
  return DeleteOrCutCaret(code);
}

void ApplyKeypadButton(int buttonCode, int buttonIndex) {
  if (buttonIndex < 5 || buttonIndex == 10) return;
  const bool restButton = buttonIndex <= 9;
  // Buttons 5 to 9 act through the rest flag and pass no code; those from 11 on pass their own.
  const int code = restButton ? keypad::kNoButton : buttonCode;
  ScoreCaretState& state = g_ScoreCaretState;
  ScoreEditorState& e = g_ScoreEditor;
  if (state.selectionCount > 0) {
    SaveScoreUndoState();
    const int32_t hovered = g_ScoreHover.item;
    for (int i = 0; i < state.selectionCount; ++i) {
      const int item = state.selection[i];
      if (item < 0) continue;
      g_ScoreHover.item = item;
      if (LoadCaretObject(true)) ApplyKeypadToCaret(true, restButton, code, true);
      // When the keypad edit has changed the hovered item, the list has shifted under the walk.
      // The adjustment is added to the index once and cleared, so it cannot act on a later item.
      if (g_ScoreHover.item != item) {
        i += g_SelectionWalkAdjust;
        g_SelectionWalkAdjust = 0;
      }
    }
    for (int i = 0; i < state.selectionCount; ++i) {
      const int item = state.selection[i];
      if (item < 0 || item >= g_ScorePageBoxes.count) continue;
      const ObjectBox& box = g_ScorePageBoxes.boxes[item];
      ReattachLineItems(box.staffSlot, box.staffRow, true);
    }
    g_ScoreHover.item = hovered;
    state.caret = -1;
    g_ScoreDragInProgress = false;
    // Done after the reattaching, which still needs the selection list. A single item is left as
    // the caret.
    if (state.selectionCount == 1) {
      state.caret = state.selection[0];
      state.selectionCount = 0;
    }
    UpdateScoreHover(1, 0);
    WritePageData(false, nullptr);
    SetScoreSavedState(0);
    g_KeypadState.noteEntryArmed = false;
    g_PlacementMode = false;
    g_ScoreUndoUpToDate = false;
    Window_Invalidate(g_OutputWindow);
    return;
  }
  if (state.caret >= 0) {
    // No snapshot is taken here; the flag leaves it to the edit that follows.
    e.snapshotOwed = true;
    ApplyKeypadToCaret(true, restButton, code, false);
    g_KeypadState.noteEntryArmed = false;
    g_PlacementMode = false;
    return;
  }
  // With neither a selection nor a caret there is nothing to change, so the button is remembered
  // for the note to be placed next.
  EnterPlacementMode();
  g_KeypadNotePlacing = true;
  g_KeypadState.noteEntryArmed = true;
  g_KeypadState.armedButton = buttonCode;
}
