/*
 * Checks how colours are built, compared, looked up in the table and palette and blended by
 * opacity, and how an extent is cut to the drawing range. The current colour, text colour, opacity
 * and transparency setting live in the global g_Gdi, so the tests that change them call
 * Gdi_ResetForTests first.
 */
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "platform/platform_globals.h"

namespace {

TEST(Colours, RgbComponentsAreEightBitTimes257) {
  RGBColor c = Gdi_RGB(255, 128, 0);
  EXPECT_EQ(c.red, 65535);
  // 128 x 257 = 32896; the factor maps 255 exactly to 65535, and the byte can be read back
  // unchanged.
  EXPECT_EQ(c.green, 32896);
  EXPECT_EQ(c.blue, 0);
  EXPECT_EQ(Gdi_GetRValue(c), 255);
  EXPECT_EQ(Gdi_GetGValue(c), 128);
  EXPECT_TRUE(Gdi_SameColour(c, Gdi_RGB(255, 128, 0)));
  EXPECT_FALSE(Gdi_SameColour(c, Gdi_RGB(255, 128, 1)));
  EXPECT_TRUE(Gdi_SameColour(g_ColourScarlet, Gdi_RGB(255, 80, 83)));
}

TEST(Colours, TableAndPaletteEntries) {
  Gdi_ResetForTests();
  struct Case {
    int entry, r, g, b;
  } const table[] = {{0, 255, 255, 255},  {8, 0, 0, 80},   {17, 255, 255, 255}, {18, 153, 153, 153},
                     {19, 232, 232, 232}, {20, 0, 0, 0},   {22, 0, 0, 0},       {27, 8, 85, 151},
                     {32, 255, 255, 255}, {40, 0, 0, 128}, {63, 128, 0, 128},   {72, 0, 0, 128},
                     {95, 128, 0, 128}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.entry);
    EXPECT_TRUE(Gdi_SameColour(ColourTable[c.entry], Gdi_RGB(c.r, c.g, c.b)));
  }
  // Selecting a table entry sets both the current and the text colour.
  Gdi_SelectTableColour(19);
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, Gdi_RGB(232, 232, 232)));
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.foreColour, Gdi_RGB(232, 232, 232)));
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[1], Gdi_RGB(220, 220, 214)));
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[2], ColourTable[2]));
  // Palette and table indexes are not interchangeable: palette entry 2 equals table entry 2, but
  // entry 33 equals table entry 65.
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[33], ColourTable[65]));
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[64], Gdi_RGB(0, 0, 0)));
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[95], Gdi_RGB(247, 247, 181)));
  EXPECT_TRUE(Gdi_SameColour(ScreenPalette[96], Gdi_RGB(0, 0, 0)));
}

TEST(Colours, TableColourOutsideTheTableIsIgnored) {
  Gdi_ResetForTests();
  Gdi_SetColour(g_ColourRed);
  // Both indexes lie just outside the table, and the red set before must survive them.
  Gdi_SelectTableColour(96);
  Gdi_SelectTableColour(-1);
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, g_ColourRed));
}

TEST(Colours, ForeColourIsSeparateFromTheCurrentColour) {
  Gdi_ResetForTests();
  Gdi_SetColour(g_ColourBlue);
  RGBColor text = g_ColourGreen;
  // Set after the blue, so a call that also wrote the current colour would be noticed.
  Gdi_SetForeColour(&text);
  RGBColor out;
  Gdi_GetForeColour(&out);
  EXPECT_TRUE(Gdi_SameColour(out, g_ColourGreen));
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, g_ColourBlue));
}

// Gdi_MakeColour: translucent with the setting on, blended towards white with it off.
TEST(Colours, OpacityRules) {
  // In the rows with the setting off, m is (255 - opacity) x alphaArgument, and each byte moves
  // towards 255 by m / 65025 of the distance, cut to a whole number. Opacity 128 with alpha 128
  // gives m = 16256, so 200, 100, 0 becomes 213, 138, 63.
  struct Case {
    bool transparencies;
    int opacity, alphaArgument;
    int r, g, b, a;  // expected bytes
  } const table[] = {
      {true, 255, 255, 200, 100, 0, 255},  // opacity 255: the plain colour, opaque
      {false, 255, 255, 200, 100, 0, 255},
      {true, 128, 192, 200, 100, 0, 128},   // on: the opacity is the alpha, the argument unused
      {false, 0, 0, 200, 100, 0, 255},      // off, a pen at opacity 0: unchanged and opaque
      {false, 0, 255, 255, 255, 255, 255},  // off, a filled rectangle at opacity 0: white
      // off, opacity 128, alpha 128: m = 127 x 128; v + m (255 - v) / 65025
      {false, 128, 128, 200 + 127 * 128 * 55 / 65025, 100 + 127 * 128 * 155 / 65025, 127 * 128 * 255 / 65025,
       255},
  };
  for (const Case& c : table) {
    Gdi_ResetForTests();
    g_Gdi.drawTransparencies = c.transparencies;
    Gdi_SetOpacity(static_cast<std::uint8_t>(c.opacity));
    MacGdiplus::Color out;
    Gdi_MakeColour(&out, 200, 100, 0, c.alphaArgument);
    SCOPED_TRACE(testing::Message() << c.transparencies << " " << c.opacity << " " << c.alphaArgument);
    EXPECT_EQ(out.red, c.r);
    EXPECT_EQ(out.green, c.g);
    EXPECT_EQ(out.blue, c.b);
    EXPECT_EQ(out.alpha, c.a);
    // The same alpha must also be given as a fraction: 128 is about 0.502.
    EXPECT_FLOAT_EQ(out.alphaF, c.a / 255.0f);
  }
}

TEST(Colours, ClipExtentCases) {
  // Start and end are each limited to -16383..16383 and the extent is worked out again from them.
  // For x = -20000 and dx = 30000 the end is 10000, the start becomes -16383 and dx 26383. An
  // extent wholly on one side of the range leaves nothing, and a negative one keeps its sign.
  struct Case {
    int x, y, dx, dy;
    bool left;
    int ox, oy, odx, ody;
  } const table[] = {
      {-20000, 0, 30000, 10, true, -16383, 0, 26383, 10},
      {-20000, 0, 1000, 10, false, 0, 0, 0, 0},
      {100, 0, 20000, 10, true, 100, 0, 16283, 10},
      {20000, 0, -1000, 10, false, 0, 0, 0, 0},
      {20000, 0, -10000, 10, true, 16383, 0, -6383, 10},
      {0, -30000, 10, 40000, true, 0, -16383, 10, 26383},
      {5, 5, 10, 10, true, 5, 5, 10, 10},
      {0, 0, -20000, 0, true, 0, 0, -16383, 0},
      {2147483000, 0, 2147483000, 0, false, 0, 0, 0, 0},  // no overflow at the int limits
  };
  for (const Case& c : table) {
    int x = c.x, y = c.y, dx = c.dx, dy = c.dy;
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.dx << "," << c.dy);
    ASSERT_EQ(Gdi_ClipExtent(&x, &y, &dx, &dy), c.left);
    // When nothing is left, the expected numbers in the row are only placeholders and are not
    // compared.
    if (!c.left) continue;
    EXPECT_EQ(x, c.ox);
    EXPECT_EQ(y, c.oy);
    EXPECT_EQ(dx, c.odx);
    EXPECT_EQ(dy, c.ody);
  }
}

}  // namespace
