// The score preview's rows (their heights by kind and staves, the row under a y) and the bar
// positions of view times: the bar under a time with its barlines, and the fractional bar
// position before, inside, on and after the bars, on the longest track's grid.
#include "song/waveview_records.h"
#include "waveview/waveview_rows.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

using RowsAndBars = WaveviewTest;

TEST_F(RowsAndBars, RowsStackByKindAndStavesAndAYFindsItsRow) {
  AddTrack(u"Piano", 2);  // two staves: 2 x 120 + 2 x 30
  AddTrack(u"Flute", 1);  // one staff: 120 + 60
  AddTrack(u"Voice", 1);
  g_TLTracks[2].flags |= kTLTrackFlagSequence;  // a pitch contour: one row unit
  EXPECT_EQ(GetTrackRowHeight(0), 300);
  EXPECT_EQ(GetTrackRowHeight(1), 180);
  EXPECT_EQ(GetTrackRowHeight(2), 120);
  EXPECT_EQ(GetTrackRowHeight(3), 0);
  EXPECT_EQ(GetTrackRowTop(2), 480);
  EXPECT_EQ(CountTrackRowUnits(), 4);
  const struct {
    int32_t y;
    int32_t row;
  } cases[] = {{0, 0},
               {299, 0},
               {300, 1},
               {479, 1},
               {480, 2},
               {599, 2},
               {600, 3} /* below the last row: the track count */,
               {-1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(TrackRowAtY(c.y), c.row);
  }
}

TEST_F(RowsAndBars, WithoutTracksTheRowIsZero) { EXPECT_EQ(TrackRowAtY(50), 0); }

TEST_F(RowsAndBars, TimesFindTheirBarAndBarPosition) {
  AddTrack(u"Piano", 1, 3, 2.0f);   // barlines at 2, 4 and 6 s
  g_TLTracks[0].gridOrigin = 0.5f;  // bar 0 runs from 0.5 to 2 s
  const double period = g_TLTracks[0].framePeriod;
  const struct {
    const char* what;
    double t;
    int32_t bar;
    float previous, barline;  // -1 none
    float position;
  } cases[] = {
      {"before the score start", 0.2, 0, 0.5f, 2, -1.0f},
      {"inside bar 0", 1.25, 0, 0.5f, 2, 0.5f},
      {"exactly on barline 0 starts bar 1", 2.0, 1, 2, 4, 1.0f},
      {"just before a barline counts as the next bar", 4.0 - 0.0005 - period, 2, 4, 6,
       2.0f - 0.00025f - 0.005f},
      {"after the last barline", 6.5, 3, -1, -1, 3 - 0.001f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    float previous = 0, barline = 0;
    EXPECT_EQ(FindBarAtTime(&previous, &barline, true, c.t), c.bar);
    EXPECT_FLOAT_EQ(previous, c.previous);
    EXPECT_FLOAT_EQ(barline, c.barline);
    EXPECT_NEAR(ViewTimeToBarPosition(c.t), c.position, 1e-4);
  }
  g_WaveviewNoteMode = kNoteModePitchBend;  // pitch bends have no bars: the time itself
  EXPECT_FLOAT_EQ(ViewTimeToBarPosition(3.5), 3.5f);
}

TEST_F(RowsAndBars, ATrackWithoutBarlinesHasBarPositionZero) {
  AddTrack(u"Piano", 1, 0);
  EXPECT_EQ(ViewTimeToBarPosition(3.0), 0.0f);
  EXPECT_EQ(FindBarAtTime(nullptr, nullptr, false, 3.0), 0);
}

}  // namespace
}  // namespace waveview_test
