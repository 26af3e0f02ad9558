// The recent files of the document record: newest first, a path listed again moves to the top
// instead of appearing twice, the oldest falls off the end.
#include "song/document_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "song/song_globals.h"

namespace {

// Returns every slot of the table, unused ones as empty strings, so an expected list must name all
// five. The reset at the start keeps one case's paths out of the next.
std::vector<std::u16string> RecentAfter(const std::vector<std::u16string>& added) {
  TLResetDocumentRecordForTests();
  for (const std::u16string& path : added) AddRecentFile(path.c_str());
  std::vector<std::u16string> listed;
  // Copies each entry into its own string, so the result outlives the reset below.
  for (const auto& entry : g_TLRecentFiles) listed.emplace_back(entry);
  TLResetDocumentRecordForTests();
  return listed;
}

TEST(DocumentRecordTest, RecentFilesKeepTheNewestFirstWithoutRepeats) {
  struct Case {
    const char* what;
    std::vector<std::u16string> added;
    std::vector<std::u16string> listed;
  };
  // In the second case a, b, c leave c, b, a; adding a again lifts it from the third slot, giving
  // a, c, b with no gap.
  const Case cases[] = {
      {"newest first", {u"a", u"b"}, {u"b", u"a", u"", u"", u""}},
      {"a repeat moves to the top", {u"a", u"b", u"c", u"a"}, {u"a", u"c", u"b", u"", u""}},
      {"the top added again stays alone", {u"a", u"a"}, {u"a", u"", u"", u"", u""}},
      {"the sixth pushes the oldest out",
       {u"a", u"b", u"c", u"d", u"e", u"f"},
       {u"f", u"e", u"d", u"c", u"b"}},
      {"the last entry repeated moves up",
       {u"a", u"b", u"c", u"d", u"e", u"a"},
       {u"a", u"e", u"d", u"c", u"b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RecentAfter(c.added), c.listed) << c.what;
}

TEST(DocumentRecordTest, ALongPathIsCutAndANullPathIgnored) {
  TLResetDocumentRecordForTests();
  // Ten units more than an entry holds; one unit of the entry goes to the terminator, hence the
  // expected kTLRecentFileUnits - 1.
  const std::u16string longPath(kTLRecentFileUnits + 10, u'x');
  AddRecentFile(longPath.c_str());
  AddRecentFile(nullptr);
  EXPECT_EQ(std::u16string(g_TLRecentFiles[0]), longPath.substr(0, kTLRecentFileUnits - 1));
  EXPECT_EQ(g_TLRecentFiles[1][0], 0);
  TLResetDocumentRecordForTests();
}

}  // namespace
