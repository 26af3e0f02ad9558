// Chord head order and value units, shared by the notation assembly and score editing: sorting
// the head bytes of a chord object with the score window's per-head selection flags
// (`g_HeadFlags`), the written length of a dotted value in 128th-note units, and the accidental
// code of a placed note.
#pragma once

#include <cstdint>

#include "scorebuild/placed_items.h"

// The value shift that marks a value without length.
inline constexpr int32_t kValueWithoutLength = 15;

// Orders the head bytes at [first, last] of a chord object: modes 0 and 2 by staff position (bits
// 0-4), mode 1 (tablature) by string (bits 5-7); equal keys keep their order. The selection flag
// of the head at offset o (`g_HeadFlags[o - 5]`) moves with its byte. Other modes do nothing.
void SortChordNoteBytes(uint8_t* object, int32_t first, int32_t last, int32_t mode);

// 1 << shift plus its halves for each dot (1 for the value without length, 0 for negative dots).
int32_t DottedValueUnits(int32_t shift, int32_t dots);

// The accidental code (1-7) of the first accidental attachment (kinds 0x80-0x86) of placed note
// `note`, else 0.
int32_t NoteAccidentalCode(const PlacedNote* notes, int32_t note);
