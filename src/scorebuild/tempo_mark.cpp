// The tempo mark on the first system of a created score.
#include "scorebuild/tempo_mark.h"

#include <algorithm>
#include <climits>

#include "platform/text/wide_format.h"
#include "scorebuild/placed_symbols.h"
#include "scorebuild/score_build_state.h"

namespace {

// Builds the tempo text in three stages: it looks for a tempo text already standing before the
// first bar line, picks the lowest staff number in use, then finds that staff's leftmost item and
// topmost edge. The result is one new entry in the text list plus an attachment on the chosen note
// or rest that holds the entry's index. Every refusal comes before the first write, so a false
// result leaves the lists as they were.
constexpr char16_t kQuarterNoteSign = 4;  // the music font's note sign in text styles
constexpr double kTopAboveMm = 10.0;
constexpr double kLowerEdgeAboveMm = 8.0;

bool IsRest(const PlacedSymbol& s) {
  return (s.type >= kSymbolRest && s.type <= kSymbolRest + 7) || s.type == kSymbolLongRest;
}

bool IsBarLine(const PlacedSymbol& s) { return s.type >= kSymbolBarline && s.type <= kSymbolBarline + 8; }

// Stops at the array's capacity as well as at `count`, so a count beyond it reads nothing past the
// end.
bool CarriesTempo(const ItemAttachment* attachments, int16_t count) {
  for (int16_t i = 0; i < count && i < kMaxItemAttachments; ++i)
    if (attachments[i].kind == kAttachTempoText) return true;
  return false;
}

}  // namespace

bool AddTempoMark(PlacedItemLists* lists, int32_t tempo, int32_t r) {
  if (lists->textCount >= kMaxPlacedTexts) return false;
  const int32_t symbols = std::min(lists->symbolCount, kMaxPlacedSymbols);
  const int32_t notes = std::min(lists->noteCount, kMaxPlacedNotes);
  // A tempo text that the music itself brought before the first bar line stands instead.
  int32_t firstBar = INT32_MAX;
  for (int32_t i = 0; i < symbols; ++i)
    if (IsBarLine(lists->symbols[i])) firstBar = std::min<int32_t>(firstBar, lists->symbols[i].left);
  if (firstBar != INT32_MAX) {
    // Notes and rests of all staves are searched here, not just the staff that would receive the
    // mark. An item exactly at the bar line's left does not count as before it.
    for (int32_t i = 0; i < notes; ++i) {
      const PlacedNote& n = lists->notes[i];
      if (n.left < firstBar && CarriesTempo(n.attachments, n.attachmentCount)) return false;
    }
    for (int32_t i = 0; i < symbols; ++i) {
      const PlacedSymbol& s = lists->symbols[i];
      if (IsRest(s) && s.left < firstBar && CarriesTempo(s.attachments, s.attachmentCount)) return false;
    }
  }
  // The lowest staff number that holds a note or rest, its leftmost item and its topmost edge.
  int32_t staff = INT32_MAX;
  for (int32_t i = 0; i < notes; ++i) staff = std::min<int32_t>(staff, lists->notes[i].staff);
  for (int32_t i = 0; i < symbols; ++i)
    if (IsRest(lists->symbols[i])) staff = std::min<int32_t>(staff, lists->symbols[i].staff);
  // From here on at least one note or rest lies on `staff`; the choice between `leftNote` and
  // `leftRest` below relies on that.
  if (staff == INT32_MAX) return false;
  PlacedNote* leftNote = nullptr;
  PlacedSymbol* leftRest = nullptr;
  int32_t left = INT32_MAX;
  int32_t top = INT32_MAX;
  for (int32_t i = 0; i < notes; ++i) {
    PlacedNote& n = lists->notes[i];
    if (n.staff != staff) continue;
    top = std::min<int32_t>(top, n.top);
    if (n.left < left) left = n.left, leftNote = &n, leftRest = nullptr;
  }
  for (int32_t i = 0; i < symbols; ++i) {
    PlacedSymbol& s = lists->symbols[i];
    if (!IsRest(s) || s.staff != staff) continue;
    // A rest's extent is in staff steps; it lies within its staff, whose top line bounds it.
    top = std::min<int32_t>(top, s.staffTop);
    // Setting one pointer clears the other, so a single item is chosen. The comparison is strict:
    // with a note at 120, a rest at 120 leaves the note chosen, while a rest at 90 replaces it.
    if (s.left < left) left = s.left, leftRest = &s, leftNote = nullptr;
  }
  ItemAttachment* attachments = leftNote != nullptr ? leftNote->attachments : leftRest->attachments;
  // A reference, so that the increment below reaches the item's own count.
  int16_t& count = leftNote != nullptr ? leftNote->attachmentCount : leftRest->attachmentCount;
  if (count >= kMaxItemAttachments) return false;
  const int32_t right = leftNote != nullptr ? leftNote->right : leftRest->right;
  const int32_t index = lists->textCount++;
  PlacedText& text = lists->texts[index];
  text = PlacedText{};
  Str_Printf(text.text, kShortTextUnits, u"%c = %d", static_cast<int>(kQuarterNoteSign), tempo);
  text.style = kTempoMarkStyle;
  text.kind = kTempoMarkStyle;
  text.x1 = static_cast<int16_t>(left);
  text.x2 = static_cast<int16_t>(right);
  // Page y grows downwards, so the box is above the staff by subtraction: with `top` 500 and 254
  // pixels per inch it runs from 400 to 420.
  text.y1 = static_cast<int16_t>(top - MmToPixels(kTopAboveMm, r));
  text.y2 = static_cast<int16_t>(top - MmToPixels(kLowerEdgeAboveMm, r));
  text.baseline = text.y2;
  attachments[count++] = ItemAttachment{text.x1, text.x2, text.y1, text.y2, kAttachTempoText, index};
  return true;
}
