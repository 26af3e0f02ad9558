// Abbreviated staff names for the exports, cached per staff slot: the abbreviation is made again
// only when the staff's name has changed since the last call.
#pragma once

#include "platform/text/tchar.h"

inline constexpr int kStaffAbbreviationSlots = 67;

// The abbreviation (`AbbreviateStaffName`) of staff slot `staff`'s current name in the score
// document. The text belongs to the cache and stays valid until the next call for the same
// staff. Throws std::out_of_range for a slot at or beyond `kStaffAbbreviationSlots`; slots beyond
// the document's streams have an empty name.
const TCHAR* GetStaffAbbreviation(int staff);

// Empties the cache (tests).
void ResetStaffAbbreviationCache();
