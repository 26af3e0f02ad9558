// The play/stop strip: its play images, its place in a pane and in the score window, the buttons
// under the pointer and their actions, its drawing with and without transparencies, and the
// score window's strip.
#include "shell/play_stop_strip.h"

#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"
#include "host/recording_draw.h"
#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "platform/tasks/main_queue.h"
#include "render/score_zoom.h"
#include "shell/score_window_strip.h"

namespace {

class PlayStopStrip : public ::testing::Test {
 protected:
  void SetUp() override {
    melo_test::ResetEngine();
    TLWVToolbarView_Init(
        &strip, [this] { ++plays; }, [this] { ++stops; }, false);
  }
  void TearDown() override { melo_test::ResetEngine(); }
  static void Pump() {
    bool reached = false;
    MainQueue_Post([&reached] { reached = true; });
    ASSERT_TRUE(MainQueue_PumpUntil([&reached] { return reached; }, 5000));
  }

  TLWVToolbarView strip;
  int plays = 0;
  int stops = 0;
};

TEST_F(PlayStopStrip, PlayStatesShowTheirImageOnceTheMainQueueRuns) {
  struct Case {
    uint32_t state;
    const char* image;
  };
  const Case cases[] = {{0, "tb_play"}, {1, "tb_playpause"}, {2, "tb_pause"}, {3, ""}, {0xFFFFFFFF, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    strip.playImage = "before";
    TLWVToolbarView_UpdatePlayButton(&strip, c.state);
    EXPECT_EQ(strip.playImage, "before");  // the button changes on the main queue only
    Pump();
    EXPECT_EQ(strip.playImage, c.image);
    EXPECT_EQ(strip.stopImage, "tb_stop");
  }
}

TEST_F(PlayStopStrip, SitsInTheTopLeftCornerOfItsView) {
  struct Case {
    const char* what;
    bool scoreWindow;
    bool flipped;
    int32_t superviewHeight;
    int32_t x;
    int32_t y;
  };
  const int32_t top = GetScoreViewTopOffset();
  const Case cases[] = {
      {"a flipped pane: at its origin", false, true, 300, 0, 0},
      {"an upward pane: its height less the strip's", false, false, 300, 0, 276},
      {"the score window, flipped: below its top offset", true, true, 500, 1, top},
      {"the score window, upward", true, false, 500, 1, 500 - 24 - top},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TLWVToolbarView_Init(&strip, nullptr, nullptr, c.scoreWindow);
    TLWVToolbarView_UpdatePosition(&strip, c.superviewHeight, c.flipped);
    EXPECT_EQ(strip.frame.x, c.x);
    EXPECT_EQ(strip.frame.y, c.y);
    EXPECT_EQ(strip.frame.width, 60);
    EXPECT_EQ(strip.frame.height, 24);
  }
}

TEST_F(PlayStopStrip, PressesRunTheActionOfTheButtonUnderThePointer) {
  struct Case {
    int32_t x;
    int32_t y;
    StripButton button;
  };
  // The buttons are 22 x 22, one pixel in from the strip's edges, 24 pixels apart.
  const Case cases[] = {
      {0, 10, StripButton::None},  {1, 1, StripButton::Play},   {22, 22, StripButton::Play},
      {23, 10, StripButton::None}, {24, 10, StripButton::None}, {25, 1, StripButton::Stop},
      {46, 22, StripButton::Stop}, {47, 10, StripButton::None}, {10, 0, StripButton::None},
      {10, 23, StripButton::None}, {55, 5, StripButton::None},
  };
  TLWVToolbarView_UpdatePosition(&strip, 300, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    plays = stops = 0;
    EXPECT_EQ(TLWVToolbarView_ButtonAt(strip, c.x, c.y), c.button);
    EXPECT_EQ(TLWVToolbarView_Click(&strip, c.x, c.y), c.button != StripButton::None);
    EXPECT_EQ(plays, c.button == StripButton::Play ? 1 : 0);
    EXPECT_EQ(stops, c.button == StripButton::Stop ? 1 : 0);
  }
}

TEST_F(PlayStopStrip, DrawsASlantedStripWhoseOpacityFollowsTheSetting) {
  struct Case {
    bool transparencies;
    const char* colour;
  };
  const Case cases[] = {{true, "0,0,0,0.75"}, {false, "0,0,0,1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transparencies);
    host::draw::RecordingContext recording;
    g_Gdi.drawTransparencies = c.transparencies;
    TLWVToolbarView_Draw(&strip, &recording, 300);
    ASSERT_FALSE(recording.calls.empty());
    // Full width at the top, 2 x 24 at the bottom; practically opaque without transparencies
    // (0.99609375, shown rounded).
    EXPECT_EQ(recording.calls[0], std::string("fill winding ") + c.colour + " M 0,24 L 0,0 L 60,0 L 48,24 Z");
  }
}

TEST_F(PlayStopStrip, TheButtonUnderThePointerGetsAWhiteBackground) {
  const std::string white = "fill winding 1,1,1,1 M 25,1 L 47,1 L 47,23 L 25,23 Z";
  const auto drawn = [this] {
    host::draw::RecordingContext recording;
    TLWVToolbarView_Draw(&strip, &recording, 300);
    return recording.calls;
  };
  TLWVToolbarView_MouseEntered(&strip, StripButton::Stop);
  std::vector<std::string> calls = drawn();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), white), 1);
  TLWVToolbarView_MouseExited(&strip, StripButton::Stop);
  calls = drawn();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), white), 0);
}

// The score window's strip: below the view's top offset, its play state set by score playback.
TEST_F(PlayStopStrip, TheScoreWindowsStripTakesPressesBelowTheTopOffset) {
  const int32_t top = GetScoreViewTopOffset();
  host::draw::RecordingContext recording;
  Gdi_SetCurrentContext(&recording);
  ScoreWindowStrip_Draw(500);  // placed as it is drawn
  Gdi_SetCurrentContext(nullptr);
  EXPECT_EQ(ScoreWindowStrip()->frame.x, 1);
  EXPECT_EQ(ScoreWindowStrip()->frame.y, top);
  EXPECT_FALSE(ScoreWindowStrip_MouseDown(30, top - 2));  // above the strip: the score's
  EXPECT_TRUE(ScoreWindowStrip_MouseDown(30, top + 10));  // its stop button
  SetScorePlayButton(2);
  Pump();
  EXPECT_EQ(ScoreWindowStrip()->playImage, "tb_pause");
}

}  // namespace
