// The key signature's accidental table: which head positions a key signature alters under a clef.
#pragma once

#include <cstdint>

// Fills entries 1..31 of `table` with the alteration (+1, -1 or 0) that a key signature of `count`
// (0..7) sharps (`sharps` set) or flats gives each head position under clef `clefCode` (the clef
// type as a clef object stores it, 0..7; other codes place notes as the treble clef). Entry 0 is
// not touched.
void BuildKeyAccidentalTable(int16_t table[32], bool sharps, int count, int clefCode);
