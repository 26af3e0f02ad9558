// Beam lines, beam groups with stems and stubs, slur curves, clef octave marks and accidental
// widths, drawn into a recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "render/beam_drawing.h"
#include "render/clef_glyphs.h"
#include "render/spanning_symbols.h"
#include "staff_object_fixture.h"

namespace {

using BeamsAndCurves = StaffObjects;

TEST(FitBeamLineTest, SlopesAreLimitedAndFlattenedAboutTheGroupMiddle) {
  struct Case {
    double x0, x1, y0, y1;
    bool mixed, unlimited;
    double slope, intercept;
    bool limited;
  } const table[] = {
      {0, 40, 0, 4, false, false, 0.1, 0, false},  // between 1/12 and 1/6: kept
      {0, 40, 0, 2, false, false, 0, 1, true},     // under 1/12: flat, turned about x 20
      {0, 40, 0, 20, false, false, 1.0 / 6, 20 * (0.5 - 1.0 / 6), true},
      {0, 40, 0, 20, true, false, 1.0 / 3, 20 * (0.5 - 1.0 / 3), true},  // mixed stems allow 1/3
      {0, 40, 0, 6, true, false, 0, 3, true},                            // 0.15 is under half of 1/3
      {0, 40, 0, 20, false, true, 0.5, 0, false},                        // unlimited
      {1000, 1040, -200, -196, false, false, 0.1, -300, false},          // far from the origin
      {10, 10, 0, 5, false, false, 0, 0, false},                         // one x: no line
  };
  for (const Case& c : table) {
    const double x[2] = {c.x0, c.x1}, y[2] = {c.y0, c.y1};
    double slope = -1, intercept = -1;
    EXPECT_EQ(FitBeamLine(x, y, 2, &slope, &intercept, c.mixed, c.unlimited), c.limited)
        << c.x0 << " " << c.y1;
    EXPECT_NEAR(slope, c.slope, 1e-9) << c.x0 << " " << c.y1;
    EXPECT_NEAR(intercept, c.intercept, 1e-9) << c.x0 << " " << c.y1;
  }
}

// The highest point (smallest window y) of the first recorded fill that reaches x.
double BeamTopAt(const std::vector<std::vector<RecordedPoint>>& fills, double x) {
  for (const auto& fill : fills) {
    double top = 1e9;
    bool reaches = false;
    for (const RecordedPoint& p : fill) {
      if (std::fabs(p.x - x) < 0.01) reaches = true, top = std::min(top, p.y);
    }
    if (reaches) return top;
  }
  return 1e9;
}

TEST_F(BeamsAndCurves, TwoEighthsStemsUpKeepASteadySlopeAndClearTheStems) {
  struct Case {
    double rise, beamAtLeft, beamAtRight;
  } const table[] = {
      {4, 6, 10},  // kept slope, moved 6 units up
      {2, 2, 2},   // flattened, raised to the higher stem end only
  };
  for (const Case& c : table) {
    recording.calls.clear();
    const double x[2] = {0, 40}, y[2] = {0, c.rise};
    const std::uint8_t beams[2] = {1, 1}, down[2] = {0, 0}, colours[2] = {7, 7};
    DrawBeamGroup(x, y, beams, down, true, 2, colours, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 7,
                  false);
    const auto fills = Paths("fill evenodd");
    ASSERT_EQ(fills.size(), 1u) << c.rise;
    EXPECT_NEAR(BeamTopAt(fills, 0), -c.beamAtLeft, 0.51) << c.rise;
    EXPECT_NEAR(BeamTopAt(fills, 40), -c.beamAtRight, 0.51) << c.rise;
    const auto stems = Paths("stroke");
    ASSERT_EQ(stems.size(), 6u);  // the two stems, then the four outline strokes of the beam
    EXPECT_NEAR(stems[0][1].y, -c.beamAtLeft, 0.51);  // from the stem end up to the beam
  }
}

TEST_F(BeamsAndCurves, ASixteenthBetweenEighthsGetsAStubOfAtMostEightUnits) {
  const double x[3] = {0, 12, 24}, y[3] = {0, 0, 0};
  const std::uint8_t beams[3] = {1, 2, 1}, down[3] = {0, 0, 0}, colours[3] = {7, 7, 7};
  DrawBeamGroup(x, y, beams, down, true, 3, colours, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 7,
                false);
  const auto fills = Paths("fill evenodd");
  ASSERT_EQ(fills.size(), 3u);  // two full beams and the stub
  double left = 1e9, right = -1e9;
  for (const RecordedPoint& p : fills[2]) left = std::min(left, p.x), right = std::max(right, p.x);
  EXPECT_NEAR(left, 4, 0.01);  // points left: the note before has only one beam fewer
  EXPECT_NEAR(right, 12, 0.01);
}

TEST_F(BeamsAndCurves, ALoneBeamedNoteDrawsStubsAndItsMarks) {
  const double x[1] = {50}, y[1] = {-10};
  const std::uint8_t beams[1] = {2}, down[1] = {1}, colours[1] = {7};
  double markX[1] = {50};
  const double markY[1] = {-20};
  const std::int32_t flags[1] = {4};  // tenuto
  DrawBeamGroup(x, y, beams, down, false, 1, colours, nullptr, markX, markY, flags, 1, nullptr, 7, false);
  const auto fills = Paths("fill evenodd");
  ASSERT_EQ(fills.size(), 2u);
  for (const auto& fill : fills) {
    double left = 1e9;
    for (const RecordedPoint& p : fill) left = std::min(left, p.x);
    EXPECT_NEAR(left, 42, 0.01);  // 8 units to the left
  }
  EXPECT_EQ(Glyphs("tenuto").size(), 1u);
  EXPECT_EQ(markX[0], -100);  // drawn and cleared
}

TEST_F(BeamsAndCurves, SlurCurvatureIsLimitedOverLongSpans) {
  struct Case {
    int curvature;
    double x1, top, bottom;
  } const table[] = {
      {60 | 0x80, 90, 20 * 90.0 / 127, 0},  // 60 limited to 60 / 3 = 20, above
      {60, 90, 0, -20 * 90.0 / 127},        // below
      {60 | 0x80, 4, 60 * 11.0 / 127, 0},   // ends 4 pixels apart move 3.5 units apart each
      {127 | 0x80, 90, 0, 0},               // height limit 0 (a tie's flat curve)
  };
  for (const Case& c : table) {
    double top = 0, bottom = 0;
    const double limit = c.curvature == (127 | 0x80) ? 0 : -1;
    DrawSlurCurve(64, c.curvature, 0, c.x1, 0, 0, &top, &bottom, limit);
    EXPECT_NEAR(top, c.top, 1e-6) << c.curvature << " " << c.x1;
    EXPECT_NEAR(bottom, c.bottom, 1e-6) << c.curvature << " " << c.x1;
  }
  EXPECT_EQ(CountCalls("fill winding"), 4);
}

TEST_F(BeamsAndCurves, ClefOctaveMarksAndAccidentalWidths) {
  struct Case {
    int type;
    bool small;
    double height, width;
    const char* glyph;
  } const table[] = {
      {1, false, 10, 0, "clefs8"},  {2, false, 0, 9, "clefs8"},   {3, false, 9, 0, "clefs15"},
      {4, false, 0, 10, "clefs15"}, {1, true, 6.66, 0, "clefs8"}, {4, true, 0, 6.66, "clefs15"},
      {5, false, 0, 0, nullptr},
  };
  for (const Case& c : table) {
    recording.calls.clear();
    double y = 0, x = 0;
    DrawClefOctaveMark(c.type, &y, &x, 7, c.small, 10, 20, 30, 40);
    EXPECT_NEAR(y, c.height, 1e-9) << c.type;
    EXPECT_NEAR(x, c.width, 1e-9) << c.type;
    if (c.glyph != nullptr) {
      EXPECT_EQ(Glyphs(c.glyph).size(), 1u) << c.type;
    } else {
      EXPECT_TRUE(recording.calls.empty());
    }
  }
  const int widths[9] = {0, 7, 8, 7, 10, 13, 14, 14, 0};
  for (int code = 0; code <= 8; ++code) EXPECT_EQ(GetAccidentalWidth(code), widths[code]) << code;
}

}  // namespace
