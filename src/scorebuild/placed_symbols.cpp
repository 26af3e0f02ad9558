// Placing rests, bar lines, clefs, key signatures and time signatures of a system.
#include "scorebuild/placed_symbols.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "score/pages/score_pages.h"
#include "scorebuild/attached_objects.h"
#include "scorebuild/note_values.h"
#include "scorebuild/scorebuild_globals.h"
#include "scorebuild/staff_geometry.h"

namespace {

// Staff steps: 4 to 12 is the full height, and 8 divides it into the upper half for a numerator
// and the lower half for a denominator.
constexpr int16_t kFullTop = 4;
constexpr int16_t kFullBottom = 12;
constexpr int16_t kUpperMiddle = 8;
// Widths and gaps from here on are in layout millimetres; LayoutToPixel converts them when a
// symbol is stored.
constexpr double kBarlineGapBefore = 1.0;
constexpr double kBarlineGapAfter = 2.0;
constexpr double kSystemClefWidth = 6.0;
constexpr double kClefWidth = 3.0;
constexpr double kKeyAccidentalWidth = 2.8;
constexpr double kDigitWidth = 3.0;
constexpr double kRestWidth = 3.25;
constexpr double kBarRestWidth = 10.0;
constexpr double kMultiBarRestWidth = 20.0;
constexpr double kDotRoom = 1.75;
constexpr double kTrailingGap = 3.0;

// Hidden staves count only in mode 2; in other modes they are measured like the rest. Callers
// return true for a skipped staff, leaving cursor and right edge alone, because skipping is no
// failure.
bool Skipped(const ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode) {
  return mode == 2 && state->hidden[track][staff] != 0;
}

// The sign is dropped, so -12 has two digits; 0 has one.
int32_t Digits(int32_t number) { return static_cast<int32_t>(std::to_string(std::abs(number)).size()); }

// A fresh symbol at the end of the list, or null when the list is full.
PlacedSymbol* NewSymbol(PlacedItemLists* lists) {
  if (lists == nullptr || lists->symbolCount >= kMaxPlacedSymbols) return nullptr;
  PlacedSymbol* symbol = &lists->symbols[lists->symbolCount++];
  // Zeroing matters: callers set only some fields, and PlaceRest uses attachmentCount as its first
  // free index.
  std::memset(symbol, 0, sizeof *symbol);
  return symbol;
}

PlacedSymbol* NewSpanningSymbol(PlacedItemLists* lists, const ScoreBuildState* state, int32_t track,
                                int32_t staff, uint16_t type, int32_t value, double left, double right) {
  PlacedSymbol* symbol = NewSymbol(lists);
  if (symbol == nullptr) return nullptr;
  symbol->type = type;
  symbol->value = value;
  symbol->y1 = kFullTop;
  symbol->y2 = kFullBottom;
  symbol->left = LayoutToPixel(left);
  symbol->right = LayoutToPixel(right);
  symbol->staff = state->scoreStaff[track][staff];
  return symbol;
}

// Shifts up to 7 follow each other from kSymbolRest, so a quarter (5) is kSymbolRest + 5. Shift 8
// shares its code with bar rests.
uint16_t RestCode(int32_t shift) {
  if (shift <= 7) return static_cast<uint16_t>(kSymbolRest + shift);
  return shift == 8 ? kSymbolLongRest : kSymbolRestOfOddShift;
}

}  // namespace

// Code 52 is 6 wide and code 53 is 1; a code outside the table also gets 1.
double BarlineWidth(int32_t code) {
  static constexpr double kWidths[] = {3, 4, 4, 6, 1, 3, 3, 3};  // codes 49..56
  return code >= 49 && code <= 56 ? kWidths[code - 49] : 1.0;
}

// A change to no accidentals needs the room of the old key, which is being cancelled: from three
// flats to none is 3 * 2.8 = 8.4. Otherwise only the new key counts.
double KeySignatureWidth(int32_t newKey, int32_t oldKey) {
  const int32_t shown = newKey != 0 ? newKey : oldKey;
  return std::abs(shown) * kKeyAccidentalWidth;
}

// The longer number decides: 12/8 takes 2 * 3 + 3 = 9, the same distance PlaceTimeSignature moves
// the cursor when it has room.
double TimeSignatureWidth(int32_t numerator, int32_t denominator, bool noRoom) {
  return kDigitWidth * std::max(Digits(numerator), Digits(denominator)) + 3 - (noRoom ? 2 : 0);
}

// Positions are computed alike with and without `emit`, so a measuring pass and the output pass
// agree. From cursor 10, code 49 runs from 11 to 14 and leaves the cursor at 16. When the list is
// full, cursor and right edge stay unchanged.
bool PlaceBarline(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t code, bool emit,
                  ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode) {
  if (Skipped(state, track, staff, mode)) return true;
  const double left = *cursor + kBarlineGapBefore;
  const double right = left + BarlineWidth(code);
  if (emit &&
      NewSpanningSymbol(lists, state, track, staff, static_cast<uint16_t>(code), 0, left, right) == nullptr) {
    return false;
  }
  *rightEdge = right;
  *cursor = right + kBarlineGapAfter;
  return true;
}

bool PlaceClef(PlacedItemLists* lists, double* cursor, double* rightEdge, ClefPair clef, bool systemStart,
               bool emit, ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode) {
  // Mode 0 shows the staff again, which clears what an earlier layout left in the shared state.
  if (mode == 0) state->hidden[track][staff] = 0;
  if (Skipped(state, track, staff, mode)) return true;
  StaffClefState& clefs = state->clefs[track][staff];
  // The current clef is updated in measuring passes too, but not for a skipped staff.
  if (!SameClef(clef, clefs.current)) clefs.current = clef;
  double left = *cursor;
  double right = left + kSystemClefWidth;
  if (!systemStart) {
    // A clef change within the line is set back into the space before the cursor, yet stays 1.5
    // clear of the previous item. With cursor 20 and right edge 14 it runs from 17 to 20; with
    // right edge 19 it is pushed to 20.5.
    left = std::max(*cursor - kClefWidth, *rightEdge + 1.5);
    right = left + kClefWidth;
  }
  if (emit && NewSpanningSymbol(lists, state, track, staff, static_cast<uint16_t>(clef.type), clef.shift,
                                left, right) == nullptr) {
    return false;
  }
  *rightEdge = right;
  *cursor = right + (systemStart ? 2.0 : 1.5);
  return true;
}

bool PlaceKeySignature(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t newKey,
                       int32_t oldKey, bool emit, bool keep, ScoreBuildState* state, int32_t track,
                       int32_t staff, int32_t mode) {
  if (Skipped(state, track, staff, mode)) return true;
  const double right = *cursor + KeySignatureWidth(newKey, oldKey);
  int32_t value = std::abs(newKey);
  // With no accidentals in the new key, 0 means that the old key is cancelled; if there was none,
  // or with `keep`, the symbol says there is nothing to show.
  if (newKey == 0) value = oldKey != 0 && !keep ? 0 : kKeyNothingToShow;
  if (emit && NewSpanningSymbol(lists, state, track, staff, newKey > 0 ? kSymbolKeySharps : kSymbolKeyFlats,
                                value, *cursor, right) == nullptr) {
    return false;
  }
  *rightEdge = right;
  // With `keep` the right edge moves but the cursor does not, so the next item may start at the
  // same x.
  if (!keep) *cursor = right;
  return true;
}

bool PlaceTimeSignature(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t numerator,
                        int32_t denominator, bool symbolAllowed, bool noRoom, bool setBack, bool emit,
                        ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode) {
  if (Skipped(state, track, staff, mode)) return true;
  const std::string top = std::to_string(std::abs(numerator));
  const std::string bottom = std::to_string(std::abs(denominator));
  const int32_t digits = static_cast<int32_t>(std::max(top.size(), bottom.size()));
  double at = *cursor;
  if (noRoom) {
    // Without room of its own the signature goes into space already passed; cursor and right edge
    // stay as they were.
    at = *cursor - (setBack ? 3.0 : 2.0);
  } else {
    *rightEdge = *cursor + kDigitWidth * digits;
  }
  if (emit) {
    // Only 2/2 and 4/4 have a single-symbol form; 3/3 would still be written in digits.
    const bool symbol = symbolAllowed && (numerator == 2 || numerator == 4) && denominator == numerator;
    const int32_t needed = symbol ? 1 : static_cast<int32_t>(top.size() + bottom.size());
    // All of it or nothing: a time signature missing a digit would be read as another one.
    if (lists == nullptr || lists->symbolCount + needed > kMaxPlacedSymbols) return false;
    const int16_t pixel = LayoutToPixel(at);
    // Digits of one number lie one pixel apart, which records their order rather than their
    // printed width: in 12/8 the 1 and the 8 share a left edge and the 2 is one pixel further.
    // NewSymbol cannot return null here because the count was checked above.
    const auto add = [&](uint16_t type, int16_t y1, int16_t y2, int32_t k) {
      PlacedSymbol* s = NewSymbol(lists);
      s->type = type;
      s->y1 = y1;
      s->y2 = y2;
      s->left = static_cast<int16_t>(pixel + k);
      s->right = static_cast<int16_t>(s->left + 1);
      s->staff = state->scoreStaff[track][staff];
      s->noRoom = noRoom ? 1 : 0;
    };
    if (symbol) {
      add(numerator == 2 ? kSymbolCutTime : kSymbolCommonTime, kFullTop, kUpperMiddle, 0);
    } else {
      for (size_t k = 0; k < top.size(); ++k) {
        add(static_cast<uint16_t>(kSymbolDigitZero + (top[k] - '0')), kFullTop, kUpperMiddle,
            static_cast<int32_t>(k));
      }
      for (size_t k = 0; k < bottom.size(); ++k) {
        add(static_cast<uint16_t>(kSymbolDigitZero + (bottom[k] - '0')), kUpperMiddle, kFullBottom,
            static_cast<int32_t>(k));
      }
    }
  }
  if (!noRoom) *cursor = *rightEdge + 3.0;
  return true;
}

// Moves to the start position, finds the width, lets the attached objects claim room, stores the
// symbol and only then widens the right edge for dots and attachments. The stored box therefore
// covers the rest alone.
bool PlaceRest(PlacedItemLists* lists, double* cursor, double* rightEdge, double* maximum,
               ScoreBuildState* state, int32_t track, int32_t staff, const RestPlacement& rest, bool emit,
               int32_t mode, double* trailingOut) {
  *trailingOut = 0;
  if (Skipped(state, track, staff, mode) || (rest.part == nullptr && rest.barRestCount < 1)) return true;
  // A bar rest count takes precedence over a part; the part then still supplies attachments and
  // flags.
  const bool barRest = rest.barRestCount >= 1;
  const double left = std::max(rest.x + 2.0, *cursor);
  *cursor = left;
  double right = left;
  double room = 0;
  int32_t shift = 0;
  int32_t dots = 0;
  if (barRest) {
    right = left + (rest.barRestCount == 1 ? kBarRestWidth : kMultiBarRestWidth);
  } else {
    shift = rest.part->valueCode;
    dots = rest.part->dots;
    // Short rests are drawn wider: shift 0 gets 4.25, shift 3 gets 3.5, and from shift 4 on it is
    // 3.25.
    right = left + kRestWidth + (shift <= 3 ? (4 - shift) * 0.25 : 0.0);
    room = NotationPartSpacing(*rest.part, state->numerator, state->denominator, 1, rest.spacingUnit);
  }
  const bool placeholder = rest.part != nullptr && rest.part->stem != 0;
  // A placeholder is still placed, but does not push the shared maximum.
  if (!placeholder) *maximum = std::max(*maximum, right);
  double extra = 0;
  if (rest.part != nullptr) {
    AttachedItem item;
    item.voice = rest.voice;
    item.columnX = rest.columnX;
    item.lineEnd = rest.lineEnd;
    item.left = LayoutToPixel(left);
    item.right = LayoutToPixel(right);
    item.hints = rest.hints;
    // Runs in measuring passes too, since its extra room affects the positions; a negative result
    // counts as none.
    extra = std::max(0.0, PlaceAttachedObjects(*rest.part, state, track, staff, item, mode));
  }
  if (emit) {
    PlacedSymbol* symbol =
        NewSpanningSymbol(lists, state, track, staff, barRest ? kSymbolLongRest : RestCode(shift),
                          barRest ? rest.barRestCount : dots, left, right);
    if (symbol == nullptr) return false;
    symbol->voice = static_cast<uint16_t>(rest.voice);
    const int32_t g =
        lists != nullptr ? FindStaffGeometry(lists->geometry, lists->geometryCount, 0, symbol->staff) : -1;
    // If the staff has no geometry entry, top and line spacing stay 0.
    if (g >= 0) {
      const StaffGeometryEntry& e = lists->geometry[g];
      symbol->staffTop = e.top;
      // Five lines over 80 pixels give 80 / 4 = 20. A single line would divide by zero, so it
      // takes the spacing stored with the staff.
      symbol->lineSpacing = static_cast<int16_t>(e.lineCount > 1 ? (e.bottom - e.top) / (e.lineCount - 1)
                                                                 : static_cast<int32_t>(e.spacing));
    }
    symbol->itemValue = rest.part != nullptr && (rest.part->extraFlag & 1) != 0 ? -1.0f : 0.0f;
    symbol->noRoom = rest.noRoom;
    // Only the first rest of a real tuplet carries its mark (a part without tuplet counts is none).
    if (!barRest && IsTupletMember(*rest.part) && rest.part->tupletPosition == 0) {
      ItemAttachment& mark = symbol->attachments[symbol->attachmentCount++];
      mark = ItemAttachment{};
      mark.kind = kAttachTuplet;
      // Packs three numbers into one: 3 in the time of 2 with unit shift 4 becomes 0x40302. Both
      // counts must stay below 256 or they would run into the next field.
      mark.reference = rest.part->tupletActual << 8 | rest.part->tupletNormal | rest.part->tupletUnit << 16;
    }
  }
  if (!barRest) {
    *cursor = right + room;
    // Dots and attachments share the same room, so the larger need wins instead of the sum. The
    // cursor moves only if that passes the room of the value: with right 13.25, room 5 and two
    // dots, the edge becomes 16.75 and the cursor stays at 18.25.
    extra = std::max(extra, dots * kDotRoom);
  }
  if (extra > 0) {
    right += extra;
    *cursor = std::max(*cursor, right);
  }
  *rightEdge = right;
  // The caller gets the cursor after the closing gap; without `trailing` it gets the 0 set at the
  // start.
  if (rest.trailing) {
    *cursor += kTrailingGap;
    *trailingOut = *cursor;
  }
  return true;
}
