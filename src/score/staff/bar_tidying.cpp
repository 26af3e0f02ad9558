// Bar tidying: chords before rests, column mates, symbols and texts re-attached to their notes,
// and the whole-page pass.
#include "score/staff/bar_tidying.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "score/pages/score_pages.h"
#include "score/pointer/score_hover.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/score_object.h"
#include "score/view/score_view.h"

namespace {

// Longest object that ReattachOne moves; a longer one stays where it stands.
constexpr int kMaxMovedBytes = 511;

StaffStream& Stream(int s) { return g_ScoreDocument.staves[s]; }
ObjectBox& Item(int i) { return g_ScorePageBoxes.boxes[i]; }
bool ValidItem(int i) { return i >= 0 && i < g_ScorePageBoxes.count; }

// Zero stands for every failure: a bad index or stream slot, an offset outside the stream, or an
// object that would run past the stream's end. A non-zero result therefore means that Bytes(i) can
// be read for that many bytes.
int32_t LengthOf(int i) {
  if (!ValidItem(i)) return 0;
  const int s = Item(i).staffSlot;
  if (s < 0 || s >= kScoreStreamCount || Stream(s).bytes == nullptr) return 0;
  const int32_t o = Item(i).offset;
  if (o < 0 || o >= Stream(s).length) return 0;
  const int n = ScoreObjectLengthIn(Stream(s).bytes + o, static_cast<size_t>(Stream(s).length - o),
                                    g_ScoreStreamVersion);
  return n < 1 || n > Stream(s).length - o ? 0 : n;
}

// Checks nothing, so the index must already have a non-zero LengthOf. The pointer names a place in
// the stream, not an object: after MoveItem other bytes may stand there, and it has to be fetched
// again.
uint8_t* Bytes(int i) { return Stream(Item(i).staffSlot).bytes + Item(i).offset; }
// The kind is the low three bits of the first byte: 0 ends a bar, 4 is a chord, 5 a rest, 6 a
// symbol, 7 a text. An unreadable item gives -1, so it is not mistaken for a bar line.
int KindOfItem(int i) { return LengthOf(i) == 0 ? -1 : Bytes(i)[0] & 7; }
bool IsChord(int i) { return KindOfItem(i) == 4; }
bool IsPlainRest(int i) { return KindOfItem(i) == 5 && !IsBarRest(Bytes(i)); }
// Unlike IsPlainRest this accepts bar rests too.
bool IsNote(int i) { return IsChord(i) || KindOfItem(i) == 5; }

struct Anchor {
  int left = 0, right = 0, top = 0, bottom = 0;
  int Centre() const { return (left + right) / 2; }
  int Width() const { return right - left; }
};

// An index outside the object list gives an all-zero box. The boxes are not measured again after a
// move; MoveItem only carries them along with their items.
Anchor AnchorOf(int i) {
  Anchor a;
  if (i >= 0 && i < g_PageLayout.itemCount) {
    const int32_t* b = g_PageLayout.objectBoxes[i];
    a = {b[0], b[1], b[2], b[3]};
  }
  return a;
}

// Chords keep the voice in bits 3-4 of byte 4, rests in bits 6-7 of byte 1. A chord with 0x50 in
// byte 4 is in voice 2.
int VoiceOf(int i) {
  const uint8_t* o = Bytes(i);
  return (o[0] & 7) == 4 ? (o[4] >> 3) & 3 : (o[1] >> 6) & 3;
}

// Index `value` after the entry at `from` moved to `to` (the entries between shifted by one).
void Remap(int32_t& value, int from, int to) {
  // A negative index means no item and stays so. Otherwise, moving 5 to 2 turns 5 into 2, and 2, 3
  // and 4 into 3, 4 and 5.
  if (value < 0) return;
  if (value == from) {
    value = to;
  } else if (from > to && value >= to && value < from) {
    ++value;
  } else if (from < to && value > from && value <= to) {
    --value;
  }
}

// Every stored item index has to follow a move, or the caret, hover and selection would point at a
// neighbour. `keep` is one more index of the caller's, or null.
void RemapAll(int from, int to, int* keep) {
  Remap(g_ScoreCaretState.caret, from, to);
  Remap(g_ScoreHover.item, from, to);
  for (int k = 0; k < g_ScoreCaretState.selectionCount; ++k) {
    int32_t v = g_ScoreCaretState.selection[k];
    Remap(v, from, to);
    g_ScoreCaretState.selection[k] = static_cast<int16_t>(v);
  }
  if (keep != nullptr) {
    int32_t v = *keep;
    Remap(v, from, to);
    *keep = v;
  }
}

template <typename T>
void RotateEntries(T* entries, int from, int to) {
  // `to` is the entry's final index in both directions, so the range turned includes both ends.
  if (from > to) {
    std::rotate(entries + to, entries + from, entries + from + 1);
  } else {
    std::rotate(entries + from, entries + from + 1, entries + to + 1);
  }
}

// The object list's boxes are int32[4] rows, which std::rotate cannot assign.
struct ListBox {
  int32_t v[4];
};
// The cast below treats the int32[4] rows as ListBox, which needs the two to have the same size.
static_assert(sizeof(ListBox) == sizeof(g_PageLayout.objectBoxes[0]));
void RotateListBoxes(int from, int to) {
  auto* rows = reinterpret_cast<ListBox*>(g_PageLayout.objectBoxes);
  RotateEntries(rows, from, to);
}

// Moves the object of item `from` so that it stands at item index `to` of the same staff (before
// the object now at `to` when moving back, behind the object at `to` when moving on), with the
// offsets, both tables and the indices following. The objects between must be on the same staff.
void MoveItem(int from, int to, int* keep) {
  if (from == to || !ValidItem(from) || !ValidItem(to)) return;
  const int s = Item(from).staffSlot;
  // The length is read before any bytes move, because the offset stops naming this object once the
  // stream is rotated.
  const int32_t n = LengthOf(from);
  uint8_t* bytes = Stream(s).bytes;
  const int32_t o = Item(from).offset;
  if (from > to) {
    const int32_t t = Item(to).offset;
    std::rotate(bytes + t, bytes + o, bytes + o + n);
    // The table is still in its old order here. With objects at 10 (4 bytes), 14 (6) and 20 (3),
    // moving the third to the front makes the first two 13 and 17 and the moved one 10.
    for (int i = to; i < from; ++i) Item(i).offset += n;
    Item(from).offset = t;
  } else {
    // The other direction: moving the 4-byte object at 10 behind the one at 20 has its end at 23,
    // so the others become 10 and 16 and the moved one 19.
    const int32_t end = Item(to).offset + LengthOf(to);
    std::rotate(bytes + o, bytes + o + n, bytes + end);
    for (int i = from + 1; i <= to; ++i) Item(i).offset -= n;
    Item(from).offset = end - n;
  }
  RotateEntries(g_ScorePageBoxes.boxes, from, to);
  // The object list may be shorter than the page's item table; its rows are turned only when both
  // indices lie within it.
  if (std::max(from, to) < g_PageLayout.itemCount) {
    RotateListBoxes(from, to);
    RotateEntries(g_PageLayout.itemValues, from, to);
  }
  RemapAll(from, to, keep);
}

// The item indices of the caret's bar: the caret's staff entries between the bar lines around it.
std::vector<int> CaretBar() {
  std::vector<int> bar;
  const int caret = g_ScoreCaretState.caret;
  if (LengthOf(caret) == 0) return bar;
  const int s = Item(caret).staffSlot, row = Item(caret).staffRow;
  auto sameRun = [&](int i) {
    return ValidItem(i) && Item(i).staffSlot == s && Item(i).staffRow == row && LengthOf(i) != 0;
  };
  int first = caret;
  // On a bar line the search starts from the item before it, so the bar which that line closes is
  // taken.
  if (KindOfItem(caret) == 0) --first;
  while (sameRun(first - 1) && KindOfItem(first - 1) != 0) --first;
  for (int i = first; sameRun(i) && KindOfItem(i) != 0; ++i) {
    // Symbols, texts and bar rests are passed over, so the indices returned rise but may have
    // gaps.
    if (IsChord(i) || IsPlainRest(i)) bar.push_back(i);
  }
  return bar;
}

// What the column test reads of a chord or plain rest.
struct ColumnFacts {
  // For rests and tab staves `low` and `high` stay -1; rests also keep the zero duration and false
  // stem and beam fields.
  bool chord = false;
  int voice = 0, duration = 0, cross = 0, low = -1, high = -1;
  bool stemDown = false, beamed = false, beamStart = false;
};

ColumnFacts FactsOf(int i) {
  ColumnFacts f;
  const uint8_t* o = Bytes(i);
  f.voice = VoiceOf(i);
  if ((o[0] & 7) != 4) return f;
  f.chord = true;
  f.duration = (o[1] >> 2) & 0x0F;
  f.stemDown = (o[4] & 0x20) != 0;
  f.beamed = (o[4] & 0x40) != 0;
  f.beamStart = (o[4] & 0x80) != 0;
  const int cross = (o[2] >> 3) & 3;
  f.cross = cross == 1 ? -1 : cross == 2 ? 1 : 0;
  if (g_ScoreDocument.descriptors[Item(i).staffSlot].tabStaff) return f;
  // Starting at 32 and 0 lets any 5-bit head position replace both. The upper five bits of byte 0
  // give the number of heads.
  f.low = 32;
  f.high = 0;
  for (int h = 0; h < (o[0] >> 3); ++h) {
    f.low = std::min(f.low, o[5 + h] & 0x1F);
    f.high = std::max(f.high, o[5 + h] & 0x1F);
  }
  return f;
}

// The flag says that the item shares the column of the one before it. Chords and rests keep it in
// different bytes, and neither bit touches the kind.
void SetColumnFlag(int i, bool on) {
  uint8_t* o = Bytes(i);
  if ((o[0] & 7) == 4) {
    o[1] = static_cast<uint8_t>(on ? o[1] | 1 : o[1] & ~1);
  } else {
    o[0] = static_cast<uint8_t>(on ? o[0] | 0x80 : o[0] & 0x7F);
  }
}

// The tolerance by which `cur` may stand beside the column and still join it (rules 3.1-3.4).
int Tolerance(const ColumnFacts& prev, const ColumnFacts& cur, int width, bool tab) {
  // The result is either 0 or two thirds of the column's width, so a width of 30 allows 20.
  int t = 2 * width / 3;
  if (cur.voice == prev.voice || cur.cross != prev.cross || tab) return 0;
  if (!prev.chord || !cur.chord) return t;
  // Duration codes up to 6 count as stemmed, 7 and above as whole, so each chord is exactly one of
  // the two.
  const bool prevStem = prev.duration <= 6, curStem = cur.duration <= 6;
  if (prevStem && curStem && prev.stemDown == cur.stemDown) return t;
  const bool prevWhole = prev.duration >= 7, curWhole = cur.duration >= 7;
  if (prevStem && curStem && prev.stemDown != cur.stemDown) {
    // Opposed stems lose the tolerance for codes up to 4, depending on where the chords stand in
    // their beams, and also when both chords span the same head positions.
    if ((prev.duration <= 4 && !(prev.beamed && !prev.beamStart)) ||
        (cur.beamed && cur.duration <= 4 && !cur.beamStart) ||
        (prev.beamed && cur.beamed && prev.duration <= 4 && cur.duration <= 4) ||
        (prev.low == cur.low && prev.high == cur.high)) {
      t = 0;
    }
  }
  if (prev.stemDown != cur.stemDown || prevWhole || curWhole) {
    // Heads at least two positions apart with stems pointing suitably need no room beside each
    // other: a previous low of 12 and a current high of 10 give 0 if the previous stem is up and
    // the current one down.
    if (cur.high <= prev.low - 2 && (!prev.stemDown || prevWhole) && (cur.stemDown || curWhole)) t = 0;
    if (cur.low >= prev.high + 2 && (prev.stemDown || prevWhole) && (!cur.stemDown || curWhole)) t = 0;
  }
  return t;
}

// The whole first byte is compared, so other symbols of kind 6 are left alone.
bool IsSymbolToAttach(const uint8_t* o) { return o[0] == 0x8E || o[0] == 0xD6 || o[0] == 0xE6; }

// Text sub-kinds (bit k for sub-kind k) that always follow their note, those that do with
// `includeTexts`, and those measured by their left edge (the others by their centre).
constexpr uint32_t kAlwaysAttached = 1u << 15 | 1u << 18 | 1u << 19;
constexpr uint32_t kAttachedWithTexts =
    1u << 0 | 1u << 1 | 1u << 4 | 1u << 9 | 1u << 10 | 1u << 14 | 1u << 21 | 1u << 22 | 1u << 23 | 1u << 24;
constexpr uint32_t kByLeftEdge =
    1u << 1 | 1u << 9 | 1u << 10 | 1u << 14 | 1u << 18 | 1u << 19 | 1u << 21 | 1u << 22 | 1u << 23;
// The range test comes first because shifting a 32-bit value by 32 or more is undefined.
bool InSet(uint32_t set, int subKind) { return subKind >= 0 && subKind < 32 && ((set >> subKind) & 1) != 0; }
bool IsAlwaysAttached(int subKind) { return InSet(kAlwaysAttached, subKind); }
bool IsAttachedWithTexts(int subKind) { return InSet(kAttachedWithTexts, subKind); }
bool ByLeftEdge(int subKind) { return InSet(kByLeftEdge, subKind); }

// The slur's distance to a chord: from the slur's start to the chord's box.
int SlurDistance(const Anchor& slur, const Anchor& chord) {
  const int x = slur.left;
  const int dx = x < chord.left ? chord.left - x : x > chord.right ? x - chord.right : 0;
  int dy;
  if (slur.top < chord.top) {
    dy = chord.top - slur.top;
  } else if (slur.top > chord.bottom) {
    dy = slur.top - chord.bottom;
  } else {
    // Between the chord's top and bottom the distance is negative, by how far the start lies from
    // the nearer edge.
    dy = -std::min(slur.top - chord.top, chord.bottom - slur.top);
  }
  // For a box from 40 to 60 with width 24, a start at 50 gives -10 + 8, clamped to 0, while one at
  // 35 gives 5 + 8 = 13.
  dy = std::max(0, dy + chord.Width() / 3);
  return static_cast<int>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

// One pass over the line: the first item found out of place is moved; true when one moved.
bool ReattachOne(int staff, int line, bool includeTexts) {
  // Page indices of the line in rising order. The two searches below take positions in this list,
  // not page indices. It goes stale with a move, which is why the pass returns right after one.
  std::vector<int> items;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    if (Item(i).staffSlot == staff && Item(i).staffRow == line) items.push_back(i);
  }
  auto noteBefore = [&](size_t k) {
    for (size_t j = k; j-- > 0;) {
      if (IsNote(items[j])) return items[j];
    }
    return -1;
  };
  auto noteAfter = [&](size_t k) {
    for (size_t j = k + 1; j < items.size(); ++j) {
      if (IsNote(items[j])) return items[j];
    }
    return -1;
  };
  for (size_t k = 0; k < items.size(); ++k) {
    const int i = items[k];
    uint8_t* o = Bytes(i);
    const Anchor a = AnchorOf(i);
    if ((o[0] & 7) == 6 && IsSymbolToAttach(o)) {
      int winner = -1, best = 0;
      for (size_t j = 0; j < items.size(); ++j) {
        const int c = items[j];
        if (!IsNote(c)) continue;
        const Anchor b = AnchorOf(c);
        int d;
        if (o[0] == 0xD6) {
          d = std::abs(b.Centre() - a.left);
        } else if (o[0] == 0xE6) {
          d = std::abs(b.Centre() - a.Centre());
        } else {
          if (!IsChord(c)) continue;
          bool later = false;
          // A slur can only start at a chord that has a later chord of its voice on this line to
          // lead to.
          for (size_t m = j + 1; m < items.size() && !later; ++m)
            later = IsChord(items[m]) && VoiceOf(items[m]) == VoiceOf(c);
          // Chords far to the left are ruled out: with a width of 20, the chord's right edge may
          // lie at most 30 before the slur's start.
          if (!later || b.right < a.left - 3 * b.Width() / 2) continue;
          d = SlurDistance(a, b);
        }
        // A tie keeps the earlier item.
        if (winner < 0 || d < best) {
          winner = c;
          best = d;
        }
      }
      if (winner < 0) {
        o[1] = 0;
        continue;
      }
      const int next = noteAfter(k);
      // These symbols stand before their note. One is also left alone if the next note has the
      // winner's voice and its centre is within its own width of the winner's, which avoids
      // needless moves between near-equal places.
      const bool inPlace = next == winner || (next >= 0 && VoiceOf(next) == VoiceOf(winner) &&
                                              std::abs(AnchorOf(next).Centre() - AnchorOf(winner).Centre()) <=
                                                  AnchorOf(next).Width());
      if (inPlace || LengthOf(i) > kMaxMovedBytes) continue;
      const int voice = VoiceOf(winner);
      // Taking out an item that stands before the winner shifts the winner down by one. For a
      // winner at 7, an item from 3 goes to 6 and one from 9 goes to 7; both end up directly
      // before it.
      const int to = i < winner ? winner - 1 : winner;
      MoveItem(i, to, nullptr);
      uint8_t* moved = Bytes(to);
      // The symbol takes its note's voice, in the top two bits of byte 2. The voice was read
      // before the move, since `winner` may no longer be the right index.
      moved[2] = static_cast<uint8_t>((moved[2] & 0x3F) | voice << 6);
      return true;
    }
    if ((o[0] & 7) != 7) continue;
    const int subKind = o[0] >> 3;
    if (subKind >= 25 || !(IsAlwaysAttached(subKind) || (includeTexts && IsAttachedWithTexts(subKind))))
      continue;
    // The include-texts group may belong to a rest as well; the always attached texts look at
    // chords only.
    const bool withRests = IsAttachedWithTexts(subKind);
    int winner = -1, best = 0;
    for (int c : items) {
      if (!(IsChord(c) || (withRests && IsNote(c)))) continue;
      const Anchor b = AnchorOf(c);
      const int d = ByLeftEdge(subKind) ? std::abs(b.left - a.left) : std::abs(b.Centre() - a.Centre());
      if (winner < 0 || d < best) {
        winner = c;
        best = d;
      }
    }
    if (winner < 0 || LengthOf(i) > kMaxMovedBytes) continue;
    const bool after = withRests;  // the include-texts group stands behind its note
    if ((after ? noteBefore(k) : noteAfter(k)) == winner) continue;
    // For a winner at 7, a text that goes behind lands on 7 from before it, as the winner drops to
    // 6, and on 8 from after it. A text that goes in front lands on 6 or 7.
    const int to = after ? (i < winner ? winner : winner + 1) : (i < winner ? winner - 1 : winner);
    MoveItem(i, std::min(to, g_ScorePageBoxes.count - 1), nullptr);
    const int placed = std::min(to, g_ScorePageBoxes.count - 1);
    const int r = g_ScoreDocument.resolution > 0 ? g_ScoreDocument.resolution : 300;
    // The neighbour on the note's side is now the winner, so this is the text's horizontal
    // distance from its note. At resolution 300 a difference of 60 becomes 10.
    const int dx =
        static_cast<int>((AnchorOf(placed).left - AnchorOf(after ? placed - 1 : placed + 1).left) * 50.8 / r);
    uint8_t* moved = Bytes(placed);
    const int f = TextFieldOffset(g_ScoreStreamVersion);
    // The moved text keeps its drawn place by storing that distance: one sign-magnitude byte
    // behind the note, or a 16-bit word, low byte first, before it. Sub-kind 15 keeps its field,
    // and the length test keeps the write inside the object.
    if (LengthOf(placed) >= f + 2 && after) {
      moved[f] = IntToSignMagnitude8(std::clamp(dx, -127, 127));
    } else if (LengthOf(placed) >= f + 2 && subKind != 15) {
      const uint16_t word = IntToSignMagnitude16(dx);
      moved[f] = static_cast<uint8_t>(word);
      moved[f + 1] = static_cast<uint8_t>(word >> 8);
    }
    return true;
  }
  return false;
}

}  // namespace

// Walks the bar from left to right, gathering items into columns and remembering the first rest of
// each; a chord found after that rest is moved in front of it.
bool OrderChordsBeforeRests(int keep) {
  bool moved = false;
  std::vector<int> bar = CaretBar();
  int colLeft = 0, colRight = 0, rest = -1;
  for (size_t k = 0; k < bar.size(); ++k) {
    const int i = bar[k];
    const Anchor a = AnchorOf(i);
    const int middle = (colLeft + colRight) / 2;
    // An item joins only if its box spans the column's middle. For a column from 100 to 140, a box
    // from 110 to 130 joins and one from 125 to 160 starts a new column.
    if (k == 0 || !(a.left < middle && a.right > middle)) {
      colLeft = a.left;
      colRight = a.right;
      rest = IsPlainRest(i) ? i : -1;
      continue;
    }
    colRight = std::max(colRight, a.right);
    if (IsPlainRest(i)) {
      if (rest < 0) rest = i;
    } else if (rest >= 0) {
      MoveItem(i, rest, &keep);
      moved = true;
      // The items from the rest on moved one index later.
      for (size_t m = 0; m < bar.size(); ++m) {
        if (bar[m] >= rest && bar[m] < i) ++bar[m];
      }
      bar[k] = rest;
      // The rest now stands one later, so the next chord goes between the moved one and the rest
      // and chords keep their order: with a rest at 4, the chords at 5 and 6 end at 4 and 5.
      ++rest;
    }
  }
  return moved;
}

// Decides for each chord and plain rest of the caret's bar whether it stands in the column of the
// item before it, and writes that as its column flag. `voiceItem` holds the item each voice has in
// the current column.
void MarkColumnMates() {
  const std::vector<int> bar = CaretBar();
  if (bar.empty()) return;
  const bool tab = g_ScoreDocument.descriptors[Item(bar[0]).staffSlot].tabStaff != 0;
  bool column = false;
  int colLeft = 0, colRight = 0;
  int voiceItem[4] = {-1, -1, -1, -1};
  int prev = -1;
  auto startColumn = [&](int i, const Anchor& a) {
    SetColumnFlag(i, false);
    column = true;
    colLeft = a.left;
    colRight = a.right;
    std::fill(std::begin(voiceItem), std::end(voiceItem), -1);
    voiceItem[VoiceOf(i)] = i;
  };
  for (size_t k = 0; k < bar.size(); ++k) {
    const int i = bar[k];
    const Anchor a = AnchorOf(i);
    const ColumnFacts cur = FactsOf(i);
    if (prev < 0 || !column) {
      startColumn(i, a);
      prev = i;
      continue;
    }
    const ColumnFacts before = FactsOf(prev);
    const int t = Tolerance(before, cur, colRight - colLeft, tab);
    const int middle = (colLeft + colRight) / 2;
    const bool coversMiddle = before.chord && cur.chord && a.left < middle && a.right > middle;
    bool join = false;
    if (a.left < colRight + t && a.right >= colLeft - t) {
      const int present = voiceItem[cur.voice];
      // A voice normally has one item in a column; a second joins freely only when it and the item
      // before it are chords and its box spans the middle.
      if (present < 0 || coversMiddle) {
        join = true;
      } else {
        long sumPresent = 0, sumThis = 0;
        bool others = false;
        for (int v = 0; v < 4; ++v) {
          if (v == cur.voice || voiceItem[v] < 0) continue;
          others = true;
          const int c = AnchorOf(voiceItem[v]).Centre();
          sumPresent += std::abs(c - AnchorOf(present).Centre());
          sumThis += std::abs(c - a.Centre());
        }
        // Two items of one voice compete by their distance to the other voices. With another voice
        // centred at 130, a present item at 100 loses to this one at 125, since 5 is less than 30.
        if (others && sumThis < sumPresent) {
          // The present item leaves: the item after it starts afresh, and the other voices'
          // items before it leave with it.
          const auto at = std::find(bar.begin(), bar.end(), present);
          if (at != bar.end() && at + 1 != bar.end()) SetColumnFlag(*(at + 1), false);
          for (int v = 0; v < 4; ++v) {
            if (voiceItem[v] >= 0 && voiceItem[v] < present) voiceItem[v] = -1;
          }
          voiceItem[cur.voice] = -1;
          join = true;
        }
      }
    }
    if (join) {
      // Taken before the right edge grows, to tell a true overlap from a join that only the
      // tolerance allowed.
      const bool overlaps = a.left < colRight && a.right >= colLeft;
      colRight = std::max(colRight, a.right);
      voiceItem[cur.voice] = i;
      SetColumnFlag(i, true);
      if (cur.chord && !overlaps) Bytes(i)[2] &= static_cast<uint8_t>(~0x04);
    } else {
      startColumn(i, a);
    }
    prev = i;
  }
}

void ReattachLineItems(int staff, int line, bool includeTexts) {
  if (line < 0) return;
  // ReattachOne reads the bytes of the line's items without testing them, so every one has to be
  // readable before the first pass.
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    if (Item(i).staffSlot != staff || Item(i).staffRow != line) continue;
    if (LengthOf(i) == 0) {
      // An entry outside its stream: the table is measured again by the next layout.
      ClearScorePageBoxes();
      return;
    }
  }
  // Each pass moves at most one object into place; a line never needs more passes than items.
  for (int guard = g_ScorePageBoxes.count; guard > 0 && ReattachOne(staff, line, includeTexts); --guard) {
  }
}

// The result tells only whether a chord was moved before a rest; changed column flags and
// re-attached items do not count.
bool TidyAllBars(bool includeTexts) {
  const int32_t savedCaret = g_ScoreCaretState.caret;
  bool changed = false;
  for (int i = 0; i < g_ScorePageBoxes.count; ++i) {
    if (!IsChord(i)) continue;
    // The bar helpers find their bar through the caret, so it is set to the first chord of each
    // bar in turn and put back at the end. Bars without a chord are skipped.
    g_ScoreCaretState.caret = i;
    // The call stands first so that it runs even when `changed` is already true. It must come
    // before MarkColumnMates, which compares neighbours in their final order.
    changed = OrderChordsBeforeRests(-1) || changed;
    MarkColumnMates();
    ReattachLineItems(Item(std::min(i, g_ScorePageBoxes.count - 1)).staffSlot,
                      Item(std::min(i, g_ScorePageBoxes.count - 1)).staffRow, includeTexts);
    // On to the end of this bar.
    const int s = Item(std::min(i, g_ScorePageBoxes.count - 1)).staffSlot;
    while (ValidItem(i + 1) && Item(i + 1).staffSlot == s && KindOfItem(i + 1) != 0) ++i;
  }
  g_ScoreCaretState.caret = savedCaret;
  WritePageData(false, nullptr);
  return changed;
}
