/*
 * Checks the score drawing primitives against a recording drawing layer, which keeps each device
 * call as a line of text, and checks the numbers that the scaling, box and curve helpers return.
 * The tests steer the code through shared global state: zoom, the printing switch, the clip box,
 * the measuring flag and the current colour and staff. That state has to be set before a primitive
 * is called, since the expected output depends on it. Score y grows upwards and device y
 * downwards, so y changes sign in the recorded paths.
 */
#include <gtest/gtest.h>

#include "platform/platform_globals.h"
#include "render/render_globals.h"
#include "render/text_styles.h"
#include "render_fixture.h"
#include "score/score_document.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

using Primitives = ScoreDrawing;

TEST_F(Primitives, DeviceUnitsRoundHalfAwayFromZero) {
  g_ScoreZoom.screenZoom = 1;
  // Rounding by floor(x + 0.5) would give -2 here, and 0 for the -0.5 below; negative halves must
  // move away from zero too.
  EXPECT_EQ(ScoreToDeviceX(-2.5), -3);
  EXPECT_EQ(ScoreToDeviceX(2.5), 3);
  EXPECT_EQ(ScoreToDeviceX(2.49), 2);
  EXPECT_EQ(ScoreToDeviceY(-0.5), -1);
  EXPECT_EQ(ScoreToDeviceLength(10), 10);
  // Print multiplies by 16 on top of the zoom: 2.5 x 1 x 16 = 40.
  SetScorePrinting(true);
  EXPECT_EQ(GetTextScale(), 16);
  EXPECT_EQ(ScoreToDeviceX(2.5), 40);
  EXPECT_NEAR(GetDevicePixel(), 1.0 / 16, 1e-12);
  g_ScoreZoom.screenZoom = 1.33;
  EXPECT_EQ(ScoreToDeviceLength(1), 21);  // 1.33 x 16 = 21.28
}

// At zoom 1.33 a width of 0.5 would be 0.665 window units and is raised to 1.01 with its sign
// kept, while 0.8 gives 1.064 and passes unchanged. In print 0.665 stays.
TEST_F(Primitives, MinimumLineWidthOnScreenOnly) {
  struct Case {
    bool printing;
    double width, zoom, expectedWindowUnits;
  } const table[] = {
      {false, 0.5, 1.33, 1.01}, {false, -0.5, 1.33, -1.01},    {false, 0.8, 1.33, 0.8 * 1.33},
      {false, 2, 1, 2},         {true, 0.5, 1.33, 0.5 * 1.33},
  };
  for (const Case& c : table) {
    SetScorePrinting(c.printing);
    g_ScoreZoom.screenZoom = c.zoom;
    EXPECT_NEAR(DocLengthToScreen(EnforceMinLineWidth(c.width)), c.expectedWindowUnits, 1e-9)
        << c.width << " " << c.printing;
  }
}

TEST_F(Primitives, LinesAndRectanglesReachTheDrawingLayer) {
  g_ScoreZoom.screenZoom = 1;
  SelectScoreColour(7);
  ScoreLine(0, 0, 10, 5, 0.5);
  ScoreFillRect(2, 4, 6, -3);
  ScoreFillCircle(10, 10, 3);
  ScoreFillSlur(0, 0, 50, 20, 100, 0, 2);
  ScoreFillQuad(0, 0, 20, 10, 2);
  EXPECT_EQ(recording.calls[0], "stroke w1 cap0 join0 0,0,0,1 M 0,0 L 10,-5 Z");
  // The negative height runs downwards from y 4 to y 1, which is -4 to -1 on the device.
  EXPECT_EQ(recording.calls[1], "fill evenodd 0,0,0,1 M 2,-4 L 8,-4 L 8,-1 L 2,-1 Z");
  EXPECT_EQ(CountCalls("fill winding"), 1);  // the slur
  // The beam segment: four outline strokes and one filled path from the lower to the upper edge.
  EXPECT_EQ(recording.calls.back(), "fill evenodd 0,0,0,1 M 0,-2 L 0,0 L 20,-10 L 20,-12 L 0,-2 Z");
}

TEST_F(Primitives, FilledRectanglesAreCutToTheClipBoxOnScreen) {
  g_ScoreZoom.screenZoom = 1;
  g_ScoreDraw.clipLeft = 0;
  g_ScoreDraw.clipRight = 100;
  g_ScoreDraw.clipTop = 0;
  g_ScoreDraw.clipBottom = -100;
  ScoreFillRect(-50, 10, 80, -30);   // cut to x 0..30, y 0..-20
  // Cutting x 200..220 at the right edge 100 would put the right side left of the left one, so an
  // empty result has to be dropped.
  ScoreFillRect(200, -10, 20, -10);  // wholly outside: nothing, not a turned-over rectangle
  ASSERT_EQ(recording.calls.size(), 1u);
  EXPECT_EQ(recording.calls[0], "fill evenodd 0,0,0,1 M 0,0 L 30,0 L 30,20 L 0,20 Z");
  // The clip box does not apply in print: the rectangle dropped above is now drawn.
  SetScorePrinting(true);
  ScoreFillRect(200, -10, 20, -10);
  EXPECT_EQ(recording.calls.size(), 2u);
}

// A measuring pass lays out without a single device call.
TEST_F(Primitives, MeasuringPassMakesNoDeviceCall) {
  // A single primitive that ignored this flag would leave a record and fail the last check.
  g_ScoreDraw.measuring = 1;
  ScoreFillRect(0, 0, 10, -10);
  ScoreDrawRect(0, 0, 10, -10);
  ScoreLine(0, 0, 10, 10, 1);
  ScoreDottedLine(0, 0, 10, 10, 1);
  ScoreFillQuad(0, 0, 10, 10, 2);
  ScoreDrawCircle(0, 0, 5);
  ScoreFillCircle(0, 0, 5);
  ScoreFillSlur(0, 0, 5, 5, 10, 0, 1);
  ScoreDrawText(u"abc", 0, 0);
  ScorePlotDot(0, 0);
  PlotGlyph("chead", 0, -1, 0, 0);
  PlotGlyphIfVisible("sharp", 0, -1, 0, 0);
  DrawTimeSigNumber(0, 0, 34);
  DrawRepeatDots(0, 0, 3);
  DrawBarStroke(7, 0, 0, 0, 10, 0, 10, 1);
  PlotCubicBezier({0, 0}, {10, 10}, {20, 10}, {30, 40});
  EXPECT_EQ(DrawRichText(u"Allegro \x04 = 120", 7, 14, nullptr, true, false, 0, 0, true, -1), 0);
  EXPECT_EQ(DrawStyledTextRun(u"x", 7, 2, false, false, false, 0, 0, true, false, false), 0);
  EXPECT_TRUE(recording.calls.empty());
}

TEST_F(Primitives, PrintingTurnsSelectionAndHoverColoursBlack) {
  g_ScoreViewFacts.selectionColour = 56;
  g_ScoreViewFacts.hoverColour = 25;
  for (int index : {56, 25}) {
    SetScorePrinting(false);
    SelectScoreColour(index);
    EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, ColourTable[index]));
    SetScorePrinting(true);
    SelectScoreColour(index);
    EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, ColourTable[7])) << index;
    ScoreFillRect(0, 0, 1, -1);
    EXPECT_EQ(recording.calls.back().rfind("fill evenodd 0,0,0,1", 0), 0u);
  }
  // Printing is still on from the loop's last turn, so this shows that only the two configured
  // indexes are replaced.
  SelectScoreColour(11);  // other colours stay
  EXPECT_TRUE(Gdi_SameColour(g_Gdi.colour, ColourTable[11]));
}

TEST_F(Primitives, SizesOnScreenInPrintAndOnReducedStaves) {
  // A reduced staff takes 2/3 of the full size: line spacing 6 becomes 4, beam thickness 2 becomes
  // 4/3.
  g_ScoreDocument.descriptors[2].reducedSize = 1;
  EXPECT_EQ(GetBeamThickness(), 2);
  EXPECT_EQ(GetStaffLineSpacing(1), 6);
  EXPECT_EQ(GetStaffLineSpacing(2), 4);
  SetCurrentStaff(0, 2);
  EXPECT_NEAR(GetBeamThickness(), 4.0 / 3, 1e-12);
  // 10 x 2/3 = 6.67 is cut to 6, not rounded to 7.
  EXPECT_EQ(ScaleIntForStaffSize(10), 6);
  EXPECT_EQ(GetGlyphSizeIndex(), 1);
  SetCueSize(true);
  EXPECT_EQ(GetGlyphSizeIndex(), 2);
  // The cue factor is applied alone: reducing for the staff as well would give 4.
  EXPECT_EQ(ScaleIntForCue(10), 6);
  SetCurrentStaff(0, 1);
  SetScorePrinting(true);
  EXPECT_EQ(GetBeamThickness(), 2.38);
  EXPECT_EQ(GetThickBarlineWidth(), 3.5);
  EXPECT_NEAR(ScaleMusicFontSize(true, 19), 24, 1e-12);
  EXPECT_NEAR(ScaleMusicFontSize(false, 19), 24 * 1.33, 1e-12);
}

TEST_F(Primitives, ObjectBoxesStopAt4096AndHaveAMinimumSize) {
  for (int i = 0; i < kMaxObjectBoxes + 5; ++i) AddObjectBox(i % 100, i % 100 + 5, -10, -2, 0, 1, i);
  EXPECT_EQ(g_ScorePageBoxes.count, kMaxObjectBoxes);
  // The five surplus calls must not overwrite the last entry.
  EXPECT_EQ(g_ScorePageBoxes.boxes[kMaxObjectBoxes - 1].offset, kMaxObjectBoxes - 1);
  ClearScorePageBoxes();
  // The box is 1 wide and 0 high; both grow to 2 by moving the right and bottom edges, and the
  // row's bottom lies 1 further at 8.
  AddObjectBox(10, 11, 5, 5, 3, 1, 0);
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].right, 12);
  EXPECT_EQ(g_ScorePageBoxes.boxes[0].bottom, 7);
  EXPECT_EQ(g_ScorePageBoxes.rowBottom[3], 8);
  AddObjectBox(0, 10, 0, 10, 99, 1, 0);  // a row past the table: the box only
  EXPECT_EQ(g_ScorePageBoxes.count, 2);
  // Entry 7 is past the count of 2 and the next call's -1 is below zero; both must leave the table
  // alone.
  SetObjectBox(0, 50, 0, 50, 1, 7);  // no such entry
  ShiftObjectBox(0, 50, 0, 50, 1, -1);
  SetObjectBox(1, 40, 2, 30, 1, 1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[1].right, 40);
  // The edges become differences, taken in opposite directions for x and y: left 0 - 1 = -1, right
  // 50 - 40 = 10, top 2 - 1 = 1, bottom 30 - 5 = 25.
  ShiftObjectBox(0, 50, 1, 5, 1, 1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[1].left, -1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[1].right, 10);
  EXPECT_EQ(g_ScorePageBoxes.boxes[1].top, 1);
  EXPECT_EQ(g_ScorePageBoxes.boxes[1].bottom, 25);
}

TEST_F(Primitives, GlyphsOutsideTheRepaintAreaAreSkippedOnScreen) {
  g_ScoreZoom.screenZoom = 1;
  SetScoreClipBox(IntRect{0, 100, 200, 300});  // top, left, bottom, right
  // The clip box reaches 25 units left of the repaint area, so a glyph at x 76 is drawn and one at
  // 74 is skipped.
  EXPECT_EQ(g_ScoreDraw.clipLeft, 75);
  PlotGlyphIfVisible("chead", 0, -1, 100 - 24, -50);
  EXPECT_EQ(CountCalls("glyph "), 1);
  PlotGlyphIfVisible("chead", 0, -1, 100 - 26, -50);
  EXPECT_EQ(CountCalls("glyph "), 1);
  SetScorePrinting(true);
  PlotGlyphIfVisible("chead", 0, -1, 100 - 26, -50);
  EXPECT_EQ(CountCalls("glyph "), 2);
  // An unknown name draws nothing, even in print where no clipping could hide it.
  PlotGlyph("nosuchglyph", 0, -1, 0, 0);
  EXPECT_EQ(CountCalls("glyph "), 2);
}

TEST_F(Primitives, SmallDotsOnScreenAreSquares) {
  struct Case {
    double zoom;
    bool printing;
    const char* expected;
  } const table[] = {{1.33, false, "fill "}, {2, false, "glyph "}, {1.33, true, "glyph "}};
  for (const Case& c : table) {
    // Each case needs an empty record, as the checks below look at the first call only.
    recording.calls.clear();
    g_ScoreZoom.screenZoom = c.zoom;
    SetScorePrinting(c.printing);
    PlotGlyph("dot", 0, -1, 10, -10);
    ASSERT_EQ(recording.calls.size(), 1u);
    EXPECT_EQ(recording.calls[0].rfind(c.expected, 0), 0u) << recording.calls[0];
  }
}

TEST_F(Primitives, TimeSignatureDigitsBarStrokesAndRepeatDots) {
  g_ScoreZoom.screenZoom = 2;
  DrawTimeSigNumber(0, -20, 12);
  EXPECT_EQ(CountCalls("glyph "), 2);
  // The returned x is 5 past the start, and the two dots bring the running glyph count from 2 to
  // 4.
  EXPECT_EQ(DrawRepeatDots(10, 0, 3), 15);
  EXPECT_EQ(CountCalls("glyph "), 4);
  recording.calls.clear();
  EXPECT_EQ(DrawBarStroke(7, 0, 50, 0, 10, 20, 8, 1), 54);
  EXPECT_EQ(recording.calls.size(), 2u);
}

TEST_F(Primitives, CurvePointStackAndFlattening) {
  ClearCurvePoints();
  for (int i = 0; i < 250; ++i) PushCurvePoint(i, -i);
  // The count stops at 199, yet the top is still the newest point, 249.
  EXPECT_EQ(CurvePointCount(), 199);
  EXPECT_EQ(PeekCurvePoint().x, 249);
  PointList points;
  FlattenCubicBezier({0, 0}, {0, 10}, {10, 20}, {10, 30}, &points);
  EXPECT_EQ(points.front().x, 0);
  EXPECT_NEAR(points.back().y, 30, 1e-3);
  EXPECT_LE(points.size(), 33u);
  PointList flat;
  // With all control points on one line the result shrinks to a single point, so callers cannot
  // rely on having two.
  FlattenCubicBezier({0, 0}, {5, 0}, {10, 0}, {20, 0}, &flat);
  EXPECT_EQ(flat.size(), 1u);
  PlotCubicBezier({0, 0}, {0, 10}, {10, 20}, {10, 40});
  EXPECT_EQ(CountCalls("stroke"), 10);  // s = 1 / 10
}

}  // namespace
