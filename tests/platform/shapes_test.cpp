/*
 * Checks the geometry behind the drawing calls without any drawing context: circle segments,
 * rectangles, point tests, flattened curves and polygons cut into triangles. Curves and triangles
 * are returned in a PointList, where three points in a row make one triangle, so the tests walk it
 * in threes. They judge a triangulation by its total area and by points that must stay outside,
 * not by which cuts were chosen.
 */
#include "platform/drawing/shapes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/platform_globals.h"

namespace {

TEST(Shapes, CircleSegments) {
  struct Case {
    // The counts stay between 4 and 48: small radii and the negative one get 4, and radius 20 at
    // quality 2 gets 48, where radius 5 already has 40.
    int radius, quality, segments;
  } const table[] = {{1, 0, 4}, {3, 0, 4}, {5, 0, 5}, {5, 2, 40}, {10, 4, 40}, {20, 2, 48}, {-7, 2, 4}};
  for (const Case& c : table) {
    EXPECT_EQ(Gdi_CircleSegments(c.radius, static_cast<std::uint8_t>(c.quality)), c.segments)
        << c.radius << " " << c.quality;
  }
  Gdi_BuildCircleTables();
  EXPECT_TRUE(g_CircleTables.built);
  EXPECT_NEAR(g_CircleTables.cosines[0][0], 0, 1e-6);  // n = 4: first point at 90 degrees
  EXPECT_NEAR(g_CircleTables.sines[0][0], 1, 1e-6);
  // Point i lies at (i + 1) / n of a turn, so the last of 48 points, index 47, is back at angle 0.
  EXPECT_NEAR(g_CircleTables.cosines[11][47], 1, 1e-6);
}

TEST(Shapes, RectanglesAndPoints) {
  IntRect r;
  Gdi_SetRect(&r, 10, 20, 30, 40);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.right, 30);
  Gdi_SetRect(&r, 40000, 0, 0, 0);
  // Coordinates are cut to signed 16 bits: 40000 - 65536 = -25536.
  EXPECT_EQ(r.left, -25536);
  // The mask stops a negative v from overwriting h: -3 becomes 0xFFFD in the low half.
  auto point = [](int v, int h) { return static_cast<std::int32_t>((h << 16) | (v & 0xFFFF)); };
  struct Case {
    int v, h;
    // The fields are top, left, bottom, right. The top and left edges belong to the rectangle, the
    // bottom and right ones do not, and a rectangle with top and bottom swapped still matches.
    Rect rect;
    bool in;
  } const table[] = {{5, 5, {0, 0, 10, 10}, true},  {10, 5, {0, 0, 10, 10}, false},
                     {5, 5, {10, 0, 0, 10}, true},  {5, 10, {0, 0, 10, 10}, false},
                     {-3, 5, {-5, 0, 0, 10}, true}, {0, 0, {0, 0, 10, 10}, true}};
  for (const Case& c : table) {
    EXPECT_EQ(Gdi_PtInQDRect(point(c.v, c.h), c.rect), c.in) << c.v << "," << c.h;
  }
  EXPECT_TRUE(Gdi_PtInRect(point(5, 5), IntRect{0, 0, 10, 10}));
}

TEST(Shapes, FlattenBezier) {
  PointList points;
  Gdi_FlattenBezier(0, 0, 10, 20, 54, 20, 64, 0, &points);
  // A span of 64 gives 16 points, one for every 4 across. The spans of 3 and 0 below give none.
  ASSERT_EQ(points.size(), 16u);
  EXPECT_NEAR(points.back().x, 64, 1e-3);
  EXPECT_NEAR(points.back().y, 0, 1e-3);
  // Halfway along, the curve is 0.75 * 20 = 15 high, so this point lies near -15.
  EXPECT_LT(points[7].y, -10);  // y is negated
  PointList none;
  Gdi_FlattenBezier(0, 0, 1, 5, 2, 5, 3, 0, &none);
  Gdi_FlattenBezier(0, 0, 0, 5, 0, 9, 0, 20, &none);  // vertical
  EXPECT_TRUE(none.empty());
  DestroyPointList(&points);
  EXPECT_TRUE(points.empty());
}

float TriangleArea(const PointList& t, std::size_t i) {
  return std::fabs((t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) -
                   (t[i + 2].x - t[i].x) * (t[i + 1].y - t[i].y)) /
         2;
}

// Accepts triangles walked in either direction. A point exactly on an edge counts as outside.
bool PointInTriangle(const PointList& t, std::size_t i, float px, float py) {
  auto side = [&](const MacGdiplus::PointF& a, const MacGdiplus::PointF& b) {
    return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
  };
  float d1 = side(t[i], t[i + 1]), d2 = side(t[i + 1], t[i + 2]), d3 = side(t[i + 2], t[i]);
  return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

TEST(Shapes, TriangulateConvexAndClockwise) {
  PointList square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A positive area means counter-clockwise, a negative one clockwise.
  EXPECT_GT(Tri_Area(square), 0);
  PointList triangles;
  ASSERT_TRUE(Tri_Triangulate(square, &triangles));
  ASSERT_EQ(triangles.size(), 6u);
  EXPECT_FLOAT_EQ(TriangleArea(triangles, 0) + TriangleArea(triangles, 3), 100);
  PointList clockwise(square.rbegin(), square.rend());
  EXPECT_LT(Tri_Area(clockwise), 0);
  PointList cwTriangles;
  ASSERT_TRUE(Tri_Triangulate(clockwise, &cwTriangles));
  ASSERT_EQ(cwTriangles.size(), 6u);
  for (std::size_t i = 0; i < 6; i += 3) {
    PointList one(cwTriangles.begin() + i, cwTriangles.begin() + i + 3);
    EXPECT_GT(Tri_Area(one), 0);  // walked counter-clockwise
  }
  PointList two = {{0, 0}, {1, 1}};
  PointList out;
  EXPECT_FALSE(Tri_Triangulate(two, &out));
  EXPECT_TRUE(out.empty());
}

TEST(Shapes, TriangulateConcaveArrowLeavesTheNotchEmpty) {
  // An arrow pointing right, 7 points, counter-clockwise.
  PointList arrow = {{0, 4}, {6, 4}, {6, 0}, {12, 6}, {6, 12}, {6, 8}, {0, 8}};
  PointList triangles;
  ASSERT_TRUE(Tri_Triangulate(arrow, &triangles));
  ASSERT_EQ(triangles.size(), 15u);
  float total = 0;
  for (std::size_t i = 0; i < triangles.size(); i += 3) {
    total += TriangleArea(triangles, i);
    EXPECT_FALSE(PointInTriangle(triangles, i, 3, 2)) << i;   // below the shaft
    EXPECT_FALSE(PointInTriangle(triangles, i, 3, 10)) << i;  // above the shaft
  }
  // The shaft is 6 by 4 = 24 and the head 12 * 6 / 2 = 36. The 7 points give 5 triangles, hence
  // the 15 points above.
  EXPECT_FLOAT_EQ(total, 24 + 36);
}

TEST(Shapes, TriangulateWithCollinearPointsAndSelfCrossing) {
  // A square with an extra point in the middle of its bottom edge and one of its left edge.
  PointList square = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}};
  PointList triangles;
  ASSERT_TRUE(Tri_Triangulate(square, &triangles));
  float total = 0;
  // Flat triangles from the collinear points would add nothing to the sum, so their number is left
  // open.
  for (std::size_t i = 0; i < triangles.size(); i += 3) total += TriangleArea(triangles, i);
  EXPECT_FLOAT_EQ(total, 100);
  // A bow tie crosses itself: no ear is found after the first cut.
  PointList bowTie = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
  PointList partial;
  // The list may already hold a triangle when the call fails, so the return value decides.
  EXPECT_FALSE(Tri_Triangulate(bowTie, &partial));
}

}  // namespace
