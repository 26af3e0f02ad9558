// The keypad palette's pages, voices and button actions.
#include "score/keypad/keypad_palette.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/windows.h"
#include "score/commands/score_editor.h"
#include "score/commands/score_key_dispatch.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_editing.h"
#include "score/pointer/placement_mode.h"
#include "score/pointer/score_mouse_editing.h"
#include "score/score_globals.h"
#include "score/staff/score_edit_state.h"

int32_t g_KeypadVoice = -1;
// A reference to the whole array, not a copy or a pointer: writes reach g_KeypadState directly,
// and sizeof still gives the full size for the memset calls.
uint8_t (&g_KeypadLitCodes)[kKeypadLitCodeCount] = g_KeypadState.highlights;

namespace {

constexpr int kMinusCell = kKeypadFirstGrid + 7;  // "palettechange1": the first page
constexpr int kPlusCell = kKeypadFirstGrid + 11;  // "palettechange_next": the next page
// How long the escape cell flashes, centiseconds.
constexpr int32_t kEscapeFlashCs = 5;

// Page -1, before anything is shown, also selects the numeric table.
KeypadButtonTable& TableOfPage(int page) {
  return page < kKeypadWidePage ? g_KeypadButtonsNumeric : g_KeypadButtonsWide;
}
KeypadButtonTable& CurrentTable() { return TableOfPage(g_KeypadPage); }

// The check against the count lets callers address a button of the layout that is not in use: its
// table is empty, so nothing happens.
void SetState(KeypadButtonTable& table, int index, int16_t state) {
  if (index < 0 || index >= table.count) return;
  table.buttons[index].state = state;
  Btn_Refresh(&table, index);
}

bool EditorHasItems() { return g_ScoreCaretState.caret >= 0 || g_ScoreCaretState.selectionCount > 0; }

void RefreshTabs() {
  KeypadButtonTable& table = CurrentTable();
  for (int t = 0; t < 5 && t < table.count; ++t) Btn_RefreshLocked(g_KeypadWindow, &table, t);
}

// The lit flags that a new choice of `code` in `group` excludes.
void ClearExcluded(int code, int group) {
  // Listed by code because group 0 also holds toggles that are no articulations, such as 29 and
  // 128. The lists also reach flags whose buttons are on another page, which
  // TurnOffExcludedButtons cannot see.
  static constexpr uint8_t kArticulations[] = {6, 7, 8, 9, 32, 33, 34, 35, 36, 39};
  static constexpr uint8_t kValues[] = {0, 1, 2, 3, 4, 54, 56, 57, 74, 134};
  static constexpr uint8_t kBeams[] = {61, 62, 63, 129};
  static constexpr uint8_t kDots[] = {5, 58, 59};
  static constexpr uint8_t kAccidentals[] = {12, 13, 14, 40, 41, 42, 45, 132};
  auto clear = [](const auto& codes) {
    for (uint8_t c : codes) g_KeypadLitCodes[c] = 0;
  };
  switch (group) {
    case kKeypadGroupToggle:
      // The articulations and code 131 exclude each other: choosing one clears 131 here, and
      // choosing 131 clears them all below.
      for (uint8_t c : kArticulations)
        if (c == code) g_KeypadLitCodes[131] = 0;
      break;
    case kKeypadGroupValue:
      // This clears the chosen code as well, so the caller has to set its flag after this call.
      clear(kValues);
      if (code == 134) g_KeypadLitCodes[128] = 0;  // a bar rest is no plain rest
      break;
    case kKeypadGroupBeam:
      clear(kBeams);
      break;
    case kKeypadGroupDots:
      clear(kDots);
      break;
    case kKeypadGroupAccidental:
      clear(kAccidentals);
      break;
    case kKeypadGroupClear:
      if (code == 131) clear(kArticulations);
      break;
    default:
      break;
  }
}

// Turns off the other grid buttons that a click on grid position `position` (group `group`)
// excludes, clearing their lit flags; true when one of them was lit.
bool TurnOffExcludedButtons(int position, int group) {
  KeypadButtonTable& table = CurrentTable();
  bool foundLit = false;
  for (int p = 0; p < Keypad_PageCells(g_KeypadPage); ++p) {
    const int index = kKeypadFirstGrid + p;
    if (p == position || index >= table.count || table.buttons[index].state != kKeypadOn) continue;
    const KeypadFunction other = Keypad_Function(g_KeypadPage, p);
    // A clearing cell excludes all others and is excluded by all; groups 1-7 exclude their own
    // kind; toggles leave each other alone. With 13 lit on page 0, a click on 14, also group 4,
    // turns 13 off but leaves a lit note value on.
    const bool excluded = group == kKeypadGroupClear || other.group == kKeypadGroupClear ||
                          (group >= 1 && group <= 7 && other.group == group);
    if (!excluded) continue;
    SetState(table, index, kKeypadOff);
    // The flag is read before it is cleared, as EscapeCellClicked needs to know that something was
    // lit.
    foundLit = foundLit || g_KeypadLitCodes[other.code] != 0;
    g_KeypadLitCodes[other.code] = 0;
  }
  return foundLit;
}

void FlashEscapeCell() {
  KeypadButtonTable& table = CurrentTable();
  SetState(table, kKeypadFirstGrid, kKeypadOn);
  if (Window_IsVisible(g_KeypadWindow)) {
    // The lit cell has to be drawn now, because the wait below holds up the thread that would
    // paint it.
    Window_Update(g_KeypadWindow);
    // A busy wait on the main thread; bounded, so that a stopped clock cannot hold it.
    const int32_t start = Time_Centiseconds();
    for (int i = 0; i < 20 && Time_Centiseconds() - start < kEscapeFlashCs; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  SetState(table, kKeypadFirstGrid, kKeypadOff);
}

// The escape cell: arms or ends placement for the selection, else clears what is lit and, with
// nothing lit, drops a pending placement object.
void EscapeCellClicked(bool foundLit) {
  FlashEscapeCell();
  if (EditorHasItems()) {
    if (!g_PlacementMode) {
      EnterPlacementMode();
      g_KeypadNotePlacing = true;
    } else {
      g_PlacementMode = false;
    }
    return;
  }
  // The flags of the current page were already cleared by TurnOffExcludedButtons, so its result is
  // joined with what other pages still have lit. This must come before the memset.
  for (uint8_t lit : g_KeypadLitCodes) foundLit = foundLit || lit != 0;
  std::memset(g_KeypadLitCodes, 0, sizeof g_KeypadLitCodes);
  if (!foundLit) {
    if (g_ScoreCaretState.caret != -1) {
      // The extent is invalidated while the caret still names the item; after the reset it could
      // not be found.
      InvalidateItemExtent(g_ScoreCaretState.caret);
      g_ScoreCaretState.caret = -1;
    }
    g_KeypadState.noteEntryArmed = false;
    g_KeypadState.armedButton = -1;
  }
  g_PlacementMode = false;
}

}  // namespace

void Keypad_SetTabLit(int tab, bool on) {
  if (tab < 0 || tab > 4) return;
  // Tabs are addressed in the numeric table alone; in the wide layout that table is empty and the
  // call does nothing.
  SetState(g_KeypadButtonsNumeric, tab, on ? kKeypadOn : kKeypadOff);
}

void Keypad_SelectPage(int page) {
  if (page < 0 || page > kKeypadWidePage) return;
  for (int t = 0; t < 5; ++t) Keypad_SetTabLit(t, false);
  const bool wide = page == kKeypadWidePage;
  // A rebuild is needed for the first page shown and when moving between pages 0-4 and page 5.
  // Among pages 0-4 the buttons stay and just their functions change.
  if (g_KeypadPage < 0 || wide != (g_KeypadPage == kKeypadWidePage)) {
    g_KeypadPage = page;
    Keypad_RebuildWindow();
    Window_Invalidate(g_KeypadWindow);
  }
  // Lit after the rebuild, since a new layout starts with its tabs off.
  if (!wide) Keypad_SetTabLit(page, true);
  KeypadButtonTable& table = TableOfPage(page);
  for (int p = 0; p < Keypad_PageCells(page); ++p) {
    const int index = kKeypadFirstGrid + p;
    if (index >= table.count) break;
    const KeypadFunction f = Keypad_Function(page, p);
    KeypadButton& b = table.buttons[index];
    if (f.group == kKeypadGroupNone) {
      b.state = kKeypadDisabled;
      b.style = 16;
    } else {
      b.style = 19;
      // The escape cell keeps its state: it is set by its press and its flash, not by a lit flag.
      if (p != 0) b.state = g_KeypadLitCodes[f.code] != 0 ? kKeypadOn : kKeypadOff;
    }
    b.id = f.code;
    Btn_Refresh(&table, index);
  }
  if (g_KeypadVoice == -1) {
    g_KeypadVoice = 0;
    g_ScoreEditor.keypadVoice = 0;
  }
  // The voice button shows the voice, also in a layout just laid out (whose buttons start off).
  SetState(table, kKeypadFirstVoice + g_KeypadVoice, kKeypadOn);
  Window_Update(g_KeypadWindow);
  // Within one family g_KeypadPage holds the old page until here, so the steps above use `page`
  // and not CurrentTable.
  g_KeypadPage = page;
}

void Keypad_SelectVoice(int voice) {
  if (voice < 0 || voice > 3) return;
  KeypadButtonTable& table = CurrentTable();
  // Off before on, so that choosing the current voice again leaves its button lit.
  if (g_KeypadVoice >= 0) SetState(table, kKeypadFirstVoice + g_KeypadVoice, kKeypadOff);
  g_KeypadVoice = voice;
  g_ScoreEditor.keypadVoice = voice;
  SetState(table, kKeypadFirstVoice + voice, kKeypadOn);
  Window_Update(g_KeypadWindow);
}

void Keypad_ClearLitButtons() {
  KeypadButtonTable& table = CurrentTable();
  for (int index = kKeypadFirstGrid + 1; index < table.count; ++index)
    if (table.buttons[index].state == kKeypadOn) SetState(table, index, kKeypadOff);
}

bool Keypad_IsPageLit(int tab) {
  if (tab < 0 || tab > kKeypadWidePage) return false;
  for (int p = 0; p < Keypad_PageCells(tab); ++p) {
    const KeypadFunction f = Keypad_Function(tab, p);
    // The test is on the code, not the group: a page counts as lit even when the lit function's
    // cell is disabled, as with 52 on page 1.
    if (f.code != kKeypadEmptyCell && g_KeypadLitCodes[f.code] != 0) return true;
  }
  return false;
}

// Expects the button's new state to be set already by the press or the key, and derives the lit
// flag from it.
void Keypad_ButtonClicked(int index) {
  const int page = g_KeypadPage;
  if (index >= 0 && index <= 4) {
    Keypad_SelectPage(index);
    return;
  }
  // Just for pages 0-4: on page 5 the same two positions hold the ordinary functions 36 and 131.
  if ((index == kMinusCell || index == kPlusCell) && page >= 0 && page < kKeypadWidePage) {
    // The next page after 4 is 0; page 5 is reached through the layout toggle.
    Keypad_SelectPage(index == kMinusCell ? 0 : (page + 1) % 5);
    SetState(CurrentTable(), index, kKeypadOff);
    return;
  }
  if (index == kKeypadLayoutToggle) {
    const bool wide = !g_Hooks.keypadWideLayoutSetting();
    // The setting is stored first because Keypad_SelectPage rebuilds the window from it.
    g_Hooks.setKeypadWideLayoutSetting(wide);
    Keypad_SelectPage(wide ? kKeypadWidePage : 0);
    return;
  }
  KeypadButtonTable& table = CurrentTable();
  if (index < kKeypadFirstVoice || index >= table.count) return;
  // A voice button passes code 0, which is also a note value's code; the index passed along tells
  // them apart.
  int code = 0;
  if (index < kKeypadLayoutToggle) {
    // The current voice's button changes nothing on the palette, but still gives the selected
    // notes its voice.
    if (const int voice = index - kKeypadFirstVoice; voice != g_KeypadVoice) {
      if (g_KeypadVoice >= 0) SetState(table, kKeypadFirstVoice + g_KeypadVoice, kKeypadOff);
      g_KeypadVoice = voice;
      g_ScoreEditor.keypadVoice = voice;
      Keypad_SelectPage(page);  // the grid in the new voice's colour
    }
  } else {
    const int position = index - kKeypadFirstGrid;
    const KeypadFunction f = Keypad_Function(page, position);
    code = f.code;
    const bool foundLit = TurnOffExcludedButtons(position, f.group);
    if (position == 0) {
      EscapeCellClicked(foundLit);
    } else {
      ClearExcluded(f.code, f.group);
      // Follows ClearExcluded, which may have cleared this very code. A second click on a lit
      // value has turned its button off, so its flag becomes 0.
      g_KeypadLitCodes[f.code] = table.buttons[index].state == kKeypadOn ? 1 : 0;
    }
  }
  if (index != kKeypadFirstGrid) {
    // Taken before the edit, so it tells whether there were items at the time of the click.
    const bool applies = EditorHasItems();
    ApplyKeypadButton(code, index);
    if (applies) Keypad_ClearLitButtons();
  }
  // With items, the flags and the grid are read anew from the selection. Without any, the flags
  // set above stay lit.
  if (EditorHasItems()) UpdateKeypadFromSelection();
  RefreshTabs();
}

void Keypad_PaletteLoaded() {
  // With no voice set, Keypad_SelectPage below chooses voice 0 and passes it to the score editor.
  g_KeypadVoice = -1;
  std::memset(g_KeypadLitCodes, 0, sizeof g_KeypadLitCodes);
  const bool wide = g_Hooks.keypadWideLayoutSetting();
  g_KeypadPage = wide ? 0 : kKeypadWidePage;  // the other family: the first page lays it out
  Keypad_SelectPage(wide ? kKeypadWidePage : 0);
}

// Resets the voice alone; the page and the lit flags keep their values.
void ResetKeypadPaletteForTests() { g_KeypadVoice = -1; }
