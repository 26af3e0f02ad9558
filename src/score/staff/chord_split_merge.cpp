// Splitting the caret chord by its head selection, and merging the agreeing chords of its time
// position into one.
#include "score/staff/chord_split_merge.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "score/pages/page_item_object.h"
#include "score/pages/page_items.h"
#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/staff/score_edit_state.h"
#include "score/staff/staff_stream_editor.h"
#include "score/view/score_view.h"

namespace {

constexpr int kMaxChordHeads = 31;

int HeadCount(const uint8_t* chord) { return chord[0] >> 3; }

bool IsChordObject(const uint8_t* object) { return object != nullptr && (object[0] & 7) == 4; }

// The caret's staff slot when the caret is a chord of a normal staff; -1 otherwise.
int NormalStaffOfCaretChord() {
  const int caret = g_ScoreCaretState.caret;
  const uint8_t* buffer = g_ScoreEditor.editBuffer;
  if (caret < 0 || caret >= g_ScorePageBoxes.count || !IsChordObject(buffer)) return -1;
  const int slot = g_ScorePageBoxes.boxes[caret].staffSlot;
  if (slot <= 0 || slot >= kScoreStreamCount || g_ScoreDocument.descriptors[slot].tabStaff != 0) return -1;
  return slot;
}

// How an item counts for the time position: part of the run, passed over, or its end.
enum class ColumnRole { kMember, kStart, kPassed, kEnd };

ColumnRole RoleOf(int item, int slot) {
  if (item < 0 || item >= g_ScorePageBoxes.count || g_ScorePageBoxes.boxes[item].staffSlot != slot)
    return ColumnRole::kEnd;
  const uint8_t* object = PageItemObject(item);
  if (object == nullptr) return ColumnRole::kEnd;
  const int kind = object[0] & 7;
  if (kind == 6 || kind == 7 || IsInvisibleMarker(object)) return ColumnRole::kPassed;
  const ScoreObjectFields f = DecodeScoreObject(object, g_ScoreStreamVersion);
  if (kind == 4) return f.simultaneous ? ColumnRole::kMember : ColumnRole::kStart;
  if (kind == 5 && !IsBarRest(object) && f.simultaneous) return ColumnRole::kPassed;
  return ColumnRole::kEnd;
}

// The chord items of the caret's time position, in item order.
std::vector<int> ColumnChords(int caret, int slot) {
  int first = caret;
  if (RoleOf(caret, slot) == ColumnRole::kMember) {
    for (int i = caret - 1; i >= 0; --i) {
      const ColumnRole role = RoleOf(i, slot);
      if (role == ColumnRole::kEnd) break;
      if (role == ColumnRole::kPassed) continue;
      first = i;
      if (role == ColumnRole::kStart) break;
    }
  }
  std::vector<int> chords{first};
  for (int i = first + 1; i < g_ScorePageBoxes.count; ++i) {
    const ColumnRole role = RoleOf(i, slot);
    if (role == ColumnRole::kPassed) continue;
    if (role != ColumnRole::kMember) break;
    chords.push_back(i);
  }
  return chords;
}

bool Agree(const uint8_t* a, const uint8_t* b) {
  const ScoreObjectFields fa = DecodeScoreObject(a, g_ScoreStreamVersion);
  const ScoreObjectFields fb = DecodeScoreObject(b, g_ScoreStreamVersion);
  return fa.duration == fb.duration && fa.voice == fb.voice && fa.crossStaff == fb.crossStaff &&
         fa.small == fb.small && HeadCount(a) + HeadCount(b) <= kMaxChordHeads;
}

// Drops the selection entries a deletion left at -1.
void DropDeletedSelectionEntries() {
  ScoreCaretState& c = g_ScoreCaretState;
  int kept = 0;
  for (int i = 0; i < c.selectionCount; ++i) {
    if (c.selection[i] < 0) {
      g_SelectionWalkAdjust = -1;
      continue;
    }
    c.selection[kept++] = c.selection[i];
  }
  c.selectionCount = static_cast<int16_t>(kept);
}

}  // namespace

void SortChordHeads(uint8_t* chord) {
  const int heads = chord[0] >> 3;
  std::stable_sort(chord + 5, chord + 5 + heads,
                   [](uint8_t a, uint8_t b) { return (a & 0x1F) < (b & 0x1F); });
}

void KeepFlaggedHeads(uint8_t* chord, bool keep) {
  const int heads = HeadCount(chord);
  int kept = 0;
  for (int h = 0; h < heads && h < kHeadFlagCount; ++h) {
    const bool flagged = g_HeadFlags[h] != 0;
    if (flagged != keep) continue;
    chord[5 + kept] = chord[5 + h];
    g_HeadFlags[kept] = g_HeadFlags[h];
    ++kept;
  }
  for (int h = kept; h < kHeadFlagCount; ++h) g_HeadFlags[h] = 0;
  chord[0] = static_cast<uint8_t>((kept << 3) | 4);
}

void SplitSelectedHeads() {
  if (NormalStaffOfCaretChord() < 0) return;
  ScoreEditorState& e = g_ScoreEditor;
  uint8_t* buffer = e.editBuffer;
  if (AreAllHeadsSelected(buffer)) return;
  // With no head selected there is nothing to split off: the whole chord would move to the new
  // one and the edit would delete the emptied caret chord.
  const int heads = HeadCount(buffer);
  if (std::none_of(g_HeadFlags, g_HeadFlags + std::min(heads, kHeadFlagCount),
                   [](uint8_t f) { return f != 0; }))
    return;
  const int32_t length = ScoreObjectLength(buffer);
  const std::vector<uint8_t> spare(buffer, buffer + length);
  uint8_t flags[kHeadFlagCount];
  std::memcpy(flags, g_HeadFlags, sizeof flags);
  const int caret = g_ScoreCaretState.caret;
  int32_t caretBox[4];
  std::copy(e.caretBox, e.caretBox + 4, caretBox);
  // The unselected heads go in after the caret as a chord of their own.
  KeepFlaggedHeads(buffer, false);
  e.editLength = 0;
  e.insertBefore = false;
  CommitEditedObject(false, false, e.snapshotOwed, false, false);
  if (g_ScoreCaretState.caret != caret + 1) return;  // refused: nothing was inserted
  if (caret + 1 < g_PageLayout.itemCount)
    std::copy(caretBox, caretBox + 4, g_PageLayout.objectBoxes[caret + 1]);
  ScoreCaretState& c = g_ScoreCaretState;
  for (int i = 0; i < c.selectionCount; ++i) {
    if (c.selection[i] > caret) ++c.selection[i];
  }
  // Back on the split chord, which keeps the selected heads.
  LoadItemAsCaret(caret);
  buffer = e.editBuffer;
  std::memcpy(buffer, spare.data(), spare.size());
  e.editLength = length;
  std::memcpy(g_HeadFlags, flags, sizeof flags);
  KeepFlaggedHeads(buffer, true);
  const int voice = e.keypadVoice & 3;
  if (voice == 1 || voice == 3) {
    buffer[4] |= 0x20;
  } else {
    buffer[4] &= ~0x20;
  }
}

void MergeSimultaneousChords() {
  const int slot = NormalStaffOfCaretChord();
  if (slot < 0) return;
  ScoreEditorState& e = g_ScoreEditor;
  int caret = g_ScoreCaretState.caret;
  bool merged = true;
  while (merged) {
    merged = false;
    const std::vector<int> chords = ColumnChords(caret, slot);
    for (size_t i = 0; i < chords.size() && !merged; ++i) {
      for (size_t j = i + 1; j < chords.size() && !merged; ++j) {
        const uint8_t* first = PageItemObject(chords[i]);
        const uint8_t* second = PageItemObject(chords[j]);
        if (first == nullptr || second == nullptr || !Agree(first, second)) continue;
        const std::vector<uint8_t> secondBytes(second, second + ScoreObjectLength(second));
        const bool caretWasSecond = caret == chords[j];
        // The first chord takes the second's heads.
        if (!LoadItemAsCaret(chords[i]) || g_ScoreCaretState.caret != chords[i]) return;
        uint8_t* buffer = e.editBuffer;
        const int count = HeadCount(buffer);
        const int total = count + HeadCount(secondBytes.data());
        std::copy(secondBytes.begin() + 5, secondBytes.end(), buffer + 5 + count);
        buffer[0] = static_cast<uint8_t>((total << 3) | 4);
        SortChordHeads(buffer);
        CommitEditedObject(true, false, false, false, false);
        // The write tidies the bar, which may move items and change same-column flags: the merged
        // chord is the caret, and the second is found again by its bytes (the flags aside), the
        // nearest of its staff to where it stood. A refused write ends the merge.
        const int merger = g_ScoreCaretState.caret;
        const uint8_t* written = PageItemObject(merger);
        if (written == nullptr || HeadCount(written) != total) break;
        int secondItem = -1;
        for (int item = 0; item < g_ScorePageBoxes.count; ++item) {
          const uint8_t* object = PageItemObject(item);
          if (item == merger || g_ScorePageBoxes.boxes[item].staffSlot != slot || object == nullptr ||
              ScoreObjectLength(object) != static_cast<int>(secondBytes.size()) || (object[0] & 7) != 4 ||
              !std::equal(secondBytes.begin() + 2, secondBytes.end(), object + 2))
            continue;
          if (secondItem < 0 || std::abs(item - chords[j]) < std::abs(secondItem - chords[j]))
            secondItem = item;
        }
        if (secondItem < 0 || !LoadItemAsCaret(secondItem) || g_ScoreCaretState.caret != secondItem) break;
        // The second goes.
        DeleteCaretObject(false, false);
        DropDeletedSelectionEntries();
        caret = caretWasSecond || caret == chords[i] ? (merger > secondItem ? merger - 1 : merger)
                : caret > secondItem                 ? caret - 1
                                                     : caret;
        merged = true;
      }
    }
  }
  LoadItemAsCaret(caret);
}
