// Bar grids laid at the song tempo or by repeating the last bar, bounded by the track's capacity.
#include "rhythm/bar_grid_fill.h"

#include <gtest/gtest.h>

#include "rhythm_test_track.h"
#include "song/song_globals.h"

namespace {

class BarGridFillTest : public rhythm_test::TrackFixture {
 protected:
  void SetUp() override {
    TrackFixture::SetUp();
    g_TLSongTempo = 120;
  }
  void TearDown() override {
    // The tempo is a global that the cases change, so it is put back for whatever runs next.
    g_TLSongTempo = 120;
    TrackFixture::TearDown();
  }
  // Only the first barCount entries belong to the grid; each is the time at which a bar ends.
  static std::vector<float> Lines() {
    return std::vector<float>(Track().barTimes, Track().barTimes + Track().barCount);
  }
};

TEST_F(BarGridFillTest, BarsAtTheSongTempoFromTimeZero) {
  struct Case {
    const char* what;
    int numerator;
    int denominator;
    int tempo;
    std::vector<float> lines;
  };
  // A quarter at 120 lasts 0.5 s, so a 4/4 bar takes 2 s and a 3/4 bar 1.5 s; in 6/8 the tempo
  // counts dotted quarters, two of 1 s each. The lines stop at the first one not before the last
  // note's end at 7 s, hence 7.5 in 3/4.
  const Case cases[] = {
      {"4/4 at 120", 4, 4, 120, {2.0f, 4.0f, 6.0f, 8.0f}},
      {"unset metre counts as 4/4", 0, 0, 120, {2.0f, 4.0f, 6.0f, 8.0f}},
      {"3/4 at 120", 3, 4, 120, {1.5f, 3.0f, 4.5f, 6.0f, 7.5f}},
      {"6/8 at 60 dotted quarters", 6, 8, 60, {2.0f, 4.0f, 6.0f, 8.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(c.numerator, c.denominator, 0, 0.0f);
    Track().gridOrigin = 0.5f;  // the grid is measured from 0, not from the score start
    SetNotes({{1.0f, 2.0f}, {6.0f, 7.0f}});
    g_TLSongTempo = c.tempo;
    EXPECT_EQ(FillBarGridAtTempo(0, kRhythmFlagKeepNoteOrder), 1);
    EXPECT_EQ(Lines(), c.lines);
  }
}

TEST_F(BarGridFillTest, GridStopsAtTheTrackCapacity) {
  SetGrid(4, 4, 0, 0.0f);
  SetNotes({{0.0f, 1.0f}, {9000.0f, 9001.0f}});  // 4,501 bars at 120 bpm
  EXPECT_EQ(FillBarGridAtTempo(0, kRhythmFlagKeepNoteOrder), 1);
  EXPECT_EQ(Track().barCount, kTLMaxBars);
  EXPECT_FLOAT_EQ(Track().barTimes[kTLMaxBars - 1], 2.0f * kTLMaxBars);

  // The notes up to 9001 s are still in place, so extending two 1 s bars runs into the capacity as
  // well.
  SetGrid(4, 4, 2, 1.0f);
  const BarGridExtension extension = ExtendBarGrid(2);
  EXPECT_EQ(Track().barCount, kTLMaxBars);
  EXPECT_FLOAT_EQ(extension.barLength, 1.0f);
  EXPECT_FLOAT_EQ(extension.lastTime, static_cast<float>(kTLMaxBars));
}

TEST_F(BarGridFillTest, ExtensionRepeatsTheLastBar) {
  struct Case {
    const char* what;
    std::vector<float> lines;
    float origin;
    std::vector<float> expected;
  };
  // The last note ends at 8 s, and bars are added until a line reaches it. Lines at 1 and 4 s give
  // a 3 s bar, hence 7 and 10; a line at 3 s with the start at 1 s gives 2 s.
  const Case cases[] = {
      {"no bar lines: 2 s bars from the score start", {}, 0.5f, {2.5f, 4.5f, 6.5f, 8.5f}},
      {"one bar line: the first bar's length", {3.0f}, 1.0f, {3.0f, 5.0f, 7.0f, 9.0f}},
      {"the last bar's length", {1.0f, 4.0f}, 0.0f, {1.0f, 4.0f, 7.0f, 10.0f}},
      {"a bar without length: 2 s", {2.0f, 2.0f}, 0.0f, {2.0f, 2.0f, 4.0f, 6.0f, 8.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrid(4, 4, 0, 0.0f);
    for (size_t i = 0; i < c.lines.size(); ++i) Track().barTimes[i] = c.lines[i];
    Track().barCount = static_cast<uint32_t>(c.lines.size());
    Track().gridOrigin = c.origin;
    SetNotes({{1.0f, 2.0f}, {7.0f, 8.0f}});
    const BarGridExtension extension = ExtendBarGrid(static_cast<uint32_t>(c.lines.size()));
    EXPECT_EQ(Lines(), c.expected);
    EXPECT_FLOAT_EQ(extension.lastTime, c.expected.back());
  }
}

}  // namespace
