// The instrument of a score staff: the instrument lookup (song/instrument_lookup.h) with the
// staff's line count and TAB flag read from the score document's staff descriptors.
#pragma once

#include <cstdint>

#include "platform/text/tchar.h"
#include "song/instrument_lookup.h"

// `LookupInstrumentForStaff` for score staff `staff` (its descriptor in `g_ScoreDocument` gives
// its kind; -1: a track name, every entry applies; an index out of range: no percussion entry).
int32_t LookupScoreStaffInstrument(const TCHAR* name, int8_t* transposition, int32_t staff, uint8_t* pitchMap,
                                   InstrumentClefInfo* clefs, uint8_t* polyphony);
