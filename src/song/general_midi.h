// The instrument list "GeneralMIDI.txt" (in the Resources folder): its line reader and the
// display names of the General MIDI programs.
//
// The file is 8-bit text, one entry per line (LF or CR LF). "//" starts a comment line. An entry
// begins with its number (1..128: a General MIDI program counted from 1; 1000 + n: a percussion
// staff of n lines) and holds one or more instrument names in double quotes, the first of a
// program being its display name. The fields behind each name are read by the instrument lookup
// (song/instrument_lookup.h).
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/text/tchar.h"

// The line buffer `getLine` fills: 1023 characters and the terminator.
inline constexpr int kGeneralMidiLineBytes = 1024;
// The result buffer of `GetGeneralMidiProgramName`: 127 units and the terminator; longer names
// are cut.
inline constexpr int kGeneralMidiNameUnits = 128;

// Reads one line into `buffer` (kGeneralMidiLineBytes bytes) and terminates it. LF ends the line
// and is dropped; CR ends it and the character after it is read and dropped; the end of the file
// ends it. A line of 1024 characters or more: the first 1023 are kept, the error box
// "getLine() - Could not fit whole line into buffer." is shown and the rest is read as the next
// line. Returns whether the file is at its end after the line.
bool getLine(FILE* file, char* buffer);

// The number an entry line begins with: the leading decimal digits of the characters up to the
// first character below '!' (0 when they do not start with a digit, as for a comment).
int32_t GeneralMidiLineNumber(const char* line);

// Looks through the list in `file` for the first line numbered `program` and copies the text
// after its first double quote, up to the next double quote or the line's end, into `out`
// (kGeneralMidiNameUnits units). Returns false, leaving `out` alone, when no line has the number
// or the first such line holds no double quote.
bool GeneralMidiNameFromList(FILE* file, int32_t program, TCHAR* out);

// The display name of General MIDI program `program` (1..128; only the low 8 bits count), read
// afresh from "GeneralMIDI.txt" on every call. "Unknown" for 0 and 129..255, when the file does
// not open (the file library reports "ER_noopen_"), or when the program has no named line. The
// buffer is shared by all calls; main thread.
const TCHAR* GetGeneralMidiProgramName(int32_t program);
