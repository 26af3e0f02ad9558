// The keypad edit of the caret chord or rest, its conversions between chords, rests and bar
// rests, and note entry at a clicked staff position.
#include "score/keypad/keypad_editing.h"

#include <algorithm>
#include <cstring>

#include "platform/system/system_services.h"
#include "score/files/score_undo.h"
#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/chord_split_merge.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

// Applies the keypad's highlighted buttons to the object in the caret's edit buffer and commits it
// to the score. ApplyKeypadToCaret first converts between chord, rest and bar rest, then edits the
// packed bytes with EditChord or EditRest, commits them, and toggles the chord mark last.
// EnterKeypadNote either applies the keypad to a hovered object or builds a new one from a
// template and sends it down the same path. The steps share g_ScoreEditor, the caret state and the
// head flags, and a conversion repoints the edit buffer, so pointers taken earlier go stale.
KeypadState g_KeypadState;
int32_t g_SelectionWalkAdjust = 0;

namespace {

using namespace keypad;

struct FlagButton {
  int code;
  uint8_t bit;
};
// Articulation flags of chord byte 3.
constexpr FlagButton kFlagButtons[] = {{0x06, 0x01}, {0x20, 0x02}, {0x07, 0x04}, {0x23, 0x08},
                                       {0x24, 0x10}, {0x27, 0x20}, {0x22, 0x40}};
// Accidental buttons in the order the whole state applies them, with their codes.
constexpr FlagButton kAccidentalButtons[] = {{0x28, 4}, {0x29, 5}, {0x0E, 1}, {0x0D, 2},
                                             {0x0C, 3}, {0x2A, 6}, {0x2D, 7}};

// The range test lets kWholeState and kNoButton, which are negative, read as off instead of
// indexing outside the array.
bool On(int code) { return code >= 0 && code < 256 && g_KeypadState.highlights[code] != 0; }

bool IsTabStaffOfCaret() {
  const int caret = g_ScoreCaretState.caret;
  if (caret < 0 || caret >= g_ScorePageBoxes.count) return false;
  const int slot = g_ScorePageBoxes.boxes[caret].staffSlot;
  return slot > 0 && slot < kScoreStreamCount && g_ScoreDocument.descriptors[slot].tabStaff != 0;
}

bool Reformat() { return g_ScoreCaretState.selectionCount < 2; }

void Commit(bool replace, bool applyVoice) {
  CommitEditedObject(replace, applyVoice, g_ScoreEditor.snapshotOwed, Reformat(), false);
}

// The template keeps what its last use left in it, so a caller must set each byte it relies on,
// and must read the old object's bytes through its own pointer or copies.
uint8_t* UseTemplate(int kind) {
  ScoreEditorState& e = g_ScoreEditor;
  e.editBuffer = e.templates[kind];
  return e.editBuffer;
}

// The heads the edit's accidentals reach: all when all are flagged, else lowest to highest
// flagged; none flagged: the only head of a one-head chord, else none.
void HeadRange(const uint8_t* chord, int* from, int* to) {
  const int heads = chord[0] >> 3;
  *from = 0;
  *to = -1;
  if (AreAllHeadsSelected(chord)) {
    *to = heads - 1;
    return;
  }
  int lo = -1, hi = -1;
  for (int h = 0; h < heads && h < kHeadFlagCount; ++h) {
    if (g_HeadFlags[h] == 0) continue;
    if (lo < 0) lo = h;
    hi = h;
  }
  if (lo >= 0) {
    *from = lo;
    *to = hi;
  } else if (heads == 1) {
    *to = 0;
  }
}

// The dots after the edit: the whole state sets the most dots whose button is on (none on: kept);
// a dot button clears them and sets its own count when it is on.
int DotsAfter(int dots, int code) {
  if (code == kWholeState) {
    if (On(kOneDot)) dots = 1;
    if (On(kTwoDots)) dots = 2;
    if (On(kThreeDots)) dots = 3;
  } else if (code == kOneDot || code == kTwoDots || code == kThreeDots) {
    dots = On(code) ? (code == kOneDot ? 1 : code == kTwoDots ? 2 : 3) : 0;
  }
  return dots;
}

// Byte 0 holds the kind in its low three bits and the duration in bits 4-6; byte 1 holds dots in
// bits 0-1, articulation in bits 2-4 and voice in bits 6-7. A duration button still on turns a bar
// rest back into a plain rest, so durations win over the bar-rest button.
void EditRest(uint8_t* rest, int code, bool singleButton) {
  const bool barRestAtStart = IsBarRest(rest);
  const int startDuration = (rest[0] >> 4) & 7;
  if (!IsBarRest(rest) && (On(kDurationButtons[8]) || On(kBarRest))) {
    rest[0] = 0x1D;
    rest[1] &= 0xC0;
  }
  for (int d = 7; d >= 0; --d) {
    if (!On(kDurationButtons[d])) continue;
    // The rest's own duration is skipped so that a second lit button can replace it. Among several
    // others the lowest code wins, being applied last.
    if (d == startDuration && !barRestAtStart && !IsBarRest(rest)) continue;
    if (IsBarRest(rest)) rest[1] &= 0xC0;
    rest[0] = static_cast<uint8_t>((rest[0] & 0x80) | (d << 4) | 5);
  }
  // A bar rest takes neither dots nor articulation.
  if (IsBarRest(rest)) return;
  rest[1] = static_cast<uint8_t>((rest[1] & ~3) | DotsAfter(rest[1] & 3, code));
  int articulation = (rest[1] >> 2) & 7;
  if (!singleButton) {
    articulation = On(kFermata) ? 1 : 0;
  } else if (code == kFermata) {
    articulation = articulation == 1 ? 0 : 1;
  } else if (code == kClearArticulations) {
    articulation = 0;
  }
  rest[1] = static_cast<uint8_t>((rest[1] & ~0x1C) | (articulation << 2));
}

// Byte 1 holds the duration in bits 2-5 and the dots in bits 6-7: duration 4 with one dot is 16 +
// 64 = 0x50 when the low two bits are 0. The old duration is ignored while looking for a lit
// button, so a newly lit one replaces it and no lit button keeps it.
void EditChord(uint8_t* chord, int code, bool singleButton) {
  const int startDuration = (chord[1] >> 2) & 0x0F;
  for (int d = 8; d >= 0; --d) {
    if (On(kDurationButtons[d]) && d != startDuration)
      chord[1] = static_cast<uint8_t>((chord[1] & 3) | (d << 2));
  }
  chord[1] = static_cast<uint8_t>((chord[1] & 0x3F) | (DotsAfter(chord[1] >> 6, code) << 6));
  // Articulations: code in byte 2 bits 5-7, flags in byte 3 bits 0-6.
  if (!singleButton) {
    chord[2] &= 0x1F;
    chord[3] &= 0x80;
    // These three share one code field, so only one can hold, staccato first; the flags in byte 3
    // can be combined.
    const int articulation = On(kStaccato) ? 5 : On(kStaccatissimo) ? 6 : On(kFermata) ? 1 : 0;
    chord[2] = static_cast<uint8_t>(chord[2] | (articulation << 5));
    for (const FlagButton& f : kFlagButtons) {
      if (On(f.code)) chord[3] |= f.bit;
    }
  } else {
    for (const FlagButton& f : kFlagButtons) {
      if (code == f.code) chord[3] ^= f.bit;
    }
    const int wanted = code == kStaccato ? 5 : code == kFermata ? 1 : code == kStaccatissimo ? 6 : -1;
    if (wanted >= 0) {
      const int now = chord[2] >> 5;
      // Pressing the button of the present code clears it, and another button replaces it:
      // staccato (5), then fermata, gives 1, and fermata again gives 0.
      chord[2] = static_cast<uint8_t>((chord[2] & 0x1F) | ((now == wanted ? 0 : wanted) << 5));
    }
    if (code == kClearArticulations) {
      chord[2] &= 0x1F;
      chord[3] &= 0x80;
    }
  }
  // Grace (byte 4 bit 2), small (byte 3 bit 7), head shape (byte 4 bits 0-1).
  if (code == kWholeState) {
    chord[3] &= 0x7F;
    chord[4] &= ~0x04;
    if (On(kGrace)) {
      chord[3] |= 0x80;
      chord[4] |= 0x04;
    }
    if (On(kCue)) chord[3] |= 0x80;
    chord[4] = static_cast<uint8_t>((chord[4] & ~3) | (On(kCrossHead) ? 1 : 0));
  } else if (code == kCrossHead) {
    chord[4] = static_cast<uint8_t>((chord[4] & ~3) | ((chord[4] & 3) == 0 ? 1 : 0));
  } else if (code == kCue) {
    // On a grace chord this drops the grace bit but keeps the chord small; on any other it toggles
    // small.
    if (chord[4] & 0x04) {
      chord[3] |= 0x80;
    } else {
      chord[3] ^= 0x80;
    }
    chord[4] &= ~0x04;
  } else if (code == kGrace) {
    if ((chord[4] & 0x04) == 0) chord[3] |= 0x80;
    chord[4] ^= 0x04;
  }
  // Head bytes on a tab staff are left alone; elsewhere the top three bits are the accidental and
  // the low five the position.
  if (!IsTabStaffOfCaret()) {
    int from = 0, to = -1;
    HeadRange(chord, &from, &to);
    for (int h = from; h <= to; ++h) {
      uint8_t& head = chord[5 + h];
      int accidental = head >> 5;
      // For the whole state the last lit button in table order wins, the no-accidental button
      // overrides them all, and with none lit each head keeps what it has.
      if (code == kWholeState) {
        for (const FlagButton& a : kAccidentalButtons) {
          if (On(a.code)) accidental = a.bit;
        }
        if (On(kNoAccidental)) accidental = 0;
      } else if (code == kNoAccidental) {
        accidental = 0;
      } else {
        for (const FlagButton& a : kAccidentalButtons) {
          if (code == a.code) accidental = On(code) ? a.bit : 0;
        }
      }
      head = static_cast<uint8_t>((head & 0x1F) | (accidental << 5));
    }
  }
  if (On(kBeamStart) || On(kBeamed) || On(kNotBeamed) || !singleButton) {
    const int beam = On(kBeamStart) ? 3 : On(kBeamed) ? 1 : 0;
    chord[4] = static_cast<uint8_t>((chord[4] & 0x3F) | (beam << 6));
  }
  if (code == kStem || (singleButton && On(kStem))) chord[4] ^= 0x20;
  // Comes after the beam bits are written from the highlights, so that unbeam wins over a lit beam
  // button.
  if (code == kUnbeam) chord[4] &= 0x3F;
}

// The chord mark (symbol 0x96) of the caret chord's voice among the items before it, back to the
// previous chord or another staff's item: removed when there is one, else put before the chord.
void ToggleChordMark() {
  ScoreEditorState& e = g_ScoreEditor;
  ScoreCaretState& c = g_ScoreCaretState;
  const int chordItem = c.caret;
  if (chordItem < 0 || chordItem >= g_ScorePageBoxes.count || e.editBuffer == nullptr ||
      (e.editBuffer[0] & 7) != 4)
    return;
  const int slot = g_ScorePageBoxes.boxes[chordItem].staffSlot;
  const int voice = (e.editBuffer[4] >> 3) & 3;
  const bool stemDown = (e.editBuffer[4] & 0x20) != 0;
  int mark = -1;
  for (int i = chordItem - 1; i >= 0 && mark < 0; --i) {
    const uint8_t* object = PageItemObject(i);
    if (g_ScorePageBoxes.boxes[i].staffSlot != slot || object == nullptr || (object[0] & 7) == 4) break;
    if (object[0] == 0x96 && SymbolVoice(object) == voice) mark = i;
  }
  if (mark >= 0) {
    // The mark must leave the selection before it is deleted, or its entry would point at another
    // item.
    for (int i = 0; i < c.selectionCount; ++i) {
      if (c.selection[i] != mark) continue;
      int chordEntry = -1;
      for (int k = 0; k < c.selectionCount; ++k) {
        if (c.selection[k] == chordItem) chordEntry = k;
      }
      std::copy(c.selection + i + 1, c.selection + c.selectionCount, c.selection + i);
      --c.selectionCount;
      // Removing an entry ahead of the chord's moves the chord's entry down one, and -1 records
      // that shift: in the selection [mark, chord] the chord goes from entry 1 to entry 0.
      g_SelectionWalkAdjust = chordEntry > i ? -1 : 0;
      break;
    }
    LoadItemAsCaret(mark);
    DeleteCaretObject(true, Reformat());
    CompactSelection();
    // Deleting the mark moved the chord down by one index.
    LoadItemAsCaret(chordItem - 1);
    return;
  }
  const int32_t* list = g_PageLayout.objectBoxes[std::min(chordItem, kPageMaxItems - 1)];
  e.insertBefore = true;
  e.caretBox[0] = e.caretBox[1] = list[1];
  e.caretBox[2] = e.caretBox[3] = list[2];
  uint8_t* symbol = UseTemplate(6);
  // The voice goes into the top two bits of byte 2, and a stem pointing down sets bit 7 of the
  // last byte: voice 2 with stem down gives 0x80 there and 138 here.
  const uint8_t bytes[5] = {0x96, 0x01, static_cast<uint8_t>(voice * 64), 0x40,
                            static_cast<uint8_t>((stemDown ? 128 : 0) + 10)};
  std::memcpy(symbol, bytes, sizeof bytes);
  e.editLength = 0;
  CommitEditedObject(false, false, e.snapshotOwed, Reformat(), false);
  if (c.caret != chordItem) return;  // refused: nothing was inserted
  // The mark now occupies the chord's old index, so entries from there on move up by one. The mark
  // itself is added only when a selection exists and has room.
  for (int i = 0; i < c.selectionCount; ++i) {
    if (c.selection[i] >= chordItem) ++c.selection[i];
  }
  if (c.selectionCount > 0 && c.selectionCount < kScoreSelectionMax)
    c.selection[c.selectionCount++] = static_cast<int16_t>(chordItem);
  LoadItemAsCaret(chordItem + 1);
}

}  // namespace

void ApplyKeypadToCaret(bool replace, bool applyVoice, int code, bool singleButton) {
  ScoreEditorState& e = g_ScoreEditor;
  if (g_ScoreCaretState.caret < 0 || e.editBuffer == nullptr) return;
  uint8_t* buffer = e.editBuffer;
  const int kind = buffer[0] & 7;
  if (kind != 4 && kind != 5 && kind != 6) return;
  const int voice = e.keypadVoice & 3;
  // Symbols have no keypad fields to edit; they are only committed, without applying the voice for
  // sub-kinds 0 and 2.
  if (kind == 6) {
    const int subKind = buffer[0] >> 3;
    Commit(replace, applyVoice && subKind != 0 && subKind != 2);
    return;
  }
  const bool plainRest = kind == 5 && !IsBarRest(buffer);
  // Conversions between chords, rests and bar rests.
  if (code == kBarRest && (kind == 4 || plainRest)) {
    uint8_t* rest = UseTemplate(5);
    rest[0] = 0x1D;
    rest[1] = static_cast<uint8_t>(voice << 6);
    Commit(replace, true);
    return;
  }
  // The highlights already show the state after the press: the rest button off on a plain rest
  // asks for a chord, and on over a chord asks for a rest.
  if (code == kRest && plainRest && !On(kRest)) {
    const uint8_t old0 = buffer[0], old1 = buffer[1];
    uint8_t* chord = UseTemplate(4);
    chord[0] = 0x0C;
    // Moves the fields to their chord places: a rest with first byte 0x25 (duration 2) and one dot
    // gives 64 + 8 + 0 = 0x48.
    chord[1] = static_cast<uint8_t>((old1 & 3) * 64 + ((old0 >> 4) & 7) * 4 + (old0 >> 7));
    chord[2] = static_cast<uint8_t>(((old1 >> 2) & 7) * 32);
    chord[3] = 0;
    chord[4] = static_cast<uint8_t>(voice * 8 + 0x20);
    chord[5] = IsTabStaffOfCaret() ? 0 : 0x10;
    Commit(replace, true);
    // The converted object is already in the score, so the final commit must overwrite it rather
    // than insert a second one.
    replace = true;
  } else if (code == kRest && kind == 4 && On(kRest)) {
    const uint8_t c1 = buffer[1], c2 = buffer[2];
    const int duration = (c1 >> 2) & 0x0F;
    uint8_t* rest = UseTemplate(5);
    // Duration 8 does not fit a rest's three-bit field, so two rests of duration 7 take its place,
    // the second a quarter of the resolution later. The early return keeps the general edit from
    // running on that second rest.
    if (duration == 8) {
      rest[0] = 0x75;
      rest[1] = static_cast<uint8_t>((c1 >> 6) + voice * 64);
      Commit(replace, true);
      const int32_t step = g_PageLayout.resolution / 4;
      e.caretBox[0] += step;
      e.caretBox[1] += step;
      e.editLength = 0;
      CommitEditedObject(false, true, e.snapshotOwed, Reformat(), false);
      return;
    }
    rest[0] = static_cast<uint8_t>(duration * 16 + 5 + (c1 & 1) * 128);
    rest[1] = static_cast<uint8_t>(voice * 64 + (c2 >> 5) * 4 + (c1 >> 6));
    Commit(replace, true);
    replace = true;
  }
  // A conversion has moved the edit buffer to a template and may have changed the kind, so both
  // are read again.
  buffer = e.editBuffer;
  const bool chord = (buffer[0] & 7) == 4;
  if (chord) {
    EditChord(buffer, code, singleButton);
  } else {
    EditRest(buffer, code, singleButton);
  }
  if (chord && applyVoice && replace) SplitSelectedHeads();
  Commit(replace, applyVoice);
  if (chord && applyVoice) MergeSimultaneousChords();
  if (e.editBuffer != nullptr && g_ScoreCaretState.caret >= 0) e.editLength = ScoreObjectLength(e.editBuffer);
  // Runs last because the mark is inserted or removed relative to the chord's committed index and
  // shifts it.
  if (chord && (code == kChordMark || (code == kWholeState && On(kChordMark)))) ToggleChordMark();
}

bool EnterKeypadNote(int32_t row, int32_t x, int32_t position, int32_t hoveredItem) {
  bool durationOn = false;
  for (int code : kDurationButtons) durationOn = durationOn || On(code);
  // Grace alone is enough to enter a note: duration 4 is switched on in the palette state for it.
  if (!durationOn && On(kGrace)) {
    g_KeypadState.highlights[kDurationButtons[4]] = 1;
    durationOn = true;
  }
  if (!durationOn && !On(kBarRest)) {
    Sys_Beep();
    return false;
  }
  ScoreEditorState& e = g_ScoreEditor;
  if (hoveredItem >= 0) {
    const int32_t hovered = g_ScoreHover.item;
    // LoadCaretObject reads the item from the hover state, so that is swapped for the call and put
    // back before the result is tested.
    g_ScoreHover.item = hoveredItem;
    const bool loaded = LoadCaretObject(true);
    g_ScoreHover.item = hovered;
    if (!loaded) return false;
    // The whole state with singleButton true sets duration, dots, accidentals, grace and head
    // shape, but leaves articulations as they are, since no button code matches.
    ApplyKeypadToCaret(true, true, kWholeState, true);
    return true;
  }
  const int32_t hovered = g_ScoreHover.item;
  g_ScoreHover.item = -1;
  e.caretLine = row;
  e.pointerX = x;
  g_ScoreCaretState.selectionCount = 0;
  const bool placed = LoadCaretObject(false);
  g_ScoreHover.item = hovered;
  if (!placed) {
    Sys_Beep();
    return false;
  }
  // The snapshot must be taken before anything is inserted; clearing the flag then keeps the
  // commits below from being told that one is still owed.
  if (e.snapshotOwed) {
    SaveScoreUndoState();
    e.snapshotOwed = false;
  }
  const bool rest = On(kBarRest) || On(kRest);
  uint8_t* buffer = UseTemplate(rest ? 5 : 4);
  if (rest) {
    buffer[0] = 0x05;
    buffer[1] = 0xC0;
  } else {
    const uint8_t chord[6] = {0x0C, 0x00, 0x00,
                              0x00, 0x18, static_cast<uint8_t>(std::clamp(position, 1, 31))};
    // The clamp keeps the position within the head byte's five low bits without spilling into the
    // accidental.
    std::memcpy(buffer, chord, sizeof chord);
    // Stems point down from the middle line up.
    if (position >= 16) buffer[4] |= 0x20;
    buffer[4] &= ~0x18;
  }
  e.editLength = 0;
  std::fill(g_HeadFlags, g_HeadFlags + kHeadFlagCount, uint8_t{1});
  // Inserts instead of replacing, with articulations and beams also taken from the whole keypad.
  ApplyKeypadToCaret(false, true, kWholeState, false);
  return true;
}
