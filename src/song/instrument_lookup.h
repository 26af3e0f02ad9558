// The instrument lookup: the General MIDI program, transposition, clefs, polyphony and
// percussion pitches of an instrument or staff name, read from the instrument list
// "GeneralMIDI.txt". Both programs hold it: the ripping worker's rhythm transcription asks for the
// polyphony and clefs of a track's instrument, the application's waveform view, score creation
// and score editing for a track's or staff's clefs and transposition. A score staff's own line
// count and TAB flag choose among the percussion entries; the score gives them
// (`LookupScoreStaffInstrument`, score/staff/staff_instrument.h).
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"

// Clefs of an instrument's staves: codes, octave codes and the staff count (0..4).
struct InstrumentClefInfo {
  uint8_t clefs[4];
  uint8_t octaves[4];
  uint8_t count;
};

// Clef codes of `InstrumentClefInfo` and the polyphony values.
inline constexpr uint8_t kClefTrebleAndBass = 12;
inline constexpr uint8_t kClefPercussion = 11;
inline constexpr uint8_t kPolyphonyNone = 0;
inline constexpr uint8_t kPolyphonySome = 1;
inline constexpr uint8_t kPolyphonyMany = 2;

// True when one of the instrument's staves is a grand staff (treble and bass braced).
inline bool WritesGrandStaff(const InstrumentClefInfo& clefs) {
  for (uint8_t i = 0; i < clefs.count && i < 4; ++i)
    if (clefs.clefs[i] == kClefTrebleAndBass) return true;
  return false;
}

// What the lookup needs of a score staff: its line count and whether it is a TAB staff.
struct InstrumentStaffKind {
  int32_t lineCount = 0;
  bool tab = false;
};

// The entry number of the instrument list that matches `name` (at most 255 units): a quoted name
// that equals the whole name (letters compared without case), or else the longest quoted name
// found at a word start of it; when nothing matches or the list cannot be read (it is read once,
// on the first call that can open it) 1, or for a TAB staff 26 (33 on four lines). A program entry
// is counted from 1; a percussion entry is 1000 + the line count of the staves it suits: with
// `staff` -1 (a track name) every entry applies, with a staff index and its `kind` only the
// percussion entries of its line count, with a staff index of no known kind (null: the worker has
// no score, or the index is out of the score's range) none. The outputs that are given are reset
// (transposition 0, no clefs, polyphony 0, the percussion map `pitchMap[1..31]` to the white keys
// of a treble clef) and then filled from the matching entry's options.
int32_t LookupInstrumentForStaff(const TCHAR* name, int8_t* transposition, int32_t staff,
                                 const InstrumentStaffKind* kind, uint8_t* pitchMap,
                                 InstrumentClefInfo* clefs, uint8_t* polyphony);
// `LookupInstrumentForStaff` without a staff's kind: for a track name (`staff` -1) every entry.
int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t staff,
                                    uint8_t* pitchMap, InstrumentClefInfo* clefs, uint8_t* polyphony);
