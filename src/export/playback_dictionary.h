// The playback dictionary's instrument lookup (instrument_lookup.cpp): the General MIDI program,
// transposition, clefs, polyphony and percussion pitches of an instrument or staff name, read
// from the instrument list "GeneralMIDI.txt". The ripping worker's build holds it too: its rhythm
// transcription asks for the polyphony and clefs of a track's instrument.
#pragma once

#include <cstdint>

#include "platform/tchar.h"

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

// The entry number of the instrument list that matches `name` (at most 255 units): a quoted name
// that equals the whole name (letters compared without case), or else the longest quoted name
// found at a word start of it; 1 when nothing matches or the list cannot be read (it is read once,
// on the first call that can open it). A program entry is counted from 1; percussion entries are
// 1000 + a line count, and only apply with `staff` -1 (a track name). The outputs that are given
// are reset (transposition 0, no clefs, polyphony 0, the percussion map `pitchMap[1..31]` to the
// white keys of a treble clef) and then filled from the matching entry's options.
int32_t LookupGeneralMidiInstrument(const TCHAR* name, int8_t* transposition, int32_t staff,
                                    uint8_t* pitchMap, InstrumentClefInfo* clefs, uint8_t* polyphony);

// Fills entries 1..31 of `table` with the alteration (+1, -1 or 0) that a key signature of `count`
// (0..7) sharps (`sharps` set) or flats gives each head position under clef `clefCode` (the clef
// type as a clef object stores it, 0..7; other codes place notes as the treble clef). Entry 0 is
// not touched.
void BuildKeyAccidentalTable(int16_t table[32], bool sharps, int count, int clefCode);
