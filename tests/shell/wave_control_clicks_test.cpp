// The pointer over the waveform window's controls: the hover only in the idle and slider-drag
// pointer modes and only for the waveform window's group, the slider's press setting the level
// filter or starting its drag, and presses elsewhere not taken.
#include "shell/wave_control_clicks.h"

#include <gtest/gtest.h>

#include "common/test_support.h"
#include "drawn_controls.h"
#include "editing/waveview_drags.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "song/song_globals.h"
#include "waveview/wave_controls.h"
#include "waveview/waveview_globals.h"

namespace {

class WaveControlClicks : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    shell_test::DrawTestControls(&recording);
  }
  void TearDown() override {
    Gdi_SetCurrentContext(nullptr);
    melo_test::ResetEngine();
  }
  host::draw::RecordingContext recording;
};

TEST_F(WaveControlClicks, HoverOnlyInTheWaveviewGroupWhileIdleOrDraggingTheSlider) {
  struct Case {
    const char* what;
    int32_t group;
    int32_t pointerMode;
    bool hit;
  };
  const Case cases[] = {
      {"idle", kWaveviewButtonGroup, 0, true},
      {"dragging the slider", kWaveviewButtonGroup, 10, true},
      {"dragging a row", kWaveviewButtonGroup, 9, false},
      {"the score window's group", kScoreButtonGroup, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_SliderHover = SliderHover{};
    g_WaveviewDragInProgress = c.pointerMode;
    EXPECT_EQ(Btn_TrackHover(c.group, 0, 490, 222, 0), c.hit);
    EXPECT_EQ(g_SliderHover.step, c.hit ? 50 : -1);
  }
}

TEST_F(WaveControlClicks, APressOnTheSliderSetsTheLevelFilter) {
  struct Case {
    int32_t y;
    float threshold;  // 200 - step x 2
  };
  const Case cases[] = {{222, 100.0f}, {134, 200.0f}, {310, 0.0f}, {222, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ASSERT_TRUE(Btn_TrackHover(kWaveviewButtonGroup, 0, 490, c.y, 0));
    EXPECT_TRUE(Btn_Click(kWaveviewButtonGroup, 0, false));
    EXPECT_EQ(g_TLNoteLevelThreshold, c.threshold);
  }
  // Not the waveform window's group: untouched. A drag start on the slider begins its drag.
  EXPECT_FALSE(Btn_Click(kScoreButtonGroup, 0, false));
  EXPECT_TRUE(Btn_Click(kWaveviewButtonGroup, 0, true));
  EXPECT_EQ(g_WaveviewDragInProgress, kDragLevelSlider);
}

TEST_F(WaveControlClicks, PressesOffTheControlsAreNotTaken) {
  EXPECT_FALSE(Btn_TrackHover(kWaveviewButtonGroup, 0, 50, 50, 0));
  EXPECT_FALSE(Btn_Click(kWaveviewButtonGroup, 0, false));
  EXPECT_FALSE(Btn_Click(kWaveviewButtonGroup, 0, true));
  EXPECT_EQ(g_WaveviewDragInProgress, 0);
}

}  // namespace
