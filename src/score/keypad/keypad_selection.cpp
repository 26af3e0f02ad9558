// The keypad's lit codes that follow the score window's selection: the notation properties that
// the selected chords and rests share.
#include <cstring>

#include "platform/platform_globals.h"
#include "score/keypad/keypad_buttons.h"
#include "score/keypad/keypad_palette.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pointer/placement_mode.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

constexpr uint8_t kChordKind = 4, kRestKind = 5;
constexpr uint8_t kTieSymbol = 0x96;

// Note values 0-8 (semihemidemisemiquaver to breve) and their codes.
constexpr uint8_t kValueCodes[9] = {56, 57, 74, 2, 1, 0, 3, 4, 54};
// Accidentals 1-7 of a head (natural, sharp, flat, double sharp, double flat, natural-sharp,
// natural-flat) and their codes.
constexpr uint8_t kAccidentalCodes[8] = {0, 14, 13, 12, 40, 41, 42, 45};
// Chord byte 3 bits 0-6: accent, marcato, tenuto, up-bow, down-bow, harmonic circle, plus.
constexpr uint8_t kArticulationCodes[7] = {6, 32, 7, 35, 36, 39, 34};
// Dots 1-3.
constexpr uint8_t kDotCodes[4] = {0, 5, 59, 58};
// The 3-bit mark of a chord (byte 2 bits 5-7) or rest (byte 1 bits 2-4): pause, codes 38 and 37,
// staccato, staccatissimo.
constexpr uint8_t kMarkCodes[8] = {0, 9, 0, 38, 37, 8, 33, 0};

uint8_t Kind(const uint8_t* object) { return object[0] & 7; }

void LightValue(int value, uint8_t* lit) {
  if (value >= 0 && value < 9) lit[kValueCodes[value]] = 1;
}
void LightMark(int mark, uint8_t* lit) {
  if (kMarkCodes[mark & 7] != 0) lit[kMarkCodes[mark & 7]] = 1;
}

int VoiceOf(const uint8_t* object) {
  if (Kind(object) == kChordKind) return (object[4] >> 3) & 3;
  if (Kind(object) == kRestKind) return object[1] >> 6;
  return object[2] >> 6;
}

// Whether a tie leaves the chord of item `item`: walking back over the items of its staff to the
// chord before it, a tie symbol of the chord's voice.
bool ChordIsTied(int item, int voice) {
  if (item <= 0 || item >= g_ScorePageBoxes.count) return false;
  const int32_t slot = g_ScorePageBoxes.boxes[item].staffSlot;
  for (int i = item - 1; i >= 0; --i) {
    if (g_ScorePageBoxes.boxes[i].staffSlot != slot) continue;
    const uint8_t* object = PageItemObject(i);
    if (object == nullptr || Kind(object) == kChordKind) return false;
    if (object[0] == kTieSymbol && (object[2] >> 6) == voice) return true;
  }
  return false;
}

bool OnTablature(int item) {
  if (item < 0 || item >= g_ScorePageBoxes.count) return false;
  const int32_t slot = g_ScorePageBoxes.boxes[item].staffSlot;
  return slot > 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
}

// Lights the codes of item `item` when it is a chord or rest; false for any other item. The
// caret item's accidentals follow the heads marked in the head-selection flags.
bool LightItem(int item, bool caretHeads, uint8_t* lit) {
  const uint8_t* object = PageItemObject(item);
  if (object == nullptr || (Kind(object) != kChordKind && Kind(object) != kRestKind)) return false;
  int first = 0, last = 30;
  if (Kind(object) == kChordKind && caretHeads && !AreAllHeadsSelected(object)) {
    first = -1;
    last = -1;
    for (int h = 0; h < kHeadFlagCount; ++h) {
      if (g_HeadFlags[h] == 0) continue;
      if (first < 0) first = h;
      last = h;
    }
  }
  Keypad_LightObjectCodes(object, first, last, OnTablature(item), lit);
  if (Kind(object) == kChordKind && ChordIsTied(item, VoiceOf(object))) lit[29] = 1;
  return true;
}

}  // namespace

void Keypad_LightObjectCodes(const uint8_t* object, int firstHead, int lastHead, bool tablature,
                             uint8_t* lit) {
  if (Kind(object) == kRestKind) {
    if ((object[0] & 0x08) != 0) {  // a bar rest
      lit[134] = 1;
      lit[128] = 1;
      return;
    }
    lit[128] = 1;
    LightValue((object[0] >> 4) & 7, lit);
    if (kDotCodes[object[1] & 3] != 0) lit[kDotCodes[object[1] & 3]] = 1;
    LightMark(object[1] >> 2, lit);
    return;
  }
  if (Kind(object) != kChordKind) return;
  const int heads = object[0] >> 3;
  if (!tablature && firstHead >= 0) {
    for (int h = firstHead; h <= lastHead && h < heads; ++h) {
      const int accidental = object[5 + h] >> 5;
      if (accidental != 0) lit[kAccidentalCodes[accidental]] = 1;
    }
  }
  if ((object[3] & 0x80) != 0) lit[(object[4] & 0x04) != 0 ? 87 : 73] = 1;
  if ((object[4] & 3) == 1) lit[51] = 1;
  if ((object[4] & 3) == 2) lit[52] = 1;
  for (int bit = 0; bit < 7; ++bit)
    if ((object[3] & (1 << bit)) != 0) lit[kArticulationCodes[bit]] = 1;
  const int value = (object[1] >> 2) & 15;
  LightValue(value, lit);
  if (value <= 4) {
    if ((object[4] & 0x40) == 0) {
      lit[63] = 1;
    } else {
      lit[(object[4] & 0x80) != 0 ? 61 : 62] = 1;
    }
  }
  if (kDotCodes[object[1] >> 6] != 0) lit[kDotCodes[object[1] >> 6]] = 1;
  LightMark(object[2] >> 5, lit);
}

void UpdateKeypadFromSelection() {
  KeypadButtonTable& table = g_KeypadPage < kKeypadWidePage ? g_KeypadButtonsNumeric : g_KeypadButtonsWide;
  for (int index = kKeypadFirstGrid; index < table.count; ++index)
    if (table.buttons[index].state == kKeypadOn) table.buttons[index].state = kKeypadOff;
  std::memset(g_KeypadLitCodes, 0, sizeof g_KeypadLitCodes);
  const ScoreCaretState& state = g_ScoreCaretState;
  const uint8_t* caretObject = state.caret >= 0 ? PageItemObject(state.caret) : nullptr;
  const bool caretIsNote =
      caretObject != nullptr && (Kind(caretObject) == kChordKind || Kind(caretObject) == kRestKind);
  if (state.selectionCount == 0 && !caretIsNote) {
    if (g_KeypadPage >= 0) {
      Keypad_SelectPage(g_KeypadPage);
      Keypad_SelectVoice(0);
    }
    g_PlacementMode = false;
    return;
  }
  // The reference item: the first chord or rest of the selection, else the caret item.
  int reference = -1, from = 0;
  for (; from < state.selectionCount && reference < 0; ++from) {
    const uint8_t* object = PageItemObject(state.selection[from]);
    if (object != nullptr && (Kind(object) == kChordKind || Kind(object) == kRestKind))
      reference = state.selection[from];
  }
  const bool fromSelection = reference >= 0;
  if (!fromSelection) reference = caretIsNote ? state.caret : -1;
  if (reference >= 0) {
    if (g_KeypadPage >= 0) Keypad_SelectVoice(VoiceOf(PageItemObject(reference)));
    LightItem(reference, !fromSelection, g_KeypadLitCodes);
    // Of several selected items, only what every chord and rest has stays lit.
    for (int i = from; fromSelection && i < state.selectionCount; ++i) {
      uint8_t scratch[kKeypadLitCodeCount] = {};
      if (!LightItem(state.selection[i], false, scratch)) continue;
      for (int code = 0; code < kKeypadLitCodeCount; ++code)
        if (scratch[code] == 0) g_KeypadLitCodes[code] = 0;
    }
  }
  if (g_KeypadPage >= 0) Keypad_SelectPage(g_KeypadPage);
}
