// Chord-symbol text: formatting every root, type and bass and parsing it back, the parsers' own
// rules, and the small text utilities.
#include "score/theory/chord_symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies the text into a string the test owns. The formatter returns a shared buffer, and
// ParseChordBass writes into the text it reads.
std::u16string Text(const TCHAR* t) { return std::u16string(t); }

TEST(ChordSymbolText, EveryRootTypeAndBassFormatsAndParsesBack) {
  for (int root = 0; root < kChordKeyCount; ++root) {
    for (int type = 0; type < kChordTypeCount; ++type) {
      for (int bass = 0; bass < kChordKeyCount; ++bass) {
        std::u16string text = Text(FormatChordSymbol(root, type, bass));
        int at = 0;
        int length = 0;
        // Each parser reports how many characters it consumed, and the next one starts there:
        // root, then type, then bass.
        ASSERT_EQ(ParseChordRoot(text.c_str(), &length), root) << root << " " << type << " " << bass;
        at += length;
        const int parsedType = ParseChordType(text.c_str() + at, &length);
        // Type 0 has an empty suffix, so the parser finds nothing and returns -1 with length 0;
        // that counts as type 0 here.
        ASSERT_EQ(parsedType < 0 ? 0 : parsedType, type) << root << " " << type << " " << bass;
        at += length;
        // A bass equal to the root is not written, so the text must end after the type.
        if (bass == root) {
          ASSERT_EQ(static_cast<size_t>(at), text.size());
          continue;
        }
        ASSERT_EQ(ParseChordBass(text.data() + at, &length), bass) << root << " " << type << " " << bass;
        ASSERT_EQ(static_cast<size_t>(at + length), text.size());
      }
    }
  }
}

TEST(ChordSymbolText, FormatCases) {
  struct Case {
    int root, type, bass;
    const char16_t* expected;
  } const cases[] = {
      {8, 19, 13, u"F#m7b5/A"}, {0, 0, 0, u"C"},           {16, 49, 16, u"B13b9"},
      {17, 50, 3, u"/D"},       {2, 28, 2, u"Dbm9(maj7)"}, {15, 47, 15, u"Bbdim"},
  };
  // Key 17 and type 50 lie just past the tables and add no text. The slash and bass still appear
  // because the bass differs from the root, giving "/D".
  for (const Case& c : cases) EXPECT_EQ(Text(FormatChordSymbol(c.root, c.type, c.bass)), c.expected);
  EXPECT_EQ(Text(ChordKeyName(17)), u"");
  EXPECT_EQ(Text(ChordKeyName(-1)), u"");
  EXPECT_EQ(Text(ChordTypeSuffix(50)), u"");
  // The longest result fits the shared buffer.
  EXPECT_EQ(Text(FormatChordSymbol(1, 28, 2)), u"C#m9(maj7)/Db");
}

TEST(ChordSymbolText, ParserRules) {
  struct TypeCase {
    const char16_t* text;
    // The longest known suffix wins: "m7b5" is type 19, not "m7" with a rest. "maj" alone is no
    // suffix, so only its "m" is taken. Case matters, as "M7" shows, and text after the suffix,
    // such as "/E", is left unread.
    int type, length;
  } const types[] = {
      {u"m7b5", 19, 4},    {u"m7", 18, 2},        {u"sus", 6, 3},     {u"maj", 1, 1},
      {u"5(no3rd)", 4, 8}, {u"5(omit3)/E", 4, 8}, {u"xyz", -1, 0},    {u"", -1, 0},
      {u"M7", -1, 0},      {u"13sus4", 36, 6},    {u"aug7#9", 40, 6},
  };
  for (const TypeCase& c : types) {
    // The odd start value proves that the parser sets the length to 0 even when it finds nothing.
    int length = -5;
    EXPECT_EQ(ParseChordType(c.text, &length), c.type) << "case " << (&c - types);
    EXPECT_EQ(length, c.length) << "case " << (&c - types);
  }
  struct RootCase {
    const char16_t* text;
    // Lower-case "c" and "f" are accepted as roots but "d" is not, even before a flat. An
    // accidental is tried before the bare letter, so "Bb" is key 15 and "B" key 16.
    int key, length;
  } const roots[] = {
      {u"c#m", 1, 2}, {u"f", 7, 1},  {u"c", 0, 1},   {u"db", -1, 0}, {u"d", -1, 0},
      {u"Gb7", 9, 2}, {u"H", -1, 0}, {u"Bb", 15, 2}, {u"B", 16, 1},
  };
  for (const RootCase& c : roots) {
    int length = -5;
    EXPECT_EQ(ParseChordRoot(c.text, &length), c.key) << "case " << (&c - roots);
    EXPECT_EQ(length, c.length) << "case " << (&c - roots);
  }
}

TEST(ChordSymbolText, BassSeparatorsBecomeASlash) {
  for (const char16_t separator : {u'/', u'1', u'I', u'l', u'|', u't'}) {
    std::u16string text = std::u16string(1, separator) + u"G";
    int length = 0;
    EXPECT_EQ(ParseChordBass(text.data(), &length), 10);
    // The length includes the separator.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(text, u"/G");
  }
  std::u16string twoLetters = u"|Eb";
  int length = 0;
  EXPECT_EQ(ParseChordBass(twoLetters.data(), &length), 5);
  EXPECT_EQ(length, 3);
  std::u16string noKey = u"|x";
  // The separator is rewritten only once a key has been recognised behind it.
  EXPECT_EQ(ParseChordBass(noKey.data(), &length), -1);
  EXPECT_EQ(noKey, u"|x") << "a separator without a key stays";
  std::u16string noSeparator = u"-G";
  EXPECT_EQ(ParseChordBass(noSeparator.data(), &length), -1);
}

TEST(TextUtilities, LowerCaseControlCharactersAndStripping) {
  // Lower-casing works in place, one unit for one unit: U+0130 becomes a plain "i", so the text
  // keeps its length.
  std::u16string text = u"\u00C4Bc D\u0130\u03A9";
  LowerCaseText(text.data());
  EXPECT_EQ(text, u"\u00E4bc di\u03C9");
  // The values probe both control ranges, 0 to 31 and 127 to 159; the next loop takes their direct
  // neighbours 32, 126 and 160.
  for (const TCHAR unit : {0, 9, 31, 127, 140, 159})
    EXPECT_TRUE(IsControlChar(unit)) << static_cast<int>(unit);
  for (const TCHAR unit : {32, 126, 160, 0x4E00}) EXPECT_FALSE(IsControlChar(unit)) << static_cast<int>(unit);
  TCHAR out[16];
  // The tab and U+0085 are dropped from five units, and the return value is the count of units
  // kept.
  EXPECT_EQ(StripControlChars(u"a\tb\u0085c", out), 3);
  EXPECT_EQ(Text(out), u"abc");
}

}  // namespace
