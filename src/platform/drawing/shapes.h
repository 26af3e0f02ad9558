// Shape helpers around the drawing layer: Bezier flattening into point lists, polygon
// triangulation by ear clipping, circle segment tables, and the 32-bit and 16-bit (QuickDraw)
// rectangles with their conversions and point tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/drawing/graphics_objects.h"

// A growable list of float points (x, y); triangles come out three points each.
using PointList = std::vector<MacGdiplus::PointF>;
void DestroyPointList(PointList* list);

// Rectangles in QuickDraw field order.
struct IntRect {
  std::int32_t top, left, bottom, right;
};
struct Rect {
  std::int16_t top, left, bottom, right;
};

// ---- Circles ----------------------------------------------------------------------------------

// Segments of a circle of radius r: 4 below radius 2, else r x (1 for quality 0, 8 for quality 2,
// 4 otherwise), within 4 to 48.
int Gdi_CircleSegments(std::int32_t radius, std::uint8_t quality);
// The cosines and sines of (j + 1) x 2 pi / n, j = 0 to n - 1, for n = 4, 8, ..., 48 (row n/4 - 1).
void Gdi_BuildCircleTables();
struct CircleTables {
  bool built = false;
  float cosines[12][48] = {};
  float sines[12][48] = {};
};

// ---- Curves and polygons ----------------------------------------------------------------------

// Appends points of the cubic Bezier P0..P3 (engine units) as (x, -y): at t = dt, 2dt, ... while
// t <= 1.01, with dt = 1 / min(16, |x3 - x0| / 4); nothing when dt > 1.01.
void Gdi_FlattenBezier(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::int32_t x3, std::int32_t y3, PointList* points);
// Signed area, positive for counter-clockwise points in a y-up system.
float Tri_Area(const PointList& points);
// True when P lies inside or on the counter-clockwise triangle ABC.
bool Tri_InsideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py);
// True when corner v of the remaining polygon (indexes `order`, n of them) is an ear.
bool Tri_Snip(const PointList& points, int u, int v, int w, int n, const std::vector<int>& order);
// Cuts the polygon into triangles appended to `triangles`; false for fewer than 3 points or when
// no ear is left (the triangles found so far stay).
bool Tri_Triangulate(const PointList& points, PointList* triangles);
// Triangulates the polygon and fills each triangle with Gdi_FillTriangle.
void Gdi_FillPolygonTriangles(const PointList& points);
// Fills the quadrilateral as two triangles: points 1, 2, 3 and 3, 4, 1.
void Gdi_FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);

// ---- Rectangles -------------------------------------------------------------------------------

void Gdi_IntRectToRect(Rect* out, const IntRect& in);  // each field cut to 16 bits
void Gdi_RectToIntRect(IntRect* out, const Rect& in);  // sign-extended
void Gdi_SetQDRect(Rect* out, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
void Gdi_SetRect(IntRect* out, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// A QuickDraw point: v in the low 16 bits, h in the high 16 bits, both signed.
bool Gdi_PtInQDRect(std::int32_t point, const Rect& rect);
bool Gdi_PtInRect(std::int32_t point, const IntRect& rect);
// Redraw and clip requests in the QuickDraw manner: they have no effect on this platform (a
// window is redrawn through `Window_Invalidate`, and the drawing context clips).
void Gdi_InvalidateRect(std::intptr_t window, const IntRect& rect);
void Gdi_ClipToRect(const IntRect& rect);
