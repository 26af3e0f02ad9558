// The playback dictionary's word and metronome lookups.
#include "score/playback/playback_dictionary.h"

#include <cstddef>
#include <cstdint>

#include "platform/text/text.h"
#include "platform/text/wide_format.h"
#include "score/objects/score_strings.h"

namespace {

// Turns score text into playback numbers through two separate lookups that keep no state between
// calls. For words, each word start of the text is tried against a constant table: a phrase
// without punctuation is built there and compared with the whole-word entries, while prefix
// entries are compared with the text itself, and the first hit ends the search. For metronome
// marks, tokens and glyph codes are gathered as flags, the flags select one beat unit, and the
// last number in the text becomes the rate, converted to quarter notes when the caller asks for no
// unit.
struct PlaybackWord {
  const TCHAR* word;
  bool prefix;  // the text at a word start begins with it; otherwise the phrase equals it
  uint8_t kind;
  int32_t value;
};

// Order matters: the first entry that matches at a word start wins.
constexpr PlaybackWord kPlaybackWords[kPlaybackWordCount] = {
    {u"Adagio", false, 6, 60},
    {u"Allarg", true, 7, 80},
    {u"Allegretto", false, 6, 100},
    {u"Allegro", false, 6, 120},
    {u"Andante", false, 6, 80},
    {u"Con brio", false, 6, 120},
    {u"Con moto", false, 6, 120},
    {u"Grave", false, 6, 50},
    {u"Largo", false, 6, 50},
    {u"Lento", false, 6, 60},
    {u"Maestoso", false, 6, 70},
    {u"Meno mosso", false, 7, 90},
    {u"Moderato", false, 6, 100},
    {u"Molto allarg", true, 7, 70},
    {u"Più allegro", false, 7, 110},
    {u"Piu allegro", false, 7, 110},
    {u"Più lento", false, 7, 90},
    {u"Piu lento", false, 7, 90},
    {u"Più mosso", false, 7, 110},
    {u"Piu mosso", false, 7, 110},
    {u"Poco allarg", true, 7, 110},
    {u"Prestissimo", false, 6, 180},
    {u"Presto", false, 6, 160},
    {u"Stringendo", false, 7, 110},
    {u"Stretto", false, 7, 120},
    {u"Vivace", false, 6, 120},
    {u"Vivo", false, 6, 120},
    {u"Dotted eighths", false, 9, 5},
    {u"Fast", false, 6, 120},
    {u"Faster", false, 7, 110},
    {u"Quickly", false, 6, 120},
    {u"Heavy swing", false, 9, 3},
    {u"Light swing", false, 9, 1},
    {u"Lively", false, 6, 120},
    {u"Moderate", true, 6, 100},
    {u"Notes inégales", false, 9, 4},
    {u"Notes inegales", false, 9, 4},
    {u"Slow", false, 6, 60},
    {u"Slowly", false, 6, 60},
    {u"Slower", false, 7, 90},
    {u"Straight", false, 9, 0},
    {u"Swing", false, 9, 2},
    {u"Swung", false, 9, 2},
    {u"Very fast", false, 6, 160},
    {u"Very slow", false, 6, 40},
    {u"With movement", false, 6, 120},
    {u"En pressant", false, 7, 110},
    {u"En retenant", false, 7, 90},
    {u"Lent", true, 6, 60},
    {u"Vif", false, 6, 120},
    {u"Vite", false, 6, 120},
    {u"Vivement", false, 6, 160},
    {u"Bewegt", false, 6, 100},
    {u"Langsam", false, 6, 60},
    {u"Lebhaft", false, 6, 120},
    {u"Mässig", false, 6, 100},
    {u"Schnell", false, 6, 160},
    {u"Schneller", false, 6, 180},
    {u"ppp", true, 1, 34},
    {u"pp", false, 1, 40},
    {u"p", false, 1, 48},
    {u"mp", false, 1, 56},
    {u"mf", false, 1, 66},
    {u"f", false, 1, 77},
    {u"ff", false, 1, 89},
    {u"fff", true, 1, 100},
    {u"loud", true, 1, 77},
    {u"fort", true, 1, 77},
    {u"dehors", false, 1, 77},
    {u"soft", true, 1, 38},
    {u"quiet", true, 1, 48},
    {u"stacc", true, 5, 50},
    {u"legato", false, 5, 100},
    {u"non legato", true, 5, 90},
    {u"decres", true, 3, -10},
    {u"cres", true, 3, 10},
    {u"augment", true, 2, 10},
    {u"dim", true, 3, -10},
    {u"marcato", true, 4, 30},
    {u"senza sord", true, 8, -1},
    {u"sans sourd", true, 8, -1},
    {u"sord", true, 2, -15},
    {u"sourd", true, 2, -15},
    {u"una corda", false, 2, -15},
    {u"tre cord", true, 2, -15},
    {u"solo", true, 2, 15},
    {u"sf", true, 4, 30},
    {u"fz", false, 4, 30},
    {u"rf", true, 4, 30},
    {u"pizz", true, 8, 45},
    {u"arco", true, 8, -1},
    {u"Alto Sax", true, 8, 65},
    {u"Baritone Sax", true, 8, 67},
    {u"Cel", false, 8, 8},
    {u"Celest", true, 8, 8},
    {u"Cl", false, 8, 71},
    {u"Clar", true, 8, 71},
    {u"Cor A", true, 8, 69},
    {u"Eng H", true, 8, 69},
    {u"English H", true, 8, 69},
    {u"fp", true, 1, 48},
    {u"Fl", false, 8, 73},
    {u"Flute", true, 8, 73},
    {u"Glock", true, 8, 9},
    {u"Mar", false, 8, 12},
    {u"Marim", true, 8, 12},
    {u"meno f", true, 1, 71},
    {u"meno p", true, 1, 52},
    {u"nat", false, 8, -1},
    {u"naturale", false, 8, -1},
    {u"non leg", true, 5, 90},
    {u"Ob", false, 8, 68},
    {u"Oboe", true, 8, 68},
    {u"ord", false, 8, -1},
    {u"Picc", true, 8, 72},
    {u"più f", true, 1, 83},
    {u"piu f", true, 1, 83},
    {u"più p", true, 1, 44},
    {u"piu p", true, 1, 44},
    {u"Sax", true, 8, 66},
    {u"silent", true, 1, 0},
    {u"snap pizz", true, 8, 45},
    {u"Soprano Sax", true, 8, 64},
    {u"tacet", false, 1, 0},
    {u"Tenor Sax", true, 8, 66},
    {u"tenuto", false, 5, 100},
    {u"tre corde", false, 2, 15},
    {u"tutti", false, 8, -1},
    {u"Xyl", true, 8, 13},
};

// Longer phrases are cut here. That cannot create a false match, since a cut phrase of 255 units
// is longer than every entry of the table.
constexpr size_t kPhraseUnits = 255;

bool IsLetter(TCHAR unit) { return Char_IsAlpha(unit); }

// A white-space character that is not a control character.
bool IsSeparator(TCHAR unit) {
  return unit >= 0x20 && unit != 0x7F && Chr_IsType(unit, kCharClassSpace) != 0;
}

bool IsPunctuation(TCHAR unit) {
  if (unit < 0x80) return unit > 0x20 && unit < 0x7F && !Char_IsAlnum(unit);
  // The gaps are deliberate limits of the ranges: 0xAA, 0xB5 and 0xBA are letters in Unicode, and
  // 0x2028 to 0x202F are separators and formatting characters.
  return (unit >= 0xA1 && unit <= 0xBF && unit != 0xAA && unit != 0xB5 && unit != 0xBA) ||
         (unit >= 0x2010 && unit <= 0x2027) || (unit >= 0x2030 && unit <= 0x205E) ||
         (unit >= 0x3001 && unit <= 0x3003) || (unit >= 0x3008 && unit <= 0x3011);
}

size_t TextUnits(const TCHAR* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// The phrase from `start`: units copied without punctuation up to the `words`-th separator, the
// text's end or the phrase's capacity. Returns how many separators it holds.
int BuildPhrase(const TCHAR* start, int words, TCHAR (&phrase)[kPhraseUnits + 1]) {
  size_t n = 0;
  int separators = 0;
  for (const TCHAR* at = start; *at != 0 && n < kPhraseUnits; ++at) {
    if (IsSeparator(*at)) {
      // Stops before copying the last separator, so the phrase gets no blank from it. With words =
      // 2, "Allegro, ma non" becomes "Allegro ma" and 2 is returned.
      if (++separators == words) break;
    } else if (IsPunctuation(*at)) {
      continue;
    }
    phrase[n++] = *at;
  }
  phrase[n] = 0;
  return separators;
}

// Prefix entries read the raw text, so "pizz" also takes "pizzicato". Whole entries need the
// cleaned phrase to be equal: "Cl." matches "Cl" once the full stop is gone. The phrase must
// therefore be built from the same start.
const PlaybackWord* MatchAt(const TCHAR* start, const TCHAR* phrase) {
  for (const PlaybackWord& entry : kPlaybackWords) {
    if (entry.prefix) {
      const size_t length = TextUnits(entry.word);
      if (TextUnits(start) >= length && Str_ICompareN(start, entry.word, static_cast<unsigned>(length)) == 0)
        return &entry;
    } else if (Str_ICompare(phrase, entry.word) == 0) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

// Both outputs are written only on success, and then without a null test, so the caller must pass
// valid pointers and check the result before using them.
bool LookupPlaybackWord(const TCHAR* text, PlaybackWordKind* kind, int32_t* value) {
  if (text == nullptr) return false;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (!IsLetter(text[i]) || (i > 0 && IsLetter(text[i - 1]))) continue;
    TCHAR phrase[kPhraseUnits + 1];
    // The pair goes first: "Very slow" gives 40, whereas single words alone would pass over "Very"
    // and give 60 for "slow".
    const bool twoWords = BuildPhrase(text + i, 2, phrase) > 0;
    const PlaybackWord* found = MatchAt(text + i, phrase);
    // Without a separator the one-word phrase would be the same, so a second try is pointless.
    // With one it matters: "Allegro " keeps its trailing blank as a pair and matches only here.
    if (found == nullptr && twoWords) {
      BuildPhrase(text + i, 1, phrase);
      found = MatchAt(text + i, phrase);
    }
    if (found != nullptr) {
      *kind = static_cast<PlaybackWordKind>(found->kind);
      *value = found->value;
      return true;
    }
  }
  return false;
}

double MetronomeUnitQuarters(int32_t unit) {
  // Indexed by unit code. Entries 7 to 12 are 1.5 times entries 0 to 5, so the dotted whole is 4 *
  // 1.5 = 6.
  static constexpr double kQuarters[13] = {4, 2, 1, 0.5, 0.25, 0.125, 0.0625, 6, 3, 1.5, 0.75, 0.375, 0.1875};
  return unit >= 0 && unit < 13 ? kQuarters[unit] : 1.0;
}

bool ParseMetronomeMark(const TCHAR* text, int32_t* rate, int32_t* unit) {
  if (text == nullptr) return false;
  // The order is tied to the glyph codes: code c sets flag c - 1, so 1 means a thirty-second and 7
  // the dot.
  enum Flag { kThirtySecond, kSixteenth, kEighth, kQuarter, kHalf, kWhole, kDot, kFlagCount };
  bool has[kFlagCount] = {};
  // Tokens of the built-in strings, from "<Eighth>" (1296) to "<Dotted>" (1300).
  static constexpr Flag kTokenFlags[5] = {kEighth, kQuarter, kHalf, kWhole, kDot};
  // Sixteenths and thirty-seconds have no token in this list and are recognised by glyph code
  // alone.
  for (int t = 0; t < 5; ++t) {
    TCHAR token[32];
    Res_LoadString(token, 1296 + t);
    if (token[0] != 0 && Str_Find(text, token, false, false, nullptr)) has[kTokenFlags[t]] = true;
  }
  size_t digitsEnd = 0, digitsStart = 0;
  for (size_t i = 0; text[i] != 0; ++i) {
    if (text[i] >= 1 && text[i] <= 7) has[text[i] - 1] = true;  // the fonts' note glyph codes
    if (text[i] >= u'0' && text[i] <= u'9') {
      // A digit after a non-digit opens a new run, so the last run wins: "96-104" yields 104.
      if (i == 0 || text[i - 1] < u'0' || text[i - 1] > u'9') digitsStart = i;
      digitsEnd = i + 1;
    }
  }
  int32_t code = kUnitQuarter;
  // When several note values are present the shortest wins, and a dot anywhere in the text applies
  // to it. A dot without a note value matches no branch and leaves the plain quarter.
  if (has[kDot] && has[kThirtySecond]) {
    code = kUnitDottedThirtySecond;
  } else if (has[kDot] && has[kSixteenth]) {
    code = kUnitDottedSixteenth;
  } else if (has[kDot] && has[kEighth]) {
    code = kUnitDottedEighth;
  } else if (has[kDot] && has[kQuarter]) {
    code = kUnitDottedQuarter;
  } else if (has[kDot] && has[kHalf]) {
    code = kUnitDottedHalf;
  } else if (has[kEighth] || has[kThirtySecond] || has[kSixteenth] || (has[kDot] && has[kWhole])) {
    code = has[kDot] && has[kWhole] ? kUnitDottedWhole
           : has[kThirtySecond]     ? kUnitThirtySecond
           : has[kSixteenth]        ? kUnitSixteenth
                                    : kUnitEighth;
  } else if (has[kQuarter]) {
    code = kUnitQuarter;
  } else if (has[kHalf]) {
    code = kUnitHalf;
  } else if (has[kWhole]) {
    code = kUnitWhole;
  }
  if (digitsEnd == 0) return false;
  int32_t number = 0;
  // Stopping at 10000 keeps the number from overflowing: 12000000000 is read only as far as 12000,
  // which the range test then rejects.
  for (size_t i = digitsStart; i < digitsEnd && number < 10000; ++i) number = number * 10 + (text[i] - u'0');
  if (number < 10 || number > 999) return false;
  // A dotted quarter at 80 becomes 1.5 * 80 = 120 quarters, and an eighth at 95 gives 47.5,
  // rounded to 48. The range test covers the written number only, so a whole note at 999 returns
  // 3996.
  if (unit != nullptr) {
    *unit = code;
    *rate = number;
  } else {
    *rate = static_cast<int32_t>(MetronomeUnitQuarters(code) * number + 0.5);
  }
  return true;
}
