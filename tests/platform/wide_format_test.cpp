// The engine's printf over 16-bit text (std::snprintf is the oracle where it applies), the
// comparisons, Str_Find and Str_ReadNumbers.
#include "platform/text/wide_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/messages/messages.h"
#include "platform/text/text.h"

namespace {

std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

template <typename... Args>
std::u16string Format(unsigned size, const std::u16string& format, Args... args) {
  std::vector<TCHAR> out(size + 1, u'#');
  Str_Printf(out.data(), size, format.c_str(), args...);
  return std::u16string(out.data());
}

template <typename... Args>
std::u16string Oracle(const char* format, Args... args) {
  char out[1024];
  std::snprintf(out, sizeof out, format, args...);
  return Widen(out);
}

class WideFormat : public testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  static std::size_t Alerts() { return host::ui::Headless_Alerts().size(); }
};

TEST_F(WideFormat, NumericConversionsMatchSnprintf) {
  const char* intFormats[] = {"%d", "%5d", "%-5d|", "%+d", "%05d", "% d", "%i", "%o", "%#o", "%.3d"};
  for (const char* f : intFormats) {
    for (int value : {0, 7, -42, 2147483647}) {
      EXPECT_EQ(Format(64, Widen(f), value), Oracle(f, value)) << f << " " << value;
    }
  }
  const char* unsignedFormats[] = {"%u", "%x", "%X", "%04x", "%#x", "%8X"};
  for (const char* f : unsignedFormats) {
    for (unsigned value : {0u, 10u, 0xBEEFu, 4294967295u}) {
      EXPECT_EQ(Format(64, Widen(f), value), Oracle(f, value)) << f << " " << value;
    }
  }
  const char* doubleFormats[] = {"%f", "%.1f", "%8.3f", "%e", "%E", "%g", "%G", "%-10.2f|", "%F"};
  for (const char* f : doubleFormats) {
    for (double value : {0.0, 2.5, -1234.5678, 1e-7, 6.02e23}) {
      EXPECT_EQ(Format(128, Widen(f), value), Oracle(f, value)) << f << " " << value;
    }
  }
}

TEST_F(WideFormat, MixedFormats) {
  EXPECT_EQ(Format(64, u"%s %.1fs", u"name", 2.5), Oracle("%s %.1fs", "name", 2.5));
  EXPECT_EQ(Format(64, u"%d%%", 40), u"40%");
  EXPECT_EQ(Format(64, u"%04x", 10u), u"000a");
  EXPECT_EQ(Format(64, u""), u"");
  EXPECT_EQ(Format(64, u"a%5%b"), u"a%b");           // width on %% is ignored
  EXPECT_EQ(Format(64, u"[%-8s]", u"ab"), u"[ab]");  // no padding of strings
  EXPECT_EQ(Format(64, u"%c", 0x263A), u"\u263a");
  EXPECT_EQ(Format(64, u"%s|%s", u"\u4e2f", static_cast<const TCHAR*>(nullptr)), u"\u4e2f|(null)");
  // The worker's status texts, with characters outside the BMP in the format and the arguments.
  EXPECT_EQ(Format(64, u"Ripping '%s' - %d%", u"Song", 42), u"Ripping 'Song' - 42%");
  EXPECT_EQ(Format(64, u"%s.%d.wav", u"Song", 3), u"Song.3.wav");
  EXPECT_EQ(Format(64, u"Saving '%s.rip' ...", u"Caf\u00e9 \U0001F3B5"),
            u"Saving 'Caf\u00e9 \U0001F3B5.rip' ...");
  EXPECT_EQ(Format(64, u"\U0001F3B5%d\U0001D11E%s\U0001F3B5", 5, u"x"), u"\U0001F3B55\U0001D11Ex\U0001F3B5");
  EXPECT_EQ(Alerts(), 0u);
}

TEST_F(WideFormat, DecimalPointIgnoresTheProcessLocale) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no German locale installed";
  }
  EXPECT_EQ(Format(64, u"%.1f", 2.5), u"2.5");
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(WideFormat, UnsupportedConversionIsKeptLiterallyAndGivesItsStatus) {
  // The argument of %ld is consumed, so the next conversion gets the next argument.
  EXPECT_EQ(Format(64, u"%ld then %d", 7, 8), u"%ld then 8");
  // A width given as '*' would read a second argument: refused the same way.
  EXPECT_EQ(Format(64, u"[%*d]", 5), u"[%*d]");
  TCHAR out[64];
  EXPECT_EQ(Str_Printf(out, 64, u"%ld then %d", 7, 8), kStrFormatUnsupported);
  EXPECT_EQ(Str_Printf(out, 64, u"%d%% of %s", 7, u"x"), 0);
  // The formatter reports nothing itself: its callers decide.
  EXPECT_EQ(Alerts(), 0u);

  // A text from a message table is formatted by `Msg_FormatText`, which reports the fault once.
  EXPECT_EQ(Msg_FormatText(out, 64, u"%ld then %d", 7, 8), kStrFormatUnsupported);
  EXPECT_EQ(std::u16string(out), u"%ld then 8");
  const std::vector<host::ui::AlertRecord> alerts = host::ui::Headless_Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].alert.message, kUnsupportedFormatText);
  EXPECT_EQ(alerts[0].alert.kind, host::ui::AlertKind::Critical);
  EXPECT_EQ(Msg_FormatText(out, 64, u"%d left", 3), 0);
  EXPECT_EQ(std::u16string(out), u"3 left");
  EXPECT_EQ(Alerts(), 1u);
}

TEST_F(WideFormat, FormatEndingInsideAConversionKeepsItsText) {
  EXPECT_EQ(Format(64, u"100%"), u"100%");
  EXPECT_EQ(Format(64, u"at %5"), u"at %5");
}

// Every write is bounded by the caller's size, and the result is always terminated.
TEST_F(WideFormat, OutputIsCutAtTheCallersSize) {
  const std::u16string longPath = u"/" + std::u16string(1000, u'p');
  const std::u16string cut = Format(512, u"Could not open %s (%d)", longPath.c_str(), 2);
  EXPECT_EQ(cut.size(), 511u);
  EXPECT_EQ(cut.substr(0, 16), u"Could not open /");

  struct Case {
    unsigned size;
    std::u16string expected;
  };
  const Case cases[] = {{1, u""},      {2, u"a"},        {4, u"abc"},
                        {6, u"abc12"}, {9, u"abc12345"}, {30, u"abc12345xyz"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Format(c.size, u"abc%dxyz", 12345), c.expected) << c.size;
  }
  // A cut never keeps the first half of a surrogate pair, in the format or in an argument.
  EXPECT_EQ(Format(4, u"ab\U0001F3B5"), u"ab");
  EXPECT_EQ(Format(4, u"a\U0001F3B5"), u"a\U0001F3B5");
  EXPECT_EQ(Format(4, u"%s", u"ab\U0001F3B5"), u"ab");
  EXPECT_EQ(Format(5, u"%s!", u"ab\U0001F3B5"), u"ab\U0001F3B5");
  std::u16string notes;
  for (int i = 0; i < 300; ++i) notes += u"\U0001F3B5";
  const std::u16string saving = Format(512, u"Saving '%s.rip' ...", notes.c_str());
  EXPECT_EQ(saving, u"Saving '" + notes.substr(0, 502));
  // A size of 0 writes nothing at all.
  TCHAR untouched[2] = {u'#', 0};
  Str_Printf(untouched, 0, u"abc");
  EXPECT_EQ(untouched[0], u'#');

  // A huge width renders at most 510 characters.
  const std::u16string wide = Format(2048, u"%100000d|", 5);
  EXPECT_EQ(wide.size(), 511u);
  EXPECT_EQ(wide.back(), u'|');
}

TEST(Collation, CaseAndEquivalence) {
  EXPECT_EQ(Str_ICompare(u"Piano", u"PIANO"), 0);
  EXPECT_NE(Str_CompareN(u"Piano", u"PIANO", 5), 0);
  EXPECT_EQ(Str_CompareN(u"Piano", u"Piano", 5), 0);
  EXPECT_LT(Str_ICompare(u"apple", u"Banana"), 0);
  EXPECT_GT(Str_ICompare(u"cello", u"Bass"), 0);
  EXPECT_EQ(Str_ICompare(u"e\u0301t\u00e9", u"\u00e9t\u00e9"), 0);  // composed or not
  EXPECT_NE(Str_ICompare(u"resume", u"r\u00e9sum\u00e9"), 0);       // accents count
  EXPECT_EQ(Str_ICompare(u"\uFF30IANO", u"piano"), 0);              // width ignored
  // The case-sensitive form ignores width too, and still tells case and accents apart.
  EXPECT_EQ(Str_CompareN(u"\uFF30iano", u"Piano", 5), 0);
  EXPECT_NE(Str_CompareN(u"\uFF30iano", u"piano", 5), 0);
  EXPECT_NE(Str_CompareN(u"cafe", u"caf\u00e9", 4), 0);
  EXPECT_EQ(Str_CompareN(u"e\u0301", u"\u00e9", 2), 0);
  EXPECT_EQ(Str_ICompareN(u"Track 12", u"TRACK 99", 6), 0);
  EXPECT_NE(Str_ICompareN(u"Track 12", u"TRACK 99", 7), 0);
  EXPECT_LT(Str_ICompare(u"ab", u"abc"), 0);
  EXPECT_EQ(Str_ICompare(nullptr, u""), 0);
  EXPECT_EQ(Str_ICompareNarrow("Caf\xC3\xA9", "CAF\xC3\x89"), 0);
  EXPECT_EQ(Str_ICompareNarrowN("VIOLIN one", "violin two", 7), 0);
  EXPECT_NE(Str_ICompareNarrowN("VIOLIN one", "violin two", 8), 0);
}

TEST(StrFind, CaseAndWholeWord) {
  struct Case {
    std::u16string text, pattern;
    bool matchCase, wholeWord, found;
    unsigned position;
  };
  const Case cases[] = {
      {u"a cat.", u"cat", true, true, true, 2},
      {u"concat", u"cat", true, true, false, 0},
      {u"cats", u"cat", true, true, false, 0},
      {u"cats", u"cat", true, false, true, 0},
      {u"3412", u"12", true, true, true, 2},  // digits next to a match are allowed
      {u"bar12", u"12", true, true, false, 0},
      {u"bar12", u"12", true, false, true, 3},
      {u"The CAT sat", u"cat", false, true, true, 4},
      {u"The CAT sat", u"cat", true, true, false, 0},
      {u"\u00c9T\u00c9 l\u00e0", u"\u00e9t\u00e9", false, true, true, 0},
      {u"Solo \uFF30iano", u"Piano", true, true, true, 5},  // a full-width letter matches with case
      {u"Solo \uFF50iano", u"Piano", true, true, false, 0},
      {u"ab", u"abc", false, false, false, 0},
  };
  for (const Case& c : cases) {
    unsigned position = 0;
    EXPECT_EQ(Str_Find(c.text.c_str(), c.pattern.c_str(), c.matchCase, c.wholeWord, &position), c.found)
        << std::string(c.text.begin(), c.text.end());
    if (c.found) {
      EXPECT_EQ(position, c.position);
    }
  }
}

TEST(StrFind, StartPosition) {
  unsigned position = 3;
  EXPECT_TRUE(Str_Find(u"cat cat", u"cat", true, false, &position));
  EXPECT_EQ(position, 4u);
  position = 5;  // past the last possible start (4)
  EXPECT_FALSE(Str_Find(u"cat cat", u"cat", true, false, &position));
  EXPECT_EQ(position, 5u);
  EXPECT_TRUE(Str_Find(u"x cat", u"cat", true, true, nullptr));
}

TEST(StrReadNumbers, Runs) {
  std::int32_t values[4] = {};
  EXPECT_EQ(Str_ReadNumbers(u"12 bars, 3/4 at 120", values, 3), 3);
  EXPECT_EQ(values[0], 12);
  EXPECT_EQ(values[1], 3);
  EXPECT_EQ(values[2], 4);
  EXPECT_EQ(Str_ReadNumbers(u"-5", values, 4), 1);
  EXPECT_EQ(values[0], 5);
  EXPECT_EQ(Str_ReadNumbers(u"1.25", values, 4), 2);
  EXPECT_EQ(values[1], 25);
  // A run of 20 digits: its first 15 digits, low 32 bits.
  EXPECT_EQ(Str_ReadNumbers(u"12345678901234567890 7", values, 4), 2);
  EXPECT_EQ(values[0],
            static_cast<std::int32_t>(static_cast<std::uint32_t>(123456789012345ull & 0xFFFFFFFFu)));
  EXPECT_EQ(values[1], 7);
  EXPECT_EQ(Str_ReadNumbers(u"no digits", values, 4), 0);
  EXPECT_EQ(Str_ReadNumbers(u"1 2", values, 0), 0);
}

}  // namespace
