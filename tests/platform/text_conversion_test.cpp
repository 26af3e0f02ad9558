// Holders between 16-bit and wide text, and the narrow/wide conversions with per-thread buffers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/text.h"

namespace {

// Copies up to the terminator, so a comparison looks at the text and not at the pointers.
std::u16string Units(const TCHAR* text) { return std::u16string(text, Str_Length(text)); }

// A capacity of 0 selects the default. The wide copy goes back into the caller's buffer when the
// holder is destroyed, which is why the tests put it in an inner block. The default exceeds the 32
// units here, but the write-back ends at the terminator, so just 15 + 1 units are written.
TEST(TextHolders, InOutWithDefaultCapacityKeepsWhatAWideFunctionAppended) {
  TCHAR buffer[32] = u"0123456789";
  {
    CWcharInOut holder(buffer, 0);
    EXPECT_EQ(holder.Capacity(), kWcharDefaultCapacity);
    std::wcscat(holder.Get(), L"abcde");
  }
  EXPECT_EQ(Units(buffer), u"0123456789abcde");
}

TEST(TextHolders, OutWritesBackAtMostItsCapacityWithoutTerminator) {
  TCHAR buffer[8];
  // The filler shows which units the holder touched.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  {
    CWcharOut holder(buffer, 4);
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder.Get()[0], 0);
    // A wide function that stays within the holder's own capacity...
    std::wcsncpy(holder.Get(), L"0123456789", 4);
  }
  // ...gives exactly 4 units back and the caller's fifth unit is untouched.
  EXPECT_EQ(std::u16string(buffer, 5), u"0123#");
}

TEST(TextHolders, WriteBackKeepsLowSixteenBitsAndStopsAfterTerminator) {
  TCHAR buffer[6] = {u'a', u'b', u'c', u'd', u'e', 0};
  {
    CWcharInOut holder(buffer, 6);
    // 0x1263A loses its upper bits and arrives as 0x263A; no surrogate pair is made.
    holder.Get()[0] = static_cast<wchar_t>(0x1263A);
    holder.Get()[1] = 0;
    holder.Get()[2] = L'Z';  // after the terminator: not written back
  }
  EXPECT_EQ(buffer[0], 0x263A);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(buffer[2], u'c');
}

// The destructors run at the end of the test as well, so writing back must cope with null too.
TEST(TextHolders, NullBuffersGiveNoCopy) {
  CWcharOut out(nullptr, 10);
  EXPECT_EQ(out.Get(), nullptr);
  CWcharInOut inOut(nullptr, 10);
  EXPECT_EQ(inOut.Get(), nullptr);
  CWcharIn in(nullptr);
  EXPECT_EQ(in.Get(), nullptr);
}

TEST(TextHolders, InCopiesExactCountOrWholeString) {
  const TCHAR text[] = u"h\u00e9llo";
  CWcharIn whole(text);
  EXPECT_EQ(std::wstring(whole.Get()), L"h\u00e9llo");
  // With a count, exactly that many units are copied. A terminator is not checked here, so callers
  // should not count on one.
  CWcharIn part(text, 2);
  EXPECT_EQ(part.Get()[0], L'h');
  EXPECT_EQ(part.Get()[1], static_cast<wchar_t>(0xE9));
}

// The copy holds one unit less than the capacity, leaving room for the terminator. Writing it back
// shortens the caller's own string as well, so text beyond the default capacity is lost.
TEST(TextHolders, InOutWithDefaultCapacityCutsAnOverlongString) {
  std::u16string longText(3000, u'x');
  {
    CWcharInOut holder(longText.data(), 0);
    EXPECT_EQ(std::wcslen(holder.Get()), static_cast<std::size_t>(kWcharDefaultCapacity - 1));
  }
  EXPECT_EQ(Str_Length(longText.c_str()), static_cast<std::size_t>(kWcharDefaultCapacity - 1));
}

// The last character lies outside 16 bits: its surrogate pair must become one four-byte sequence,
// F0 9D 84 9E, and turn back into the same pair.
TEST(TextConversion, NarrowAndWideRoundTripUtf8) {
  const TCHAR text[] = u"Caf\u00e9 \u266b \u4e2f \U0001D11E";
  const char* narrow = Str_ToNarrow(text);
  EXPECT_STREQ(narrow, "Caf\xC3\xA9 \xE2\x99\xAB \xE4\xB8\xAF \xF0\x9D\x84\x9E");
  EXPECT_EQ(Units(Str_ToWide(narrow)), Units(text));
  EXPECT_EQ(Str_SystemEncoding(), kTextEncodingUTF8);
}

TEST(TextConversion, NullInputGivesEmptyStrings) {
  const char* narrow = Str_ToNarrow(nullptr);
  ASSERT_NE(narrow, nullptr);
  EXPECT_STREQ(narrow, "");
  const TCHAR* wide = Str_ToWide(nullptr);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[0], 0);
  // Unlike the two functions above, this one passes null through, so its callers have to check.
  EXPECT_EQ(Str_ToSystemEncoding(nullptr), nullptr);
}

TEST(TextConversion, BadInputIsReplacedNotDropped) {
  // An unpaired surrogate has no UTF-8 form; an invalid byte has no UTF-16 form.
  const TCHAR loneSurrogate[] = {u'a', 0xD800, u'b', 0};
  EXPECT_STREQ(Str_ToNarrow(loneSurrogate), "a?b");
  // The literal is split because a hex escape takes every hex digit that follows, and the b would
  // become part of it.
  EXPECT_EQ(Units(Str_ToWide("a\xFF"
                             "b")),
            u"a\uFFFDb");
  // A sequence cut short after two of its three bytes gives one replacement character, not two.
  EXPECT_EQ(Units(Str_ToWide("cut\xE2\x99")), u"cut\uFFFD");
}

TEST(TextConversion, WindowsLatin1FlagReadsCp1252) {
  // Byte 0x80 tells the encodings apart: it is the euro sign in Windows-1252 but a control code in
  // ISO Latin-1.
  const TCHAR* wide = Str_ToWide("\x80 \xE9", true);
  EXPECT_EQ(Units(wide), u"\u20ac \u00e9");
}

// The results point into shared buffers. A caller that needs two at once must use different slots,
// or the second conversion may overwrite the first.
TEST(TextConversion, SlotsAreIndependent) {
  const char* zero = Str_ToNarrow(u"zero", 0);
  const char* one = Str_ToNarrow(u"one", 1);
  EXPECT_STREQ(zero, "zero");
  EXPECT_STREQ(one, "one");
}

// Every thread keeps its own buffers, however many threads convert at once: results made by
// 24 threads stay valid and intact while all the others convert.
TEST(TextConversion, EveryThreadKeepsItsOwnBuffers) {
  constexpr int kThreads = 24;
  std::atomic<int> ready{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &ready, &failures]() {
      // Text and length differ per thread, so a result from another thread's buffer could not pass
      // the comparison.
      const std::u16string mine = u"thread " + std::u16string(static_cast<std::size_t>(t + 1), u'\u00e9');
      const char* narrow = Str_ToNarrow(mine.c_str());
      const TCHAR* wide = Str_ToWide(narrow);
      // A copy to compare against, since narrow itself points into the buffer under test.
      const std::string expectedNarrow = narrow;
      ready.fetch_add(1);
      // Holds each thread until all 24 have converted, so their results exist at the same time
      // when the comparing starts.
      while (ready.load() < kThreads) {
        std::this_thread::yield();
      }
      for (int round = 0; round < 50; ++round) {
        // Other threads convert meanwhile; this thread's results must not change.
        if (expectedNarrow != narrow || Units(wide) != mine) {
          failures.fetch_add(1);
        }
        std::this_thread::yield();
      }
    });
  }
  for (std::thread& thread : threads) {
    // The threads use ready and failures by reference, so they must end before those go out of
    // scope; after that the count is final.
    thread.join();
  }
  EXPECT_EQ(failures.load(), 0);
}

TEST(TextConversion, PlatformStrings) {
  EXPECT_EQ(Str_CreateCFString(u"G\u00e9n\u00e9ral"), "G\xC3\xA9n\xC3\xA9ral");
  EXPECT_EQ(Str_CreateCFString(nullptr), "");
  const std::string longText(600, 'a');
  const TCHAR* back = Str_FromCFString(longText);
  // The buffer takes 512 units including the terminator, so the 600 characters are cut without an
  // error.
  EXPECT_EQ(Str_Length(back), 511u);
  EXPECT_EQ(Units(Str_FromCFString("\xE4\xB8\xAF")), u"\u4e2f");
}

TEST(TextConversion, SystemEncodingBuffer) {
  // The system encoding is UTF-8, so each e acute takes two bytes.
  EXPECT_STREQ(Str_ToSystemEncoding(u"\u00e9t\u00e9"), "\xC3\xA9t\xC3\xA9");
}

}  // namespace
