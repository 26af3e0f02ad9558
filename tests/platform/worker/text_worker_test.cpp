// The worker's build of the text layer: narrow text is always read as UTF-8, and comparisons
// compare unit values (lower-cased for the case-insensitive forms).
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

std::u16string Units(const TCHAR* text) { return std::u16string(text, Str_Length(text)); }

TEST(WorkerText, WindowsLatin1FlagIsIgnored) {
  EXPECT_EQ(Units(Str_ToWide("caf\xC3\xA9", true)), u"caf\u00e9");
  EXPECT_EQ(Units(Str_ToWide("\xE9", true)), u"\uFFFD");
}

TEST(WorkerText, ComparisonsByUnitValue) {
  struct Case {
    std::u16string a, b;
    int insensitive;  // Str_ICompare
    int sensitive;    // Str_CompareN over everything
  };
  const Case cases[] = {
      {u"Piano", u"PIANO", 0, 1},      {u"apple", u"Banana", -1, 1},
      {u"ab", u"abc", -1, -1},         {u"\u00c9t\u00e9", u"\u00e9T\u00c9", 0, -1},
      {u"e\u0301", u"\u00e9", -1, -1},  // no normalisation in the worker
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str_ICompare(c.a.c_str(), c.b.c_str()), c.insensitive);
    EXPECT_EQ(Str_CompareN(c.a.c_str(), c.b.c_str(), 100), c.sensitive);
  }
  EXPECT_EQ(Str_ICompareN(u"Track 12", u"TRACK 99", 6), 0);
  EXPECT_EQ(Str_ICompareNarrow("VIOLIN", "violin"), 0);
  unsigned position = 0;
  EXPECT_TRUE(Str_Find(u"The CAT sat", u"cat", false, true, &position));
  EXPECT_EQ(position, 4u);
}

}  // namespace
