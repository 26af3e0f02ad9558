// What the export subsystem's General MIDI instrument list tells the rest of the engine about an
// instrument: its program number, how many notes it plays at once and whether it is written on a
// grand staff (treble and bass).
//
// Not built yet: src/export/export_stand_ins.cpp defines the lookup until the list lands.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

enum class InstrumentPolyphony : uint8_t { kNone = 0, kSome = 1, kMany = 2 };

struct InstrumentStaffing {
  int32_t program = 0;                                         // General MIDI program, 0..127
  InstrumentPolyphony polyphony = InstrumentPolyphony::kNone;  // "POLY_NONE", "POLY_SOME", "POLY_MANY"
  bool grandStaff = false;                                     // one of its clefs is "TREBLE&BASS"
};

// Looks an instrument name (terminated UTF-16) up in the General MIDI list. False, leaving `out`
// unchanged, when the name is not in the list.
bool LookupInstrumentStaffing(const TCHAR* instrumentName, InstrumentStaffing* out);
