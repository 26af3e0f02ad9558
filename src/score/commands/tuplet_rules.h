// The note values and tuplet rules of the creation commands: the duration and voice of a chord
// or rest as the editor counts them (units: a quarter is 32; dots add a half, a quarter and an
// eighth), and whether a position lies inside a tuplet of a voice or a tuplet of the voice starts
// within a length from it, read from the item table of the current page.
//
// Reads `g_ScorePageBoxes` and the staff streams. Main thread only.
#pragma once

#include <cstdint>

#include "score/pages/page_item_object.h"

// The duration in units of a chord or plain rest (dots included); 0 for other objects.
int32_t NoteDuration(const uint8_t* object);
// The voice of a chord or rest (a rest's of a bar rest too); -1 for other objects.
int NoteVoice(const uint8_t* object);

// True when the item at `index` lies inside a tuplet of `voice` that starts earlier in its bar.
bool IsInsideTuplet(int index, int voice);
// True when a tuplet of `voice` starts within `span` units from the item at `index` on.
bool TupletStartsWithin(int index, int voice, int32_t span);
