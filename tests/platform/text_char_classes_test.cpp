// Character classes, ideographs and the Mac OS Roman tables.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>

#include "platform/text/text.h"

namespace {

// Covers ASCII, accented Latin-1, an ideograph, a non-ASCII digit, and two values outside Unicode:
// -1 and 0x110000, one past the last code point. Those two must belong to no class instead of
// reading beyond a table.
TEST(TextCharClasses, ClassMasks) {
  struct Case {
    int code;
    bool alpha, digit, lower, upper, space;
  };
  const Case cases[] = {
      {'a', true, false, true, false, false},     {'Q', true, false, false, true, false},
      {'7', false, true, false, false, false},    {' ', false, false, false, false, true},
      {'-', false, false, false, false, false},   {0xE9, true, false, true, false, false},
      {0xC9, true, false, false, true, false},    {0x4E2F, true, false, false, false, false},
      {0x0663, false, true, false, false, false},  // Arabic-Indic digit three
      {-1, false, false, false, false, false},    {0x110000, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Char_IsAlpha(c.code), c.alpha) << c.code;
    // Compared with 1 because the function's result is expected to be exactly 1 for a match, not
    // merely non-zero.
    EXPECT_EQ(Chr_IsType(c.code, kCharClassDigit) == 1, c.digit) << c.code;
    EXPECT_EQ(Char_IsLower(c.code), c.lower) << c.code;
    EXPECT_EQ(Char_IsUpper(c.code), c.upper) << c.code;
    EXPECT_EQ(Chr_IsType(c.code, kCharClassSpace) == 1, c.space) << c.code;
    // Has no column of its own: it must equal alpha or digit for each code.
    EXPECT_EQ(Char_IsAlnum(c.code), c.alpha || c.digit) << c.code;
  }
  EXPECT_TRUE(Chr_IsASCII(127));
  EXPECT_FALSE(Chr_IsASCII(128));
  EXPECT_NE(Chr_IsTypeLatin1(0xE9, kCharClassAlpha), 0);
  // The same ideograph counts as a letter in the table above, but this variant covers just the 256
  // Latin-1 codes.
  EXPECT_EQ(Chr_IsTypeLatin1(0x4E2F, kCharClassAlpha), 0);
}

// Most entries sit on the edge of a block, the last unit inside followed by the first outside,
// such as 0x11FF and 0x1200. The units 0x3021 to 0x303A are ideograms without being in a CJK
// block, so the two functions are not interchangeable.
TEST(TextCharClasses, IdeographBlocks) {
  struct Case {
    TCHAR unit;
    bool cjk, ideogram;
  };
  const Case cases[] = {
      {0x1100, true, true},   {0x11FF, true, true},   {0x1200, false, false}, {0x2FD5, true, true},
      {0x2FD6, false, false}, {0x3021, false, true},  {0x3029, false, true},  {0x303A, false, true},
      {0x303B, false, false}, {0x31B7, true, true},   {0x31B8, false, false}, {0x4E2F, true, true},
      {0xD7A3, true, true},   {0xD7A4, false, false}, {0xFFEF, true, true},   {u'A', false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Char_IsCJKBlock(c.unit), c.cjk) << std::hex << static_cast<int>(c.unit);
    EXPECT_EQ(Char_IsIdeogram(c.unit), c.ideogram) << std::hex << static_cast<int>(c.unit);
  }
  // One ideogram anywhere in the text is enough.
  EXPECT_TRUE(Str_HasIdeogram(u"Piano \u4e2f"));
  EXPECT_FALSE(Str_HasIdeogram(u"Piano"));
  EXPECT_FALSE(Str_HasIdeogram(nullptr));
}

TEST(TextMacRoman, Latin1MappingInPlace) {
  unsigned char bytes[256];
  for (int i = 0; i < 256; ++i) {
    // Each byte starts as its own index, so after the conversion the index is the Latin-1 code and
    // the content is its Mac OS Roman byte.
    bytes[i] = static_cast<unsigned char>(i);
  }
  Str_Latin1ToMacRoman(bytes, 256);
  for (int i = 0; i < 0xC0; ++i) {
    // Everything below 0xC0 stays as it is, except 0x91, the left quote of Windows-1252, which
    // becomes a plain apostrophe.
    EXPECT_EQ(bytes[i], i == 0x91 ? '\'' : i) << i;
  }
  EXPECT_EQ(bytes[0xE9], 0x8E);
  const struct {
    int latin1;
    char substitute;
  } missing[] = {{0xD0, 'D'}, {0xD7, 'x'}, {0xDD, 'Y'}, {0xDE, 'P'},
                 {0xF0, '8'}, {0xF7, '/'}, {0xFD, 'y'}, {0xFE, 'p'}};
  for (const auto& m : missing) {
    EXPECT_EQ(bytes[m.latin1], static_cast<unsigned char>(m.substitute));
  }
  // Every other Latin-1 letter maps to the Mac OS Roman code of the same character.
  for (int i = 0xC0; i <= 0xFF; ++i) {
    bool isMissing = false;
    for (const auto& m : missing) {
      isMissing = isMissing || m.latin1 == i;
    }
    if (!isMissing) {
      // Decoding must return the original code: 0xE9 became 0x8E, and 0x8E decodes to 0xE9 again.
      EXPECT_EQ(Str_MacRomanToUnit(bytes[i]), i) << std::hex << i;
    }
  }
  unsigned char untouched[] = {0xE9};
  Str_Latin1ToMacRoman(untouched, 0);
  // A negative length has to count as nothing to do; taken as unsigned it would run far past the
  // array.
  Str_Latin1ToMacRoman(untouched, -5);
  EXPECT_EQ(untouched[0], 0xE9);
}

// The decoder agrees with the C library's Mac OS Roman converter for every byte but two, where
// we follow Apple's own table: 0xC6 is U+2206 INCREMENT (not the Greek capital delta) and 0xF0,
// the Apple logo, is the private-use U+F8FF.
TEST(TextMacRoman, DecoderMatchesIconv) {
  // Naming the byte order keeps iconv from putting a byte-order mark in front of the unit.
  iconv_t cd = iconv_open("UTF-16LE", "MACINTOSH");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int byte = 0; byte < 256; ++byte) {
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    // iconv advances both pointers and lowers both counts, so they are set up again for each byte.
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    // Joins the two bytes low first: E9 00 becomes 0x00E9. The unsigned casts stop a byte above
    // 0x7F from being sign-extended into the high half.
    const TCHAR expected =
        static_cast<TCHAR>(static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8));
    if (byte == 0xF0) {
      EXPECT_EQ(Str_MacRomanToUnit(0xF0), 0xF8FF);
    } else if (byte == 0xC6) {
      EXPECT_EQ(Str_MacRomanToUnit(0xC6), 0x2206);
    } else {
      EXPECT_EQ(Str_MacRomanToUnit(static_cast<unsigned char>(byte)), expected) << std::hex << byte;
    }
  }
  iconv_close(cd);
}

TEST(TextMacRoman, DecodeIntoBoundedBuffer) {
  // 0x8E is e acute and 0xDB the euro sign, so the text has five units.
  const unsigned char bytes[] = {'C', 'a', 'f', 0x8E, 0xDB};
  TCHAR out[8];
  EXPECT_EQ(Str_MacRomanToWide(bytes, 5, out, 8), 5u);
  EXPECT_EQ(std::u16string(out), u"Caf\u00e9\u20ac");
  TCHAR small[3];
  // The capacity includes the terminator: three units hold "Ca" and the final zero, and the result
  // counts the two characters written.
  EXPECT_EQ(Str_MacRomanToWide(bytes, 5, small, 3), 2u);
  EXPECT_EQ(std::u16string(small), u"Ca");
  // With no room even for a terminator, the result is 0.
  EXPECT_EQ(Str_MacRomanToWide(bytes, 5, small, 0), 0u);
}

}  // namespace
