// The waveform window's view control: the zoom's anchor, the extent with the scrollers' ranges,
// values and knobs, and the vertical scrolls of the performance pane to a note or a span.
#include "waveview/view_control.h"

#include <cmath>
#include <limits>

#include "platform/tasks/main_queue.h"
#include "platform/windows/windows.h"
#include "waveview/frequency_axis.h"
#include "waveview/waveview_globals.h"
#include "waveview/waveview_rows.h"
#include "waveview_fixture.h"

namespace waveview_test {
namespace {

class ViewControlTest : public WaveviewTest {
 protected:
  // The scroller updates wait on the main queue, as they do behind a real window.
  // Twice, for the updates that the extent's own posted update posts in turn.
  static void Pump() {
    for (int round = 0; round < 2; ++round) {
      // The marker is posted behind the updates already waiting, so once it has run, they have run
      // too. Tests that read scroller values or knobs call this first, since those change only
      // when the queue is pumped.
      bool reached = false;
      MainQueue_Post([&reached] { reached = true; });
      ASSERT_TRUE(MainQueue_PumpUntil([&reached] { return reached; }, 5000));
    }
  }
  // GoogleTest sets the fixture up once per TEST_F, not once per table row, so the loops over
  // cases call this to keep tracks, scrolls and zoom from leaking into the next case.
  static void Reset() {
    melo_test::ResetEngine();
    File_InitFolderPaths();
  }
  // The time (seconds) under window x.
  static double TimeAt(int32_t x) {
    // Inverts x = origin + seconds * pixels per second - scroll. With origin 102, scroll 870 and
    // 128 px/s, x 512 gives (512 - 102 + 870) / 128 = 10 s.
    return (x - WaveviewTimeOrigin() + g_WaveviewTimeScroll) / WaveviewPixelsPerSecond();
  }
};

// The scroll follows from the anchor's time: 10 s at zoom 8 (256 px/s) needs 10 * 256 - 410 =
// 2150. In the two edge cases that sum leaves the valid range: from scroll 100 it gives 255 - 410
// = -155, which becomes 0, and from 14462 it gives 7026, which becomes the last scroll, 6782.
TEST_F(ViewControlTest, ZoomKeepsTheTimeUnderTheAnchor) {
  struct Case {
    const char* what;
    bool centre;
    int16_t pointerX;
    float scroll;
    double zoom;
    double expectedTime;  // at the anchor after the zoom; < 0: the scroll is checked instead
    float expectedScroll;
  };
  // A 120-second track in a 1024-pixel window at zoom 4 (128 px/s), time origin 102.
  const Case cases[] = {
      {"200 % around the centre keeps 10 s there", true, 0, 870, 8, 10.0, 0},
      {"50 % around the centre keeps 10 s there", true, 0, 870, 2, 10.0, 0},
      {"the pointer anchors the zoom", false, 300, 1000, 8, (300 - 102 + 1000) / 128.0, 0},
      {"zooming out near the start stops at scroll 0", true, 0, 100, 2, -1, 0},
      {"zooming out at the end stops at the last scroll", true, 0, 14462, 2, -1,
       102 + 8 + 16 + 120 * 64 - 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    AddTrack(u"Piano", 1, 60, 2.0f);
    g_WaveviewZoom = 4;
    g_WaveviewTimeScroll = c.scroll;
    // The x goes in the second argument. In the centred cases it is 0, far from the anchor at 512,
    // so a zoom that wrongly followed the pointer would miss the expected 10 s.
    Mouse_StorePosition(200, c.pointerX);
    const int32_t anchor = c.centre ? 512 : c.pointerX;
    SetWaveviewZoom(c.centre, c.zoom);
    EXPECT_EQ(g_WaveviewZoom, static_cast<float>(c.zoom));
    if (c.expectedTime >= 0) {
      // The tolerance is one pixel at the new zoom, because the scale is read after the zoom:
      // 1/256 s at zoom 8.
      EXPECT_NEAR(TimeAt(anchor), c.expectedTime, 1.0 / WaveviewPixelsPerSecond());
    } else {
      EXPECT_EQ(g_WaveviewTimeScroll, c.expectedScroll);
    }
    // The stored width must be refreshed by the zoom itself; here it is compared with a width
    // computed afresh.
    EXPECT_EQ(g_WaveviewExtentWidth, WaveviewExtentWidth());
  }
}

// The range is the extent minus the window, and the knob is window / (range + window). Twenty bars
// last 40 s: 126 + 5120 - 1024 = 4222, with a knob of about 0.195. Two bars give an extent of only
// 638, so the range stops at 0 and the value is 1.
TEST_F(ViewControlTest, ScrollbarsTakeTheirRangesValuesAndKnobsFromTheExtent) {
  struct Case {
    const char* what;
    uint32_t bars;  // of 2 s
    float scroll;
    int32_t expectedRange;
    double expectedValue;
    double expectedKnob;
  };
  // Window 1024 wide; extent = 102 + 24 + 128 x seconds.
  const Case cases[] = {
      {"a track shorter than the window: no range, full knob", 2, 50, 0, 1.0, 1.0},
      {"a long track", 20, 500, 102 + 24 + 5120 - 1024, 500.0 / 4222, 1024.0 / (4222 + 1024)},
      {"a scroll beyond the range is pulled back", 20, 99999, 4222, 1.0, 1024.0 / (4222 + 1024)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    AddTrack(u"Piano", 1, c.bars, 2.0f);
    g_WaveviewTimeScroll = c.scroll;
    EXPECT_TRUE(UpdateWaveviewScrollbars(0, 0, 1));
    Pump();
    EXPECT_EQ(g_WaveviewLayout.TimeScrollRange, c.expectedRange);
    EXPECT_NEAR(g_WaveScrollers.value[kWaveviewScroller], c.expectedValue, 1e-6);  // float scroll
    EXPECT_DOUBLE_EQ(g_WaveScrollers.knob[kWaveviewScroller], c.expectedKnob);
  }
}

TEST_F(ViewControlTest, PaneRangesFollowTheFrequencyScaleAndTheRows) {
  AddTrack(u"Piano");
  AddTrack(u"Violin");
  g_WaveviewHeadlessArea.bottom = 768;
  // Both scrolls start far down so that the update has to pull them back to the ends of their
  // ranges.
  g_WaveviewFreqScroll = 5000;
  g_WaveviewState.PreviewScroll = 5000;
  UpdateWaveviewScrollbars(0, 0, 1);
  Pump();
  FrequencyScale scale;
  ComputeFrequencyScale(&scale);
  // The preview takes 384 of the window's height, so the same number is taken off here and off the
  // rows' total below. This leaves a pane of 360.
  const int32_t pane = 768 - 24 - 384;
  EXPECT_EQ(g_WaveviewFreqScrollRange, scale.height - pane);
  EXPECT_EQ(g_WaveviewFreqScroll, std::max(0, scale.height - pane));
  const int32_t rows = CountTrackRowUnits() * 120 + 2 * 30 * 2 - 384;
  EXPECT_EQ(g_WaveviewLayout.PreviewScrollRange, rows);
  EXPECT_EQ(g_WaveviewState.PreviewScroll, std::max(0, rows));
  EXPECT_DOUBLE_EQ(g_WaveScrollers.knob[kPerformanceScroller], double(pane) / (pane + scale.height - pane));

  // The same rows again: the row test skips the work.
  EXPECT_FALSE(UpdateWaveviewScrollbars(0, 1, 0));

  // A pane taller than the scale (not stretched to fill it): a negative range, scroll 0, the
  // scroller's value untouched.
  g_WaveviewLayout.FillPaneHeight = 0;
  // The scale is computed again after the fill setting changes, because the window height below is
  // built from it. The pane then comes out 200 taller than the scale, which makes the range -200.
  ComputeFrequencyScale(&scale);
  g_WaveviewHeadlessArea.bottom = scale.height + 24 + 384 + 200;
  // 0.25 is neither end of the scroller, so a write of 0 or 1 during the update would show.
  g_WaveScrollers.value[kPerformanceScroller] = 0.25;
  EXPECT_TRUE(UpdateWaveviewScrollbars(0, 0, 0));
  Pump();
  EXPECT_LT(g_WaveviewFreqScrollRange, 0);
  EXPECT_EQ(g_WaveviewFreqScroll, 0);
  EXPECT_DOUBLE_EQ(g_WaveScrollers.value[kPerformanceScroller], 0.25);
}

TEST_F(ViewControlTest, SetWaveScrollClampsTheFractionAndIgnoresNaN) {
  struct Case {
    int32_t which;
    double fraction;
    double expectedScroll;
    double expectedValue;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN has its own row because comparisons with it are false, so a plain clamp need not catch it;
  // both the scroll of 321 and the value 0.5 must survive. The 500.5 row shows that the time
  // scroll keeps fractions of a pixel.
  const Case cases[] = {
      {kPerformanceScroller, 1.7, 1000, 1.0},     {kPerformanceScroller, -0.2, 0, 0.0},
      {kPerformanceScroller, nan, 321, 0.5},      {kScorePreviewScroller, 0.5, 500, 0.5},
      {kWaveviewScroller, 0.5005, 500.5, 0.5005},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.which) + " at " + std::to_string(c.fraction));
    Reset();
    g_WaveviewFreqScrollRange = 1000;
    g_WaveviewLayout.PreviewScrollRange = 1000;
    g_WaveviewLayout.TimeScrollRange = 1000;
    g_WaveviewFreqScroll = 321;
    g_WaveScrollers.value[c.which] = 0.5;
    SetWaveScroll(c.which, c.fraction);
    Pump();
    const double scroll = c.which == kPerformanceScroller    ? g_WaveviewFreqScroll
                          : c.which == kScorePreviewScroller ? g_WaveviewState.PreviewScroll
                                                             : g_WaveviewTimeScroll;
    EXPECT_NEAR(scroll, c.expectedScroll, 1e-3);
    EXPECT_DOUBLE_EQ(g_WaveScrollers.value[c.which], c.expectedValue);
  }
}

TEST_F(ViewControlTest, ScrollingToANoteCentresItsRow) {
  AddTrack(u"Piano", 1, 10, 2.0f);
  SetNotes(0, {NoteSpec(1.0f, 1.5f, 40), NoteSpec(3.0f, 3.5f, 84)});
  g_TLTracks[0].lists[0].notes[0].parts[0].level = 1000;
  g_TLTracks[0].lists[0].notes[1].parts[0].level = 1000;
  UpdateWaveviewScrollbars(0, 0, 1);
  // centreOf clamps between 0 and this range, and std::clamp is undefined when the upper bound is
  // below the lower one.
  ASSERT_GT(g_WaveviewFreqScrollRange, 0);
  const int32_t pane = PerformancePaneHeight();
  // Puts the middle of the row at the middle of the pane. A row from 600 to 620 in a pane of 360
  // gives 610 - 180 = 430.
  auto centreOf = [&](uint8_t pitch) {
    int32_t upper, lower;
    GetPitchRowExtent(pitch, &upper, &lower);
    return std::clamp((upper + lower) / 2 - pane / 2, 0, g_WaveviewFreqScrollRange);
  };
  struct Case {
    const char* what;
    double seconds;  // the time at the x passed
    uint8_t pitch;   // the note whose row is centred
  };
  // Between notes the nearer edge decides: 2.6 s is 1.1 s past the first note's end but 0.4 s
  // before the second's start, so pitch 84 wins. At 1.9 s the distances are reversed.
  const Case cases[] = {
      {"inside the first note", 1.2, 40},     {"inside the second", 3.2, 84},
      {"nearer the second's start", 2.6, 84}, {"nearer the first's end", 1.9, 40},
      {"after every note", 9.0, 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_WaveviewFreqScroll = 0;
    // Leaves out the time scroll, so the x matches the wanted second only while that scroll is 0.
    ScrollFrequencyToNoteAt(static_cast<int32_t>(c.seconds * 128 + WaveviewTimeOrigin()), 0);
    EXPECT_EQ(g_WaveviewFreqScroll, centreOf(c.pitch));
  }
}

TEST_F(ViewControlTest, AnEmptyTrackCentresOnItsStaffRange) {
  AddTrack(u"Violin", 1, 10, 2.0f);
  g_WaveviewScaleMode = kScaleModeStaff;
  UpdateWaveviewScrollbars(0, 0, 1);
  ScrollFrequencyToNoteAt(500, 0);
  const int32_t scroll = g_WaveviewFreqScroll;
  // Back to 0, so that the second call has to reach the same scroll by itself rather than find it
  // already set.
  g_WaveviewFreqScroll = 0;
  // The added 1 rounds the midpoint up: (64 + 77 + 1) / 2 = 71, where 70.5 would otherwise be cut
  // to 70.
  CentreFrequencyOnPitch((64 + 77 + 1) / 2, false);
  EXPECT_EQ(scroll, g_WaveviewFreqScroll);
}

TEST_F(ViewControlTest, ScrollingToASpanMovesTheLeastDistance) {
  // Set by hand, well above the expected scrolls, so that the upper limit plays no part in these
  // cases.
  g_WaveviewFreqScrollRange = 5000;
  const int32_t pane = PerformancePaneHeight();
  struct Case {
    const char* what;
    int32_t scroll, upper, lower, expected;
  };
  // A span below the view scrolls to lower - pane, so pane + 90 gives 90. The tall span ends at
  // 400 by the same rule, which leaves its top at 100 out of view.
  const Case cases[] = {
      {"in view: nothing moves", 100, 150, 200, 100},
      {"above the view: its top comes to the top", 300, 150, 200, 150},
      {"below the view: its bottom comes to the bottom", 0, pane + 50, pane + 90, 90},
      {"taller than the pane: its lower edge wins", 300, 100, pane + 400, 400},
      {"never above 0", 10, -40, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_WaveviewFreqScroll = c.scroll;
    ScrollFrequencyToRange(c.upper, c.lower, false);
    EXPECT_EQ(g_WaveviewFreqScroll, c.expected);
  }
}

}  // namespace
}  // namespace waveview_test
