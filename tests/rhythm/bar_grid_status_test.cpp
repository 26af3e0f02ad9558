#include "rhythm/bar_grid_status.h"

#include <gtest/gtest.h>

#include "rhythm_test_track.h"
#include "song/song_globals.h"

namespace {

class BarGridStatusTest : public rhythm_test::TrackFixture {};

TEST_F(BarGridStatusTest, TimeToBarAndBack) {
  SetGrid(4, 4, 5, 2.0f);  // lines at 2, 4, 6, 8, 10
  Track().gridOrigin = 0.5f;
  const struct {
    float time;
    uint32_t bar;
  } cases[] = {{0.0f, 0},     {2.0f, 0}, {2.00005f, 0}, {2.0002f, 1},
               {7.99995f, 3}, {8.0f, 3}, {9.0f, 4},     {50.0f, 4}};
  for (const auto& c : cases) EXPECT_EQ(TimeToBar(c.time), c.bar) << c.time;
  EXPECT_FLOAT_EQ(BarStartTime(0), 0.5f);
  EXPECT_FLOAT_EQ(BarStartTime(3), 6.0f);
  EXPECT_FLOAT_EQ(BarEndTime(3), 8.0f);
  SetNotes({{4.5f, 5.0f}});
  EXPECT_EQ(NoteBarIndex(0), 2u);
  EXPECT_EQ(NoteBarIndex(7), 0u);  // no such note

  Track().barCount = 0;
  EXPECT_EQ(TimeToBar(3.0f), 0u);
  EXPECT_FLOAT_EQ(BarEndTime(2), 0.0f);
  g_TLCurrentTrack = -1;  // no current track: nothing to read
  EXPECT_EQ(TimeToBar(3.0f), 0u);
  EXPECT_FLOAT_EQ(BarStartTime(0), 0.0f);
}

TEST_F(BarGridStatusTest, SetBarLineTimeSnapsAndEndsTheGrid) {
  SetGrid(4, 4, 20, 1.0f);
  Track().framePeriod = 0.01;
  EXPECT_EQ(SetBarLineTime(5, 3.004f), 1);
  EXPECT_EQ(Track().barCount, 6u);
  EXPECT_NEAR(Track().barTimes[5], 3.0f, 1e-6);
  EXPECT_EQ(SetBarLineTime(kTLMaxBars, 1.0f), 0);  // past the capacity: refused
  EXPECT_EQ(Track().barCount, 6u);
}

TEST_F(BarGridStatusTest, CoverageLooksAtTheLast32Notes) {
  CBarGridStatus* status = GetBarGridStatus();
  SetGrid(4, 4, 0, 1.0f);
  EXPECT_EQ(BarGridCoversTrack(status), 0);  // no bar lines
  SetGrid(4, 4, 4, 1.0f);
  SetNotes({});
  EXPECT_EQ(BarGridCoversTrack(status), 1);  // bar lines, no notes: covered, latch untouched
  EXPECT_EQ(status->covered, 0);
  EXPECT_EQ(GetContinuationBar(status), 3);

  std::vector<rhythm_test::NoteSpec> notes;
  notes.push_back({0.0f, 9.0f});  // an early long note, outside the last 32
  for (int i = 1; i < 40; ++i) notes.push_back({0.05f * i, 0.05f * i + 0.04f});
  SetNotes(notes);
  EXPECT_EQ(BarGridCoversTrack(status), 1);
  EXPECT_EQ(status->covered, 1);
  EXPECT_EQ(GetContinuationBar(status), -1);

  FreeBarGridStatus();
  status = GetBarGridStatus();
  EXPECT_EQ(status->covered, 0);
  SetNotes({{3.0f, 4.00005f}});
  EXPECT_EQ(BarGridCoversTrack(status), 1);
  FreeBarGridStatus();
  status = GetBarGridStatus();
  SetNotes({{3.0f, 4.0002f}});
  EXPECT_EQ(BarGridCoversTrack(status), 0);
  EXPECT_EQ(status->covered, 0);
}

TEST_F(BarGridStatusTest, SpanTouchesLastNote) {
  SetNotes({{0.0f, 1.0f}, {2.0f, 3.0f}});
  EXPECT_TRUE(SpanTouchesLastNote(CTolerantFloat(2.00005f), CTolerantFloat(9.0f)));
  EXPECT_TRUE(SpanTouchesLastNote(CTolerantFloat(0.0f), CTolerantFloat(3.0f)));
  EXPECT_FALSE(SpanTouchesLastNote(CTolerantFloat(0.0f), CTolerantFloat(1.0f)));
  SetNotes({});
  EXPECT_FALSE(SpanTouchesLastNote(CTolerantFloat(0.0f), CTolerantFloat(0.0f)));
  uint32_t bar = 7;
  ResetFirstBarToRefill(bar);
  EXPECT_EQ(bar, 0u);
}

TEST(NoteEndsInLastBarTest, AReleaseHeldLessThanAnEighthOfTheBarPastTheLine) {
  struct Case {
    float start, end;
    bool inLastBar;
  };
  // The last bar runs from 8 s to 10 s: an eighth of it is 0.25 s.
  const Case cases[] = {
      {9.5f, 9.9f, true},        // ends before the line
      {9.5f, 10.2f, true},       // a held release
      {9.5f, 10.25f, true},      // an eighth of the bar past the line
      {9.5f, 10.3f, false},      // more: a note of the next bar
      {10.0f, 10.1f, false},     // starts on the line: it opens the next bar
      {9.99995f, 10.1f, false},  // within the tolerance of the line
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteEndsInLastBar(c.start, c.end, 10.0f, 2.0f), c.inLastBar) << c.start << " " << c.end;
}

}  // namespace
