// Placing the simple items of a system: rests and bar rests, bar lines, clefs, key signatures and
// time signatures, each with its width and the room it leaves.
//
// Positions are layout millimetres at the nominal 6 mm staff; every operation reads and
// advances the layout cursor of one staff. Without `emit` an operation only measures (it moves
// the cursors as if it had placed the item); with it the item is also recorded in the system's
// `PlacedItemLists`, its box in page pixels. In pass mode 2 nothing at all happens for a staff
// whose hidden flag is set; in mode 0 placing a clef clears that flag. Main thread.
#pragma once

#include <cstdint>

#include "scorebuild/attached_objects.h"
#include "scorebuild/placed_items.h"
#include "scorebuild/score_build_state.h"

// Symbol codes.
inline constexpr uint16_t kSymbolKeyFlats = 16;  // also a key without accidentals
inline constexpr uint16_t kSymbolKeySharps = 17;
inline constexpr uint16_t kSymbolDigitZero = 32;  // 32..41: time-signature digits 0..9
inline constexpr uint16_t kSymbolCommonTime = 42;
inline constexpr uint16_t kSymbolCutTime = 43;
inline constexpr uint16_t kSymbolBarline = 48;   // 48..57: bar-line sub-kinds 0..9
inline constexpr uint16_t kSymbolRest = 64;      // 64..71: rests of value shift 0..7
inline constexpr uint16_t kSymbolLongRest = 74;  // value shift 8, and bar rests
inline constexpr uint16_t kSymbolRestOfOddShift = 69;
inline constexpr int32_t kKeyNothingToShow = 8;

double BarlineWidth(int32_t code);
double KeySignatureWidth(int32_t newKey, int32_t oldKey);
double TimeSignatureWidth(int32_t numerator, int32_t denominator, bool noRoom);

// Each returns false only when it had to record an item and the list was full (nothing is
// written then).
bool PlaceBarline(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t code, bool emit,
                  ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode);
// The clef becomes the staff's current clef, also when only measuring.
bool PlaceClef(PlacedItemLists* lists, double* cursor, double* rightEdge, ClefPair clef, bool systemStart,
               bool emit, ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode);
// Keys are signed accidental counts; with `keep` the cursor stays where it is.
bool PlaceKeySignature(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t newKey,
                       int32_t oldKey, bool emit, bool keep, ScoreBuildState* state, int32_t track,
                       int32_t staff, int32_t mode);
// One symbol for 2/2 and 4/4 when `symbolAllowed`, else a narrow marker per digit. With `noRoom`
// the symbols go 2 mm (3 mm with `setBack`) before the cursor and nothing moves. A time
// signature whose symbols do not all fit the list is refused whole.
bool PlaceTimeSignature(PlacedItemLists* lists, double* cursor, double* rightEdge, int32_t numerator,
                        int32_t denominator, bool symbolAllowed, bool noRoom, bool setBack, bool emit,
                        ScoreBuildState* state, int32_t track, int32_t staff, int32_t mode);

// Where a rest is placed and what it asks of the attached objects.
struct RestPlacement {
  double x = 0;            // the column's x; the rest starts 2 mm after it at the earliest
  double spacingUnit = 1;  // the unit of the value's room
  double columnX = 0;      // the column's x: attached texts start no further left
  double lineEnd = 0;      // attached hairpins end at most here
  const PlacementHints* hints = nullptr;
  int32_t voice = 0;
  const TLNotationPart* part = nullptr;  // the rest's notation part, or null for a bar rest alone
  int32_t barRestCount = 0;              // 1 or more: a bar rest of that many bars
  bool trailing = false;                 // leave 3 mm after it and report that position
  uint8_t noRoom = 0;
};

// Places a rest (or bar rest) of a voice at the staff's cursor; `*maximum` is raised to its right
// edge unless the part's placeholder flag is set. `*trailingOut` receives the cursor after the
// 3 mm gap with `trailing`, else 0.
bool PlaceRest(PlacedItemLists* lists, double* cursor, double* rightEdge, double* maximum,
               ScoreBuildState* state, int32_t track, int32_t staff, const RestPlacement& rest, bool emit,
               int32_t mode, double* trailingOut);
