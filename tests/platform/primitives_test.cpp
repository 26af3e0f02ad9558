/*
 * Checks the drawing calls at two levels. Most tests compare the lines of text that a recording
 * context keeps for fills, strokes and text, while the Pixels tests render into an image and look
 * at single pixels. The calls share state in g_Gdi (pen, colour, current context) and the current
 * font, so a test sets or resets these before it draws. The Gdi_ shape and line calls negate y,
 * whereas text and the MacGdiplus calls take it as given. The last test writes a PDF file and
 * reads back its start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/test_support.h"
#include "drawing_fixture.h"
#include "host/cairo_draw.h"
#include "platform/drawing/shapes.h"
#include "platform/platform_globals.h"

namespace {

using Primitives = RecordedDrawing;

TEST_F(Primitives, FillRectIsNormalisedAndFlipped) {
  // A width of -5 from x 10 covers 5 to 10. A height of 8 from y 20 covers 20 to 28, which negated
  // is -28 to -20.
  Gdi_FillRect(10, 20, -5, 8, nullptr);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0], "fill evenodd 0,0,0,1 M 5,-28 L 10,-28 L 10,-20 L 5,-20 Z");
}

TEST_F(Primitives, FillRectOutsideTheRangeDrawsNothing) {
  Gdi_FillRect(-30000, 0, 1000, 10, nullptr);
  // The left edge, INT32_MIN - 95, does not fit 32 bits. If it wrapped to a large positive number,
  // the rectangle would seem to span the whole range and be drawn.
  Gdi_FillRect(INT32_MIN + 5, 0, -100, 10, nullptr);
  EXPECT_TRUE(recording.calls.empty());
  Gdi_FillRect(INT32_MAX, 0, INT32_MIN, 10, nullptr);  // no overflow on the way
  ASSERT_EQ(recording.calls.size(), 1u);
  // The edges are INT32_MAX and INT32_MAX + INT32_MIN = -1, so the left edge stays and the right
  // one is cut to 16383.
  EXPECT_EQ(recording.calls[0], "fill evenodd 0,0,0,1 M -1,-10 L 16383,-10 L 16383,0 L -1,0 Z");
}

TEST_F(Primitives, LinesMoveThePenInViewCoordinates) {
  Gdi_SelectTableColour(11);
  Gdi_MoveTo(0, 0);
  Gdi_LineBy(10, 5, 1, 0, 0, nullptr);
  // The pen is kept with y already negated: a step of 5 up leaves it at -5.
  EXPECT_EQ(g_Gdi.penX, 10);
  EXPECT_EQ(g_Gdi.penY, -5);
  // The width 2.9 is cut to 2, and the cap argument 3 reaches the context as cap 1.
  Gdi_LineTo(20, 30, 2.9f, 3, 0, nullptr);
  Gdi_DottedLineBy(0, -10, 1, 0, 0, nullptr);
  Gdi_DrawSegment(1, 2, 3, 4, 1, 0, 0, nullptr);
  // A segment brings its own start point but still moves the pen to its end. The dotted line
  // before it had ended at y -20.
  EXPECT_EQ(g_Gdi.penY, -4);
  std::vector<std::string> expected = {
      "stroke w1 cap0 join0 0.87,0,0,1 M 0,0 L 10,-5 Z",
      "stroke w2 cap1 join0 0.87,0,0,1 M 10,-5 L 20,-30 Z",
      "stroke w1 cap0 join0 dash[1,3] 0.87,0,0,1 M 20,-30 L 20,-20 Z",
      "stroke w1 cap0 join0 0.87,0,0,1 M 1,-2 L 3,-4 Z",
  };
  EXPECT_EQ(recording.calls, expected);
}

TEST_F(Primitives, ShapesAndSlur) {
  Gdi_DrawRect(0, 0, 10, 20, 0, nullptr);
  // Coordinates are truncated, not rounded: 0.9 becomes 0, 10.7 becomes 10 and 8.9 becomes 8.
  Gdi_FillTriangle(nullptr, 0.9f, 0.5f, 10.7f, 0, 5, 8.9f);
  // The control points lie halfway between the apex and each end, at x 25 and 75. The return curve
  // runs 3 further out (26 + 3 = 29), so the slur is thickest in the middle and tapers to its two
  // ends.
  Gdi_FillSlur(0, 0, 50, 20, 100, 0, 3, nullptr);
  ASSERT_EQ(recording.calls.size(), 3u);
  EXPECT_EQ(recording.calls[0], "stroke w1 cap0 join0 0,0,0,1 M 0,0 L 10,0 L 10,-20 L 0,-20 Z");
  EXPECT_EQ(recording.calls[1], "fill evenodd 0,0,0,1 M 0,0 L 10,0 L 5,-8 L 0,0 Z");
  // Control points beyond the apex by a third of its height: cy = 20 + 6.
  EXPECT_EQ(recording.calls[2], "fill winding 0,0,0,1 M 0,0 C 25,-26 75,-26 100,0 C 75,-29 25,-29 0,0 Z");
}

// The bar's alpha argument 192 is not used while transparencies are drawn: the opacity is.
TEST_F(Primitives, ShadedBarWithAGraphicsFillsFiveBands) {
  MacGdiplus::Graphics graphics(&recording);
  Gdi_SetColour(Gdi_RGB(0, 0, 0));
  Gdi_SetOpacity(128);
  Gdi_DrawShadedBar(0, 0, 10, 10, false, &graphics);
  ASSERT_EQ(recording.calls.size(), 5u);
  // Body rows 3 to 9 lightened by 75: 75/255 = 0.29.
  EXPECT_EQ(recording.calls[0], "fill evenodd 0.29,0.29,0.29,0.5 M 0,-9 L 10,-9 L 10,-2 L 0,-2 Z");
  // The bottom row keeps the set black without lightening. Its alpha is the opacity, 128/255 =
  // 0.5.
  EXPECT_EQ(recording.calls[3], "fill evenodd 0,0,0,0.5 M 0,-1 L 10,-1 L 10,0 L 0,0 Z");
}

TEST_F(Primitives, ShadedBarWithoutAGraphicsRestoresTheColour) {
  Gdi_SetColour(g_ColourBlue);
  Gdi_DrawShadedBar(0, 0, 10, 10, true, nullptr);
  EXPECT_EQ(recording.calls.size(), 5u);  // one fill and four lines
  // The colour is shared with later drawing calls, so the bar must leave it as it found it.
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, g_ColourBlue));
}

TEST_F(Primitives, PathBegunWithoutAGraphicsCollectsTheLines) {
  // Until the path is ended, the line calls add points instead of stroking, so the move and three
  // lines come out as a single fill.
  Gdi_BeginPath(nullptr);
  Gdi_MoveTo(0, 0);
  Gdi_LineTo(10, 0, 1, 0, 0, nullptr);
  Gdi_LineTo(10, 10, 1, 0, 0, nullptr);
  Gdi_LineTo(0, 0, 1, 0, 0, nullptr);
  EXPECT_TRUE(recording.calls.empty());
  Gdi_EndPathFill(nullptr);
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0], "fill evenodd 0,0,0,1 M 0,0 L 10,0 L 10,-10 L 0,0 Z");
}

TEST_F(Primitives, NoContextDrawsNothing) {
  Gdi_SetCurrentContext(nullptr);
  Gdi_FillRect(0, 0, 10, 10, nullptr);
  Gdi_FillCircle(0, 0, 10, 2, nullptr);
  // Here the graphics object exists but its context is null, so testing the pointer alone is not
  // enough.
  MacGdiplus::Graphics none(nullptr);
  Gdi_DrawCircle(0, 0, 5, 1, &none);
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(Primitives, OutlinedTextDrawsEightOutlinesThenTheText) {
  Font_SetFont(u"Helvetica", 0, 12);
  // The text must come last, or the outline copies would cover it. The first copy is offset by (1,
  // 1).
  Gdi_TextOutOutlined(10, 20, u"Hi", g_ColourWhite, g_ColourNearBlack);
  ASSERT_EQ(recording.calls.size(), 9u);
  EXPECT_EQ(recording.calls[0], "text \"Hi\" 11,21 Nimbus Sans 12 b0 i0 u0 0.13,0.13,0.13,1");
  EXPECT_EQ(recording.calls[8], "text \"Hi\" 10,20 Nimbus Sans 12 b0 i0 u0 1,1,1,1");
  RGBColor fore;
  Gdi_GetForeColour(&fore);
  EXPECT_TRUE(Gdi_SameColour(fore, g_ColourWhite));
}

// DrawString takes its length in 16-bit units and draws the converted UTF-8 text, never more than
// the text holds.
TEST_F(Primitives, DrawStringDrawsTheWholeConvertedText) {
  MacGdiplus::Graphics graphics(&recording);
  MacGdiplus::Font font{"Times", 10};
  // The text has 5 units, of which 4 are drawn. Those take 5 bytes in UTF-8, so a length applied
  // after the conversion would cut the last letter in half.
  graphics.DrawString(u"Caf\u00e9s", 4, &font, MacGdiplus::PointF{1, 2}, nullptr);
  graphics.DrawString(u"ab", 50, &font, MacGdiplus::PointF{1, 2}, nullptr);
  // A length of -1 draws the text up to its terminator.
  graphics.DrawString(u"\u6f22\u5b57", -1, &font, MacGdiplus::PointF{1, 2}, nullptr);
  ASSERT_EQ(recording.calls.size(), 3u);
  EXPECT_EQ(recording.calls[0], "text \"Caf\xc3\xa9\" 1,2 Nimbus Roman 10 b0 i0 u0 0,0,0,1");
  EXPECT_EQ(recording.calls[1], "text \"ab\" 1,2 Nimbus Roman 10 b0 i0 u0 0,0,0,1");
  EXPECT_EQ(recording.calls[2], "text \"\xe6\xbc\xa2\xe5\xad\x97\" 1,2 Nimbus Roman 10 b0 i0 u0 0,0,0,1");
}

TEST(TextMeasure, ExtentAndWidthInTheCurrentFont) {
  Font_ResetForTests();
  Font_SetFont(u"Times", 0, 14);
  int width = Font_StringWidth(u"Allegro");
  EXPECT_GT(width, 30);
  EXPECT_LT(width, 70);
  EXPECT_EQ(Font_StringWidth(u""), 0);
  std::int32_t extent[2] = {0, 0};
  // A length past the text's end measures the text, not what follows it.
  EXPECT_EQ(Gdi_GetTextExtent(nullptr, u"Allegro", 99, extent, nullptr), extent[1]);
  EXPECT_EQ(extent[0], width);
  EXPECT_GE(extent[1], 14);
  Gdi_GetTextExtent(nullptr, u"Allegro", 3, extent, nullptr);
  EXPECT_LT(extent[0], width);
  Font_SetTextScale(16);
  Font_SetFont(u"Times", 0, 14);
  // The unscaled width is a whole number, so its rounding error is multiplied by 16 as well. The
  // tolerance of 32 allows two unscaled units.
  EXPECT_NEAR(Font_StringWidth(u"Allegro"), 16 * width, 16 * 2);
  Font_ResetForTests();
}

// Widths past the 16-bit range of the measured rectangle stay the widest width, never negative.
TEST(TextMeasure, TextWiderThanTheRectangleRangeSaturates) {
  Font_ResetForTests();
  Font_SetFont(u"Times", 0, 14);
  // 6000 letters pass 32767 once each is wider than about 5.5 units, which a W at size 14 is.
  const std::u16string longText(6000, u'W');
  Rect rect;
  Font_MeasureString(&rect, longText.c_str());
  EXPECT_EQ(rect.right, INT16_MAX);
  EXPECT_GT(rect.bottom, 0);
  EXPECT_EQ(Font_StringWidth(longText.c_str()), INT16_MAX);
  // The height stays that of a short text: only the width saturates.
  EXPECT_LT(rect.bottom, 100);
  Font_ResetForTests();
}

TEST(TextMeasure, EastAsianTextFallsBackToAnInstalledFont) {
  host::draw::TextFace times;
  times.family = "Times";
  times.size = 14;
  EXPECT_EQ(host::draw::CountMissingGlyphs("Allegro \xe6\xbc\xa2\xe5\xad\x97 \xe3\x81\x8b", times), 0);
  EXPECT_EQ(host::draw::SubstituteFamily(""), "DejaVu Sans");
  EXPECT_EQ(host::draw::SubstituteFamily("Helvetica"), "Nimbus Sans");
  EXPECT_EQ(host::draw::SubstituteFamily("EBGaramond12-Regular.ttf"), "EB Garamond");
}

// The numbers run on from one table to the next: singles starts at 27 - 4 = 23, right after
// tableC[6], and table11 at 38 - 10 = 28, right after singles[4]. Adding or resizing a table
// shifts the handles behind it.
TEST(TextMeasure, FontHandlesAreNumberedInOrder) {
  Font_ClaimHandles();
  EXPECT_EQ(g_FontHandles.first, 0);
  EXPECT_EQ(g_FontHandles.second, 1);
  EXPECT_EQ(g_FontHandles.tableA[0], 2);
  EXPECT_EQ(g_FontHandles.tableC[6], 22);
  EXPECT_EQ(g_FontHandles.singles[4], 27);
  EXPECT_EQ(g_FontHandles.table11[10], 38);
  EXPECT_EQ(g_FontHandles.last, 39);
}

// Pixels through the Cairo backend.
class Pixels : public ::testing::Test {
 protected:
  void SetUp() override {
    Gdi_ResetForTests();
    Gdi_SetCurrentContext(&image.context());
  }
  // TearDown runs before the image member is destroyed, so the reset happens while the context
  // still exists.
  void TearDown() override { Gdi_ResetForTests(); }
  host::draw::ImageTarget image{100, 100};
};

// Anything but opaque white counts, so a partly covered edge pixel is inked too.
bool Inked(host::draw::ImageTarget& image, int x, int y) { return image.Pixel(x, y) != 0xFFFFFFFFu; }

// Lines are stroked as closed two-point paths, the Z in the recorded strokes, and caps apply to
// open ends only.
TEST_F(Pixels, LineEndsFlatWhateverItsCaps) {
  Gdi_MoveTo(20, -50);
  Gdi_LineTo(60, -50, 9, 3, 0, nullptr);
  EXPECT_TRUE(Inked(image, 40, 50));
  EXPECT_TRUE(Inked(image, 21, 52));
  EXPECT_FALSE(Inked(image, 17, 50));  // a round cap would reach x = 15.5
  EXPECT_FALSE(Inked(image, 63, 50));
}

TEST_F(Pixels, StarIsEvenOddUnlessWinding) {
  MacGdiplus::Graphics graphics(&image.context());
  const MacGdiplus::Point star[5] = {{50, 5}, {77, 90}, {5, 35}, {95, 35}, {23, 90}};
  MacGdiplus::SolidBrush brush(MacGdiplus::Color(255, 0, 0, 0));
  graphics.FillPolygon(&brush, star, 5);
  // The outline winds twice around the centre: an even count leaves it empty, while the winding
  // rule fills it. This must be checked before the second fill, which draws over the same image.
  EXPECT_FALSE(Inked(image, 50, 50));
  EXPECT_TRUE(Inked(image, 50, 15));
  graphics.FillPolygonWithMode(&brush, star, 5, 1);
  EXPECT_TRUE(Inked(image, 50, 50));
  graphics.FillPolygon(&brush, star, 1);
}

TEST_F(Pixels, CircleAndFilledCircle) {
  Gdi_FillCircle(30, -30, 10, 2, nullptr);
  EXPECT_TRUE(Inked(image, 30, 30));
  EXPECT_FALSE(Inked(image, 30, 45));
  Gdi_DrawCircle(70, -70, 10, 1, nullptr);
  EXPECT_FALSE(Inked(image, 70, 70));
  EXPECT_TRUE(Inked(image, 80, 70));
}

TEST(GraphicsObjects, PenWidthIsTruncatedToAtLeastOne) {
  MacGdiplus::Color black(255, 0, 0, 0);
  EXPECT_EQ(MacGdiplus::Pen(black, 0.7f).width, 1.0f);
  EXPECT_EQ(MacGdiplus::Pen(black, 2.9f).width, 2.0f);
  EXPECT_EQ(MacGdiplus::Pen(black, -3).width, 1.0f);
}

TEST(GraphicsObjects, OnePointPolygonAndTextHintDrawNothing) {
  host::draw::RecordingContext recording;
  MacGdiplus::Graphics graphics(&recording);
  MacGdiplus::SolidBrush brush(MacGdiplus::Color(255, 0, 0, 0));
  MacGdiplus::Point one{3, 3};
  graphics.FillPolygon(&brush, &one, 1);
  graphics.FillPath(nullptr, MacGdiplus::GraphicsPath(0));
  graphics.SetTextRenderingHint(3);
  EXPECT_TRUE(recording.calls.empty());
  graphics.SetTextRenderingHint(4);
  EXPECT_EQ(recording.calls, std::vector<std::string>{"font-smoothing on"});
}

TEST(GraphicsObjects, AddLineContinuesAFigureWhenTheLinesMeet) {
  MacGdiplus::GraphicsPath path(0);
  // The second line starts where the first ended, so only its end is added. The third starts
  // elsewhere and opens a new figure.
  path.AddLine(MacGdiplus::Point{0, 0}, MacGdiplus::Point{5, 0});
  path.AddLine(MacGdiplus::Point{5, 0}, MacGdiplus::Point{5, 5});
  path.AddLine(MacGdiplus::Point{9, 9}, MacGdiplus::Point{1, 1});
  EXPECT_EQ(host::draw::FormatPath(path.GetHandle()), "M 0,0 L 5,0 L 5,5 M 9,9 L 1,1");
}

}  // namespace

namespace {

TEST(PdfPages, TwoPagesWrittenAsOneFile) {
  std::string path = (melo_test::TestHome() / "pages.pdf").string();
  {
    host::draw::PdfTarget pdf(path, 595, 842);
    ASSERT_TRUE(pdf.ok());
    Gdi_ResetForTests();
    Gdi_SetCurrentContext(&pdf.context());
    // Rows -60 to -10 are negated to 10 to 60, which puts the rectangle on the page.
    Gdi_FillRect(10, -10, 100, -50, nullptr);
    pdf.NextPage();
    Font_SetFont(u"Times", 0, 12);
    Gdi_TextOut(nullptr, 20, 40, u"Page two", -1, nullptr);
    // The current context belongs to pdf, which ends with this block, so it is cleared first.
    Gdi_SetCurrentContext(nullptr);
    EXPECT_TRUE(pdf.Finish());
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  // The fifth byte stays zero and terminates the four that are read.
  char magic[5] = {};
  EXPECT_EQ(std::fread(magic, 1, 4, file), 4u);
  std::fclose(file);
  EXPECT_STREQ(magic, "%PDF");
  // A path that cannot be opened shows up as a false result from Finish.
  host::draw::PdfTarget nowhere("/no/such/folder/x.pdf", 100, 100);
  EXPECT_FALSE(nowhere.Finish());
}

}  // namespace
