/*
 * Checks linear gradient brushes in numbers and in drawn output. SetBlend stores factors and
 * positions, and the colour stops, the shading value and the device's stops are all read back from
 * that one blend, so a test sets the blend before it asks for them. Tiles depend on the brush's
 * two points and on the box to cover. The last two tests draw, one into real pixels and one into a
 * recorder that keeps the calls as text.
 */
#include <gtest/gtest.h>

#include "host/cairo_draw.h"
#include "host/recording_draw.h"
#include "platform/drawing/graphics_objects.h"

namespace {

using MacGdiplus::Color;
using MacGdiplus::LinearGradientBrush;
using MacGdiplus::Point;

const Color kRed(255, 255, 0, 0);
const Color kBlue(255, 0, 0, 255);

LinearGradientBrush BandBrush() {
  // The axis is 90 long, so the stops fall at 0, 30, 60 and 90: red runs to blue by 30, stays blue
  // to 60 and is red again at 90.
  LinearGradientBrush brush(Point{0, 0}, Point{0, 90}, kRed, kBlue);
  const float factors[] = {0, 1, 1, 0};
  const float positions[] = {0, 1.0f / 3, 2.0f / 3, 1};
  EXPECT_TRUE(brush.SetBlend(factors, positions, 4));
  return brush;
}

// Mode 1 is a vertical axis and 0 a horizontal one. On a diagonal, 2 means x and y change in the
// same direction and 3 in opposite ones, so swapping the two points keeps the mode.
TEST(Gradients, ModeFromThePoints) {
  struct Case {
    Point a, b;
    int mode;
  } const table[] = {{{0, 0}, {0, 9}, 1}, {{0, 0}, {9, 0}, 0}, {{0, 0}, {9, 9}, 2},
                     {{9, 9}, {0, 0}, 2}, {{9, 0}, {0, 9}, 3}, {{0, 9}, {9, 0}, 3}};
  for (const Case& c : table) {
    EXPECT_EQ(LinearGradientBrush(c.a, c.b, kRed, kBlue).mode, c.mode);
  }
}

TEST(Gradients, BlendStopsAndShadingFunction) {
  LinearGradientBrush brush = BandBrush();
  auto stops = brush.BlendStops();
  ASSERT_EQ(stops.size(), 4u);
  EXPECT_EQ(stops[0].colour.red, 1);  // factor 0: the start colour
  EXPECT_EQ(stops[1].colour.blue, 1);
  EXPECT_EQ(brush.ShadingValue(0).red, 1);
  EXPECT_EQ(brush.ShadingValue(0.5).blue, 1);
  EXPECT_EQ(brush.ShadingValue(0.5).red, 0);
  EXPECT_EQ(brush.ShadingValue(1).red, 1);
  // 1/6 is halfway between the stops at 0 and 1/3, so the factor is 0.5 and half the red is left.
  // The tolerance is for 1/3 held as a float.
  EXPECT_NEAR(brush.ShadingValue(1.0 / 6).red, 0.5, 1e-5);
  // A factor scales all four components of the end colour, alpha too.
  LinearGradientBrush half(Point{0, 0}, Point{10, 0}, kRed, kBlue);
  const float factors[] = {0.5f};
  const float positions[] = {0.5f};
  ASSERT_TRUE(half.SetBlend(factors, positions, 1));
  EXPECT_FLOAT_EQ(half.BlendStops()[0].colour.alpha, 0.5f);
  EXPECT_FLOAT_EQ(half.ShadingValue(0.9).blue, 0.5f);  // past the last stop: its colour
}

TEST(Gradients, RejectedBlendsChangeNothing) {
  LinearGradientBrush brush(Point{0, 0}, Point{0, 90}, kRed, kBlue);
  // One factor above 1 is enough to refuse the whole blend, although the first is valid.
  const float bad[] = {0, 1.5f};
  const float positions[] = {0, 1};
  EXPECT_FALSE(brush.SetBlend(bad, positions, 2));
  std::vector<float> many(257, 0.5f);
  EXPECT_FALSE(brush.SetBlend(many.data(), many.data(), 257));
  EXPECT_FALSE(brush.SetBlend(many.data(), many.data(), 0));
  // The brush still holds the two-stop blend it was built with, so a refused call has stored
  // nothing, not even a part.
  EXPECT_EQ(brush.blendFactors, (std::vector<float>{0, 1}));
  EXPECT_EQ(brush.blendPositions, (std::vector<float>{0, 1}));
}

TEST(Gradients, TilesCoverTheBox) {
  LinearGradientBrush brush = BandBrush();
  EXPECT_EQ(brush.TilesForBox(0, 0, 50, 90).size(), 1u);
  // 200 / 90 is about 2.2, so three tiles from 0 reach 270 and cover the box. The fourth starts
  // one length before it, at -90.
  auto tiles = brush.TilesForBox(0, 0, 50, 200);
  ASSERT_EQ(tiles.size(), 4u);  // n = 3, k = 1
  const double expected[] = {-90, 0, 90, 180};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tiles[i].dy, expected[i]);
    EXPECT_EQ(tiles[i].dx, 0);
  }
  LinearGradientBrush across(Point{10, 0}, Point{30, 0}, kRed, kBlue);
  EXPECT_EQ(across.TilesForBox(15, 0, 25, 5).size(), 1u);
  // Tile edges lie at 10, 30, 50 and so on, so the box from 0 to 100 starts and ends inside a
  // tile. Five lengths of 20 would not cover it.
  EXPECT_EQ(across.TilesForBox(0, 0, 100, 5).size(), 7u);  // n = 6 (round 5.5)
  LinearGradientBrush diagonal(Point{0, 0}, Point{40, 40}, kRed, kBlue);
  EXPECT_EQ(diagonal.TilesForBox(10, 10, 30, 30).size(), 1u);
}

TEST(Gradients, StopsHandedToTheDeviceFollowUnsortedPositions) {
  LinearGradientBrush brush(Point{0, 0}, Point{0, 10}, kRed, kBlue);
  const float factors[] = {1, 0};
  const float positions[] = {1, 0};  // the end colour first, at 1
  ASSERT_TRUE(brush.SetBlend(factors, positions, 2));
  for (const auto& stop : brush.DeviceStops()) {
    auto want = brush.ShadingValue(stop.position);
    if (stop.position == 0) continue;  // the jump at 0 is taken by the stop after it
    EXPECT_NEAR(stop.colour.red, want.red, 1e-5) << stop.position;
  }
}

TEST(Gradients, BandFillsTheMiddleThirdWithTheEndColour) {
  host::draw::ImageTarget image(50, 90);
  MacGdiplus::Graphics graphics(&image.context());
  LinearGradientBrush brush = BandBrush();
  graphics.FillRectangle(&brush, 0, 0, 50, 90);
  // The pixel holds red in bits 16 to 23 and blue in bits 0 to 7.
  auto red = [&](int y) { return (image.Pixel(25, y) >> 16) & 0xFF; };
  auto blue = [&](int y) { return image.Pixel(25, y) & 0xFF; };
  // The limits leave room because row 0 is already slightly down the gradient: at y = 0.5 the
  // factor is 0.5 / 30, which takes about 4 of 255 from the red.
  EXPECT_GT(red(0), 240);
  EXPECT_LT(blue(0), 15);
  EXPECT_GT(blue(45), 250);
  EXPECT_LT(red(45), 5);
  EXPECT_GT(red(89), 240);
  EXPECT_EQ(graphics.boxBottom, 90);
}

TEST(Gradients, PenWithAGradientStrokesThroughShadings) {
  host::draw::RecordingContext recording;
  MacGdiplus::Graphics graphics(&recording);
  MacGdiplus::Pen pen(kRed, 2);
  pen.SetBrush(BandBrush());
  EXPECT_EQ(pen.penType, 3);
  graphics.DrawLine(pen, 0, 0, 0, 90);
  ASSERT_EQ(recording.calls.size(), 1u);
  // rfind with position 0 matches only at the start of the text, so this tests a prefix and leaves
  // the rest of the recorded call open. The 2 after w is the pen's width.
  EXPECT_EQ(recording.calls[0].rfind("shade-stroke w2", 0), 0u) << recording.calls[0];
}

}  // namespace
