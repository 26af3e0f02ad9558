// The input level meter: the colour of each level, the bars as the window draws them (only the
// background for silence; a full-scale level from 8 to the height less 8), showing it only when
// the setting allows and sizing its history for bars of a few pixels.
#include "waveview/input_meter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <string>

#include "common/test_support.h"
#include "host/ui.h"
#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"
#include "platform/windows/windows.h"
#include "song/app_settings.h"
#include "song/audio_records.h"
#include "song/song_globals.h"

namespace {

// Checks the input meter twice over: the colour function on its own, and the real window saved as
// a picture and sampled pixel by pixel. The window test depends on its order: the setting is
// turned on, the meter shown, drawn while silent, given one full level, drawn again and hidden.
// The engine is reset on both sides of each test.
class InputMeterTest : public ::testing::Test {
 protected:
  void SetUp() override { melo_test::ResetEngine(); }
  void TearDown() override { melo_test::ResetEngine(); }
  // The meter window drawn into a PNG, read back: the pixel (x, y) as 0xRRGGBB.
  static uint32_t PixelOf(cairo_surface_t* image, int x, int y) {
    // The stride counts bytes, so the row is found on the byte pointer before the cast to 32-bit
    // pixels. The mask drops the top byte, which is not part of the colour.
    const auto* row = reinterpret_cast<const uint32_t*>(
        cairo_image_surface_get_data(image) + static_cast<long>(y) * cairo_image_surface_get_stride(image));
    return row[x] & 0xFFFFFF;
  }
  // Each call overwrites the same file and returns a new surface that the caller must destroy. A
  // picture that can't be loaded gives a surface with an error status, not null.
  static cairo_surface_t* Drawn() {
    const std::string path = (melo_test::TestHome() / "meter.png").string();
    EXPECT_TRUE(host::ui::CurrentBackend().SaveWindowImage(g_MeterWindow, path));
    return cairo_image_surface_create_from_png(path.c_str());
  }
};

TEST_F(InputMeterTest, EachLevelHasItsBandColour) {
  struct Case {
    uint32_t level;
    int red, green;
  };
  // The levels sit at and around the joints of the ramps. Green climbs over 63 levels (62 * 255 /
  // 63 is cut to 250), and red falls from 63 to 95, so 79 is halfway at 128.
  const Case cases[] = {{1, 255, 4},   {62, 255, 250}, {63, 255, 255},  {79, 128, 255},  {95, 0, 255},
                        {190, 0, 255}, {191, 0, 255},  {207, 127, 255}, {223, 255, 255}, {255, 255, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const RGBColor colour = MeterLevelColour(c.level, 255);
    EXPECT_EQ(colour.red, Gdi_RGBConst(c.red, 0, 0).red);
    EXPECT_EQ(colour.green, Gdi_RGBConst(0, c.green, 0).green);
    EXPECT_EQ(colour.blue, 0);
  }
}

TEST_F(InputMeterTest, SilenceDrawsTheBackgroundAndAFullLevelSpansTheBarHeight) {
  g_TLPreferences.displayMeterWindow = true;
  ShowInputMeter();
  ASSERT_NE(g_MeterWindow, 0);
  ASSERT_TRUE(Window_IsVisible(g_MeterWindow));
  const int32_t n = g_TLInputMeter.length.load();
  ASSERT_GT(n, 0);
  EXPECT_GE((400 - 16) / n, 4) << "each bar is at least 4 pixels wide";

  cairo_surface_t* silent = Drawn();
  ASSERT_EQ(cairo_surface_status(silent), CAIRO_STATUS_SUCCESS);
  const int width = cairo_image_surface_get_width(silent);
  const int height = cairo_image_surface_get_height(silent);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 256);
  bool onlyBackground = true;
  // A step of 3 is smaller than the narrowest bar's 4 pixels.
  for (int y = 0; y < height; y += 3)
    for (int x = 0; x < width; x += 3) onlyBackground = onlyBackground && PixelOf(silent, x, y) == 0x202020;
  EXPECT_TRUE(onlyBackground);
  cairo_surface_destroy(silent);

  TLPushMeterLevel(255, 0);
  cairo_surface_t* full = Drawn();
  const float column = static_cast<float>(width - 16) / static_cast<float>(n);
  // One pixel inside the last bar, where the newest level is drawn.
  const int x = static_cast<int>((n - 1) * column + 8) + 1;
  EXPECT_EQ(PixelOf(full, x, 7), 0x202020u);
  EXPECT_EQ(PixelOf(full, x, 8), 0xFF0000u);
  EXPECT_EQ(PixelOf(full, x, height - 9), 0xFF0000u);
  EXPECT_EQ(PixelOf(full, x, height - 8), 0x202020u);
  EXPECT_EQ(PixelOf(full, 4, height / 2), 0x202020u) << "the older entries are silent";
  cairo_surface_destroy(full);

  HideInputMeter();
  EXPECT_FALSE(Window_IsVisible(g_MeterWindow));
  g_TLPreferences.displayMeterWindow = false;
  ShowInputMeter();
  EXPECT_FALSE(Window_IsVisible(g_MeterWindow)) << "the setting keeps the meter hidden";
}

}  // namespace
