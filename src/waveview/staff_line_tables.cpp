// Staff-line tables of the performance view's staff mode.
#include "waveview/staff_line_tables.h"

#include <initializer_list>

#include "waveview/frequency_axis.h"

namespace {

// Each query picks one of thirteen rows by clef code and works in that row's own note numbers. A
// caller's note is raised by t before it is compared, and the staff and ledger ranges are lowered
// by t on the way out, so callers stay in the track's numbering. The line mask answers membership,
// the three line notes decide which y values are recorded, and the low..high range bounds the
// ledger notes. No state is kept between calls.
struct StaffType {
  int32_t low, high;  // pitch range
  int32_t maskBase;   // note of bit 0 of the line mask
  int32_t tested;     // notes from the mask base that the line test covers
  uint64_t lines;     // bit k: note maskBase + k is a line
  int32_t top, second, bottom;
};

// Each note must lie 0 to 63 above the base, or the shift is undefined. The widest row spans 43 to
// 77, so its highest bit is 34.
constexpr uint64_t Bits(std::initializer_list<int> notes, int base) {
  uint64_t mask = 0;
  for (int n : notes) mask |= uint64_t{1} << (n - base);
  return mask;
}

constexpr StaffType kTypes[13] = {
    /* 0 (treble) */ {64, 77, 64, 14, Bits({64, 67, 71, 74, 77}, 64), 77, 67, 64},
    /* 1 */ {67, 81, 67, 15, Bits({67, 70, 74, 77, 81}, 67), 81, 70, 67},
    /* 2 */ {64, 77, 64, 14, Bits({64, 67, 71, 74, 77}, 64), 77, 67, 64},
    /* 3 */ {61, 74, 61, 14, Bits({61, 64, 68, 71, 74}, 61), 74, 64, 61},
    /* 4 */ {57, 71, 57, 15, Bits({57, 61, 64, 68, 71}, 57), 71, 61, 57},
    /* 5 */ {53, 67, 54, 15, Bits({54, 57, 61, 64, 68}, 54), 68, 57, 54},
    /* 6 */ {50, 64, 50, 15, Bits({50, 54, 57, 61, 64}, 50), 64, 54, 50},
    /* 7 */ {47, 61, 47, 15, Bits({47, 50, 54, 57, 61}, 47), 61, 50, 47},
    /* 8 */ {43, 57, 43, 15, Bits({43, 47, 50, 53, 57}, 43), 57, 47, 43},
    /* 9 */ {64, 77, 64, 14, Bits({64, 67, 71, 74, 77}, 64), 77, 67, 64},
    /* 10 */ {64, 77, 64, 14, Bits({64, 67, 71, 74, 77}, 64), 77, 67, 64},
    /* 11 */ {64, 77, 64, 14, Bits({64, 67, 71, 74, 77}, 64), 77, 67, 64},
    /* 12 */ {43, 77, 43, 35, Bits({43, 47, 50, 53, 57, 64, 67, 71, 74, 77}, 43), 77, 67, 64},
};

const StaffType& TypeOf(const InstrumentClefInfo* clefs) {
  const int32_t code = clefs != nullptr ? clefs->clefs[0] : 2;
  return code >= 1 && code <= 12 ? kTypes[code] : kTypes[0];
}

bool IsGrandStaff(const InstrumentClefInfo* clefs) { return clefs != nullptr && clefs->clefs[0] == 12; }

}  // namespace

bool IsStaffLinePitch(const InstrumentClefInfo* clefs, int32_t t, int32_t note) {
  const StaffType& type = TypeOf(clefs);
  // With t = 2 on the treble row, note 62 gives k = 62 + 2 - 64 = 0, the bottom line. The range
  // test comes before the shift because a negative k cannot be shifted by.
  const int32_t k = note + t - type.maskBase;
  return k >= 0 && k < type.tested && ((type.lines >> k) & 1) != 0;
}

void RecordStaffLineRows(const InstrumentClefInfo* clefs, int32_t t, int32_t note, int32_t y,
                         StaffLineRows* rows) {
  const StaffType& type = TypeOf(clefs);
  const int32_t n = note + t;
  // A note that matches nothing leaves the record as it was, so one record can be filled over a
  // run of calls, one per row.
  if (n == type.top) rows->topLine = y;
  if (n == type.second) rows->secondLine = y;
  if (n == type.bottom) rows->bottomLineLess1 = y - 1;
  if (IsGrandStaff(clefs)) {
    if (n == 57) rows->lowerTopLine = y;
    if (n == 53) rows->lowerFourthLine = y;
    if (n == 43) rows->lowerBottomLess1 = y - 1;
  }
}

void GetStaffPitchRange(const InstrumentClefInfo* clefs, int32_t t, int32_t* low, int32_t* high) {
  const StaffType& type = TypeOf(clefs);
  *low = type.low - t;
  *high = type.high - t;
}

void GetLedgerPitchRange(const InstrumentClefInfo* clefs, int32_t t, int32_t b, int32_t* first, int32_t* last,
                         int32_t* parity) {
  int32_t low, high;
  GetStaffPitchRange(clefs, t, &low, &high);
  // The second modulo keeps the index in 0..11 when b + t is negative.
  const int32_t pitchClass = (((b + t) % 12) + 12) % 12;
  *first = 0;
  *last = -1;
  if (b < low) {
    *first = SpellingTable[pitchClass].accidental == 1 ? b - 1 : b;
    *last = low - 1;
  } else if (b > high) {
    *first = high + 1;
    *last = SpellingTable[pitchClass].accidental == -1 ? b + 1 : b;
  }
  // Between the two staves neither branch above applies, as b lies inside 43..77. With t = 0, note
  // 60 gives 58..60, reached from the lower staff, and note 62 gives 61..63, reached from the
  // upper.
  if (IsGrandStaff(clefs)) {
    if (57 - t < b && b < 61 - t) {
      *first = 58 - t;
      *last = b;
    } else if (60 - t < b && b < 64 - t) {
      *first = b - 1;
      *last = 63 - t;
    }
  }
  int32_t steps = 0;
  const int32_t rotation = (((t + 24) % 12) + 12) % 12;
  for (int32_t j = 0; j < rotation; ++j) steps += SpellingTable[j].step;
  *parity = 1 - ((((t + 24) / 12) + steps) % 2);
}
