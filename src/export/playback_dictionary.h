// The playback dictionary's instrument lookups: the General MIDI program, transposition, clefs
// and polyphony of an instrument name, the staffing (program, polyphony, grand staff) that
// rhythm transcription asks for, and the alterations a key signature gives each staff position.
//
// The playback dictionary is not built yet: src/export/export_stand_ins.cpp defines the lookups
// until it is.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

// Clefs of an instrument's staves: codes, octave codes and the staff count (0..4).
struct InstrumentClefInfo {
  uint8_t clefs[4];
  uint8_t octaves[4];
  uint8_t count;
};

// The General MIDI program (from 1) of the first entry of "GeneralMIDI.txt" with a quoted name
// equal to `name` (ASCII letters compared without case); 1 when none matches or the list does not
// open. The outputs that are given are reset (transposition 0, no clefs, polyphony 0, the
// percussion map to its default white keys), then filled from the fields behind the matched
// name: its clefs (codes 1 French treble .. 8 bass, 12 treble and bass) with their octave codes,
// its transposition in semitones and its polyphony.
int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t staff,
                                    uint8_t* pitchMap, InstrumentClefInfo* clefs, uint8_t* polyphony);

// Fills entries 1..31 of `table` (32 entries) with the alteration (+1, -1 or 0) that a key
// signature of `count` sharps (or flats) gives each head position under the clef type (the
// clef number - 1; types 8 and above act as the treble clef); entry 0 is 0.
void BuildKeyAccidentalTable(int16_t* table, bool sharps, int32_t count, int32_t clefType);

enum class InstrumentPolyphony : uint8_t { kNone = 0, kSome = 1, kMany = 2 };

struct InstrumentStaffing {
  int32_t program = 0;                                         // General MIDI program, 0..127
  InstrumentPolyphony polyphony = InstrumentPolyphony::kNone;  // "POLY_NONE", "POLY_SOME", "POLY_MANY"
  bool grandStaff = false;                                     // one of its clefs is "TREBLE&BASS"
};

// Looks an instrument name (terminated UTF-16) up in the General MIDI list. False, leaving `out`
// unchanged, when the name is not in the list.
bool LookupInstrumentStaffing(const TCHAR* instrumentName, InstrumentStaffing* out);
