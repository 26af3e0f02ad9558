// Chord key names and type suffixes, formatting a chord symbol as text and parsing it back,
// and small UTF-16 text helpers.
#include "score/theory/chord_symbols.h"

#include <unicode/uchar.h>

#include "platform/text/wide_format.h"

namespace {

// Indexed by key number. Enharmonic pairs such as C# (1) and Db (2) are separate entries, so the
// spelling survives formatting. The order must agree with the key numbers in `kKeySpellings`.
constexpr const TCHAR* kKeyNames[kChordKeyCount] = {u"C",  u"C#", u"Db", u"D",  u"D#", u"Eb",
                                                    u"E",  u"F",  u"F#", u"Gb", u"G",  u"G#",
                                                    u"Ab", u"A",  u"A#", u"Bb", u"B"};

// Indexed by type number. `aug` and `+` families are distinct types (37 and 42, for instance), so
// each keeps the spelling it was entered with. A new suffix also needs an entry in
// `kTypeSpellings`, and one longer than 8 units needs a larger `g_ChordSymbolText`.
constexpr const TCHAR* kSuffixes[kChordTypeCount] = {
    u"",       u"m",        u"m(maj7)", u"m(add9)", u"5",      u"sus2", u"sus4", u"6",     u"6/9",
    u"mb6",    u"m6",       u"m6/9",    u"7",       u"7b5",    u"7b9",  u"7#9",  u"7b5#9", u"7#11",
    u"m7",     u"m7b5",     u"maj7",    u"maj7#11", u"7sus4",  u"9",    u"9b5",  u"maj9",  u"m9",
    u"m9b5",   u"m9(maj7)", u"9sus4",   u"add9",    u"11",     u"m11",  u"13",   u"m13",   u"maj13",
    u"13sus4", u"aug",      u"aug7",    u"aug7b9",  u"aug7#9", u"aug9", u"+",    u"+7",    u"+7b9",
    u"+7#9",   u"+9",       u"dim",     u"dim7",    u"13b9"};

// Every spelling the type parser knows, longest first; the first match wins.
struct TypeSpelling {
  const TCHAR* text;
  int type;
};
// Several spellings may share a type: "5", "5(no3rd)" and "5(omit3)" all give 4, and "sus" gives 6
// like "sus4". An entry placed before a longer one that it begins would hide it: with "m" ahead of
// "maj7", the text "maj7" would parse as minor with length 1.
constexpr TypeSpelling kTypeSpellings[] = {
    {u"5(no3rd)", 4}, {u"5(omit3)", 4}, {u"m9(maj7)", 28},                                                // 8
    {u"m(maj7)", 2},  {u"m(add9)", 3},  {u"maj7#11", 21},                                                 // 7
    {u"13sus4", 36},  {u"aug7b9", 39},  {u"aug7#9", 40},                                                  // 6
    {u"7b5#9", 16},   {u"7sus4", 22},   {u"9sus4", 29},    {u"maj13", 35},                                // 5
    {u"sus2", 5},     {u"sus4", 6},     {u"m6/9", 11},     {u"7#11", 17},  {u"m7b5", 19}, {u"maj7", 20},  // 4
    {u"maj9", 25},    {u"m9b5", 27},    {u"add9", 30},     {u"aug7", 38},  {u"aug9", 41}, {u"+7b9", 44},
    {u"+7#9", 45},    {u"dim7", 48},    {u"13b9", 49},     {u"sus", 6},    {u"6/9", 8},   {u"mb6", 9},
    {u"7b5", 13},     {u"7b9", 14},     {u"7#9", 15},  // 3
    {u"9b5", 24},     {u"m11", 32},     {u"m13", 34},      {u"aug", 37},   {u"dim", 47},  {u"m6", 10},
    {u"m7", 18},      {u"m9", 26},      {u"11", 31},       {u"13", 33},    {u"+7", 43},  // 2
    {u"+9", 46},      {u"5", 4},        {u"m", 1},         {u"6", 7},      {u"7", 12},    {u"9", 23},
    {u"+", 42},  // 1
};

// The two-letter keys first, then the single letters; `folded` marks the ones compared without
// regard to case and diacritics.
struct KeySpelling {
  const TCHAR* text;
  int key;
  bool folded;
};
// "C" ahead of "C#" would read "C#" as key 0 and leave the sharp behind as part of the type.
constexpr KeySpelling kKeySpellings[] = {
    {u"C#", 1, true},  {u"Db", 2, false},  {u"D#", 4, false},  {u"Eb", 5, false},  {u"F#", 8, true},
    {u"Gb", 9, false}, {u"G#", 11, false}, {u"Ab", 12, false}, {u"A#", 14, false}, {u"Bb", 15, false},
    {u"C", 0, true},   {u"D", 3, false},   {u"E", 6, false},   {u"F", 7, true},    {u"G", 10, false},
    {u"A", 13, false}, {u"B", 16, false},
};

int UnitsOf(const TCHAR* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Whether `text` begins with `spelling` exactly.
bool StartsWith(const TCHAR* text, const TCHAR* spelling) {
  // A text shorter than the spelling fails at its own terminator, so nothing after it is read.
  for (; *spelling != 0; ++text, ++spelling) {
    if (*text != *spelling) return false;
  }
  return true;
}

// The longest result is 2 + 8 + 1 + 2 = 13 units, plus the terminator.
TCHAR g_ChordSymbolText[2 * 2 + 8 + 1 + 1];  // two key names, the longest suffix, "/", terminator

}  // namespace

const TCHAR* ChordKeyName(int key) { return key >= 0 && key < kChordKeyCount ? kKeyNames[key] : u""; }

const TCHAR* ChordTypeSuffix(int type) { return type >= 0 && type < kChordTypeCount ? kSuffixes[type] : u""; }

// Appends the parts in order through one running index. Root 8, type 19 and bass 13 give
// "F#m7b5/A". A caller that needs the text beyond the next call must copy it.
const TCHAR* FormatChordSymbol(int root, int type, int bass) {
  int n = 0;
  const auto append = [&](const TCHAR* part) {
    for (; *part != 0; ++part) g_ChordSymbolText[n++] = *part;
  };
  append(ChordKeyName(root));
  append(ChordTypeSuffix(type));
  // The numbers are compared, not the pitches: root 1 with bass 2 gives "C#/Db". An invalid bass
  // that differs from the root still leaves the "/" at the end.
  if (bass != root) {
    append(u"/");
    append(ChordKeyName(bass));
  }
  g_ChordSymbolText[n] = 0;
  return g_ChordSymbolText;
}

int ParseChordRoot(const TCHAR* text, int* length) {
  *length = 0;
  if (text == nullptr) return -1;
  for (const KeySpelling& k : kKeySpellings) {
    const int units = UnitsOf(k.text);
    // The exact comparison keeps lower-case text such as "db" from being taken for a key.
    const bool match =
        k.folded ? Str_ICompareN(text, k.text, static_cast<unsigned>(units)) == 0 : StartsWith(text, k.text);
    if (match) {
      *length = units;
      return k.key;
    }
  }
  return -1;
}

int ParseChordBass(TCHAR* text, int* length) {
  *length = 0;
  if (text == nullptr) return -1;
  // An empty text has its terminator here, which is no separator, so `text + 1` is never read past
  // the end.
  const TCHAR separator = text[0];
  if (separator != u'/' && separator != u'1' && separator != u'I' && separator != u'l' && separator != u'|' &&
      separator != u't') {
    return -1;
  }
  int keyLength = 0;
  const int key = ParseChordRoot(text + 1, &keyLength);
  if (key < 0) return -1;
  // Written only once a key has been found, so a "1" that belongs to something else, as in "13",
  // stays as it was. "lA" becomes "/A" and yields key 13 with length 2.
  text[0] = u'/';
  *length = keyLength + 1;
  return key;
}

int ParseChordType(const TCHAR* text, int* length) {
  *length = 0;
  if (text == nullptr) return -1;
  // Only the start has to match; the caller goes on at `*length`. "m7b5/A" gives type 19 and
  // length 4, leaving "/A" for `ParseChordBass`.
  for (const TypeSpelling& t : kTypeSpellings) {
    if (StartsWith(text, t.text)) {
      *length = UnitsOf(t.text);
      return t.type;
    }
  }
  return -1;
}

void LowerCaseText(TCHAR* text) {
  for (; text != nullptr && *text != 0; ++text) {
    // Working by single units leaves surrogate pairs untouched, and the text keeps its length.
    if (u_isupper(*text)) *text = static_cast<TCHAR>(u_tolower(*text));
  }
}

bool IsControlChar(TCHAR unit) { return unit < 32 || (unit >= 127 && unit <= 159); }

// Tabs and line breaks count as control characters and go too. The write index never passes the
// read position, and a null source gives an empty text and 0.
int StripControlChars(const TCHAR* source, TCHAR* destination) {
  int n = 0;
  for (; source != nullptr && *source != 0; ++source) {
    if (!IsControlChar(*source)) destination[n++] = *source;
  }
  destination[n] = 0;
  return n;
}
