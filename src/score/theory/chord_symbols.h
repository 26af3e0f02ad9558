// Chord-symbol text: the names of the 17 chord keys and the suffixes of the 50 chord types, the
// text of a chord symbol (root, type, bass; "F#m7b5/A"), the parsers that turn such text back into
// numbers, and three small 16-bit text utilities.
//
// All texts are UTF-16. `FormatChordSymbol` writes into one shared result buffer that each call
// overwrites. Main thread only.
#pragma once

#include "platform/text/tchar.h"

inline constexpr int kChordKeyCount = 17;   // C, C#, Db, D, D#, Eb, E, F, F#, Gb, G, G#, Ab, A, A#, Bb, B
inline constexpr int kChordTypeCount = 50;  // 0 the plain major chord

// The key name ("C" .. "B"); an empty text for a key outside 0..16.
const TCHAR* ChordKeyName(int key);
// The chord-type suffix ("" for 0, "m", "m(maj7)", ... "13b9"); an empty text outside 0..49.
const TCHAR* ChordTypeSuffix(int type);
// Root name + suffix, and "/" + bass name when the bass differs from the root. Invalid parts
// format as empty texts. The result lives in the shared buffer.
const TCHAR* FormatChordSymbol(int root, int type, int bass);

// The key at the start of `text`, its length (1 or 2 units) in `*length`; -1 and 0 when none.
// "C#", "F#", "C" and "F" are matched without regard to case and diacritics, the others exactly.
int ParseChordRoot(const TCHAR* text, int* length);
// A bass after a separator ("/", or one of "1", "I", "l", "|", "t" that recognised text gives
// for a slash) at `text`: the key, with the separator counted in `*length`; the separator is
// replaced by "/" in the text. -1 when there is no separator or no key after it.
int ParseChordBass(TCHAR* text, int* length);
// The chord type whose spelling starts `text`, longest spelling first; -1 (length 0) when none.
// The plain major chord has no spelling: a caller takes -1 after a root as major.
int ParseChordType(const TCHAR* text, int* length);

// Lowers every upper-case letter of the terminated text, one code unit at a time, in place.
void LowerCaseText(TCHAR* text);
// Code units below 32 and from 127 to 159.
bool IsControlChar(TCHAR unit);
// Copies the units of `source` that are not control characters into `destination` (room for
// all of source and the terminator), terminates it and returns the number copied.
int StripControlChars(const TCHAR* source, TCHAR* destination);
