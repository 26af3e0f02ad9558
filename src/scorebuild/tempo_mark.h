// The tempo mark of a created score: a quarter-note sign followed by " = 120" (the current tempo),
// placed above the first staff on the score's first system and attached to the leftmost note or
// rest of that staff, so that the notation assembly writes it as a tempo text. Main thread.
#pragma once

#include <cstdint>

#include "scorebuild/placed_items.h"

// The text style (and kind byte) of the tempo mark, and the attachment kind that names it.
inline constexpr uint8_t kTempoMarkStyle = 8;
inline constexpr uint16_t kAttachTempoText = 22;

// Adds the tempo mark for `tempo` (beats per minute) to the items of the system in `lists`: a short
// text attached (kind 22) to the leftmost note or rest on the lowest-numbered staff, its box over
// that item and 10 mm to 8 mm above the topmost note or rest of that staff (`r` page pixels per
// inch). Nothing is added when the text list is full, when the system holds no note or rest, or
// when a note or rest before the system's first bar line already carries a tempo text. True when
// the mark was added.
bool AddTempoMark(PlacedItemLists* lists, int32_t tempo, int32_t r);
