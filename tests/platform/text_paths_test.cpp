// Leaf names, folder names, extensions and number-to-text.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"

namespace {

// Copies the text up to its terminator into a string, so that EXPECT_EQ compares contents; two
// TCHAR pointers would be compared by address.
std::u16string Units(const TCHAR* text) { return std::u16string(text, Str_Length(text)); }

TEST(TextPaths, LeafName) {
  struct Case {
    std::u16string path;
    std::u16string leaf;
  };
  const Case cases[] = {
      {u"dir/sub/file.wav", u"file.wav"}, {u"file.wav", u"file.wav"}, {u"/", u""}, {u"", u""}, {u"dir/", u""},
      {u"a\u4e2fb", u"a\u4e2fb"},  // U+4E2F holds the byte 0x2F but is no separator
  };
  for (const Case& c : cases) {
    // The case is const, so a writable copy is needed to pass a plain TCHAR pointer; the next
    // check passes a const pointer to the same text.
    std::u16string path = c.path;
    EXPECT_EQ(Units(Str_LeafName(path.data())), c.leaf) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(Units(Str_LeafName(static_cast<const TCHAR*>(path.c_str()))), c.leaf);
  }
  const TCHAR lonely[] = u"/";
  EXPECT_EQ(Str_LeafName(lonely), lonely + 1);  // points at the terminator
  // The separator goes in by address as a single unit with no terminator after it, so the call may
  // read just that one unit.
  const TCHAR colon = u':';
  EXPECT_EQ(Units(Str_LeafNameWithSeparator(u"Disk:Folder:Item", &colon)), u"Item");
}

TEST(TextPaths, DirectoryName) {
  struct Case {
    std::u16string path;
    std::u16string folder;
  };
  const Case cases[] = {
      {u"/a/b.txt", u"/a"}, {u"/b.txt", u"/"}, {u"b.txt", u""}, {u"/a/b/", u"/a/b"}, {u"", u""},
  };
  for (const Case& c : cases) {
    // Not initialised, so the cases that expect an empty text need the call to write a terminator
    // even when the path has no separator.
    TCHAR out[64];
    Str_DirectoryName(c.path.c_str(), out);
    EXPECT_EQ(Units(out), c.folder);
  }
}

TEST(TextPaths, SetExtension) {
  struct Case {
    std::u16string name;
    std::u16string extension;
    std::u16string result;
  };
  // A point in a folder name starts no extension, only the last point of the name does, and an
  // empty extension still leaves the point.
  const Case cases[] = {
      {u"take.one/song", u"qtl", u"take.one/song.qtl"},
      {u"song.wav", u"qtl", u"song.qtl"},
      {u"a.b.wav", u"mid", u"a.b.mid"},
      {u"noext", u"", u"noext."},
  };
  for (const Case& c : cases) {
    TCHAR buffer[64];
    std::copy(c.name.begin(), c.name.end(), buffer);
    // std::copy brings over the characters without a terminator, and Str_SetExtension needs one to
    // find the end.
    buffer[c.name.size()] = 0;
    Str_SetExtension(buffer, c.extension.c_str());
    EXPECT_EQ(Units(buffer), c.result);
  }
}

TEST(TextPaths, SetExtensionStaysBelowTheDefaultCapacity) {
  // Uncut, the result would be 2040 + 1 + 9 = 2050 units. The buffer has room for that, so a
  // missing bound would show as a wrong length and not as an overrun.
  std::u16string buffer(4000, u'\0');
  std::fill_n(buffer.begin(), 2040, u'n');
  Str_SetExtension(buffer.data(), u"extension");
  EXPECT_EQ(Str_Length(buffer.c_str()), static_cast<std::size_t>(kWcharDefaultCapacity - 1));
}

TEST(TextPaths, CopyPathWithoutExtension) {
  struct Case {
    std::u16string path;
    std::u16string result;
  };
  // A point counts as the start of an extension only close to the end: ".aiff" with 5 units is cut
  // off, while ".music" with 6 and ".backup" with 7 stay.
  const Case cases[] = {
      {u"/x/y/song.aiff", u"song"},
      {u"a.b.wav", u"a.b"},
      {u"archive.backup", u"archive.backup"},
      {u"/x/y/piece.music", u"piece.music"},  // the point is 6 units from the end
      {u"ab", u"ab"},
  };
  for (const Case& c : cases) {
    TCHAR out[64];
    CopyPathWithoutExtension(out, c.path.c_str());
    EXPECT_EQ(Units(out), c.result);
  }
}

TEST(TextNumbers, UIntToWideAndHex4) {
  TCHAR out[16];
  Str_UIntToWide(out, 0);
  EXPECT_EQ(Units(out), u"0");
  Str_UIntToWide(out, 1000000000);
  EXPECT_EQ(Units(out), u"1000000000");
  Str_UIntToWide(out, 2147483647);
  EXPECT_EQ(Units(out), u"2147483647");

  struct Case {
    int number;
    std::u16string hex;
  };
  // A number that does not fit four digits gives ffff rather than its low digits: 0x12345 does not
  // become 2345.
  const Case cases[] = {{10, u"000a"}, {0xBEEF, u"beef"}, {0x12345, u"ffff"}, {-1, u"ffff"}, {0, u"0000"}};
  for (const Case& c : cases) {
    // Four digits and the terminator fill this exactly.
    TCHAR hex[5];
    FormatHex4(hex, c.number);
    EXPECT_EQ(Units(hex), c.hex) << c.number;
  }
}

TEST(TextNumbers, SwapToHostLeavesTextAlone) {
  TCHAR text[] = u"ab";
  // Swapped bytes would turn 'a', 0x0061, into 0x6100, so equal text shows that no unit was
  // changed.
  Str_SwapToHost(text, 2);
  EXPECT_EQ(Units(text), u"ab");
}

}  // namespace
