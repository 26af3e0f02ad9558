// Staff-name abbreviation: the short name shown on systems after a staff's first, and stored
// beside the full name in the score file and the exports. It is derived from the full name each
// time: first from the instrument-name lists of the message texts "instrtext", "instrtextD" and
// "instrtextI", failing that by cutting every word to three characters.
//
// A list is a sequence of records: the instrument name, a 0, its abbreviation, a 0, further units
// up to and including the record end 1, and two more units when the unit after that is 2 or 3; a
// record whose abbreviation begins with 1 has none (that 1 ends the record). A 0 in place of a
// name ends the list. The lists are our own message texts, read as UTF-16 (so they may hold any
// script), and loaded once, before the first abbreviation; a list the tables do not hold is
// skipped. Main thread only.
#pragma once

#include "platform/text/tchar.h"

// Letters and digits, and ideographic characters (CJK ideographs, Hangul, kana, CJK radicals,
// the Hangzhou numerals); everything else separates words.
bool IsWordChar(TCHAR unit);

// The abbreviation of a staff name, in a shared buffer that each call overwrites. The longest
// listed instrument name that the staff name holds at the start of one of its words is replaced
// by its abbreviation, keeping what stands before and after it; without one, white space and "-"
// are kept, every other word keeps its first three characters, with "." when it went on.
const TCHAR* AbbreviateStaffName(const TCHAR* fullName);

// Reads the three lists from the message tables (start-up; done by the first abbreviation too).
void LoadInstrumentNameLists();
// Forgets the lists, so the next abbreviation reads them again (tests).
void ResetInstrumentNameListsForTests();
