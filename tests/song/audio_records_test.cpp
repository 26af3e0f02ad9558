// The input device's name kept for the meter's title: at most 255 units, always terminated, and a
// shorter name after a longer one leaves nothing of the longer behind.
#include "song/audio_records.h"

#include <gtest/gtest.h>

#include <string>

#include "song/song_globals.h"

namespace {

TEST(AudioRecordsTest, TheInputSourceNameKeepsAtMost255Units) {
  struct Case {
    size_t length;
    size_t kept;
  };
  const Case cases[] = {{0, 0}, {1, 1}, {254, 254}, {255, 255}, {256, 255}, {400, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    // A longer name first: what it leaves past the new end must not show.
    SetInputSourceName(std::u16string(255, u'x').c_str(), 255);
    std::u16string name;
    for (size_t i = 0; i < c.length; ++i) name.push_back(static_cast<char16_t>(u'a' + i % 26));
    SetInputSourceName(name.c_str(), name.size());
    EXPECT_EQ(std::u16string(g_TLInputSourceName), name.substr(0, c.kept));
  }
  SetInputSourceName(u"", 0);
  EXPECT_EQ(g_TLInputSourceName[0], 0);
}

}  // namespace
