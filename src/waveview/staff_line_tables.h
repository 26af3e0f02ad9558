// The staff lines of each staff type for the performance view's staff mode: which note numbers
// are lines, where the recorded lines fall, the pitch range of a staff and the notes that need
// ledger lines.
//
// Staff types are clef codes (the first byte of an `InstrumentClefInfo`): 1..12, 2 the treble
// clef, 8 the bass clef, 12 the grand staff; any other value acts as the treble clef. The
// transposition t (the track's display transposition) is added to the note tested: note n is
// looked up as n + t.
#pragma once

#include <cstdint>

#include "song/instrument_lookup.h"

// The y values `RecordStaffLineRows` fills; -1 where not found.
struct StaffLineRows {
  int32_t topLine = -1;
  int32_t secondLine = -1;
  int32_t bottomLineLess1 = -1;
  int32_t lowerTopLine = -1;      // grand staff: the lower staff's top line
  int32_t lowerFourthLine = -1;   // grand staff: note 53
  int32_t lowerBottomLess1 = -1;  // grand staff: the lower staff's bottom line, y - 1
};

// True when note + t is a line of the staff type.
bool IsStaffLinePitch(const InstrumentClefInfo* clefs, int32_t t, int32_t note);
// Stores y (y - 1 for a bottom line) when note + t is the type's top, second or bottom line (or,
// for the grand staff, one of the lower staff's three recorded lines).
void RecordStaffLineRows(const InstrumentClefInfo* clefs, int32_t t, int32_t note, int32_t y,
                         StaffLineRows* rows);
// The type's low..high range less t.
void GetStaffPitchRange(const InstrumentClefInfo* clefs, int32_t t, int32_t* low, int32_t* high);
// The notes from `first` to `last` that need ledger lines for note b, and the parity of the
// ledger lines' note numbers.
void GetLedgerPitchRange(const InstrumentClefInfo* clefs, int32_t t, int32_t b, int32_t* first, int32_t* last,
                         int32_t* parity);
