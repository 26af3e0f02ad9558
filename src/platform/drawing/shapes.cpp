// Bezier flattening, ear-clipping triangulation, circle segment tables, and the 32-bit and
// 16-bit rectangle helpers.
#include "platform/drawing/shapes.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"

// Reduces curves, polygons and circles to points and triangles the fill calls can take, and
// converts and tests rectangles. A polygon goes from Gdi_FillPolygonTriangles to Tri_Triangulate,
// which settles the winding with Tri_Area, cuts off the corners Tri_Snip accepts and hands back
// point triples. The circle tables are shared state and hold zeros until Gdi_BuildCircleTables has
// run.
CircleTables g_CircleTables;

// Swapping with an empty temporary gives the storage back, which clear() need not do; the list
// stays usable.
void DestroyPointList(PointList* list) {
  if (list) PointList().swap(*list);
}

int Gdi_CircleSegments(std::int32_t radius, std::uint8_t quality) {
  if (radius < 2) return 4;
  // The product is taken in 64 bits so that a huge radius cannot overflow before the limit
  // applies: radius 7 at quality 2 gives 56, cut to 48.
  std::int64_t factor = quality == 0 ? 1 : quality == 2 ? 8 : 4;
  return static_cast<int>(std::clamp<std::int64_t>(radius * factor, 4, 48));
}

void Gdi_BuildCircleTables() {
  const float kTwoPi = 6.2831855f;
  for (int row = 0; row < 12; ++row) {
    int n = (row + 1) * 4;
    for (int j = 0; j < n; ++j) {
      // Angles start one step past zero, so row 0 holds a quarter, a half, three quarters and a
      // full turn. Entries from n on stay zero.
      float angle = static_cast<float>(j + 1) * kTwoPi / static_cast<float>(n);
      g_CircleTables.cosines[row][j] = std::cos(angle);
      g_CircleTables.sines[row][j] = std::sin(angle);
    }
  }
  g_CircleTables.built = true;
}

void Gdi_FlattenBezier(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                       std::int32_t y2, std::int32_t x3, std::int32_t y3, PointList* points) {
  double m = std::min(16.0, std::fabs(static_cast<double>(x3) - x0) * 0.25);
  if (m <= 0) return;
  double dt = 1.0 / m;
  if (dt > 1.01) return;
  // P0 itself is not appended. The margin above 1 keeps the end point when the repeated sums land
  // slightly over: 40 units across give m = 10, dt = 0.1 and ten points.
  for (double t = dt; t <= 1.01; t += dt) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    double x = a * x0 + b * x1 + c * x2 + d * x3;
    double y = a * y0 + b * y1 + c * y2 + d * y3;
    points->push_back(MacGdiplus::PointF{static_cast<float>(x), static_cast<float>(-y)});
  }
}

float Tri_Area(const PointList& points) {
  std::size_t n = points.size();
  float sum = 0;
  // p trails q and starts at the last point, so the closing edge is counted; an empty list skips
  // the loop and gives 0.
  for (std::size_t p = n - 1, q = 0; q < n; p = q++) {
    sum += points[p].x * points[q].y - points[q].x * points[p].y;
  }
  return sum * 0.5f;
}

bool Tri_InsideTriangle(float ax, float ay, float bx, float by, float cx, float cy, float px, float py) {
  float cross1 = (cx - bx) * (py - by) - (cy - by) * (px - bx);
  float cross2 = (ax - cx) * (py - cy) - (ay - cy) * (px - cx);
  float cross3 = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  return cross1 >= 0 && cross2 >= 0 && cross3 >= 0;
}

bool Tri_Snip(const PointList& points, int u, int v, int w, int n, const std::vector<int>& order) {
  const MacGdiplus::PointF& a = points[order[u]];
  const MacGdiplus::PointF& b = points[order[v]];
  const MacGdiplus::PointF& c = points[order[w]];
  // Twice the signed area of the corner: reflex and flat corners fail here, before the scan for
  // points inside.
  if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) < 1e-10f) return false;
  for (int p = 0; p < n; ++p) {
    if (p == u || p == v || p == w) continue;
    const MacGdiplus::PointF& q = points[order[p]];
    if (Tri_InsideTriangle(a.x, a.y, b.x, b.y, c.x, c.y, q.x, q.y)) return false;
  }
  return true;
}

bool Tri_Triangulate(const PointList& points, PointList* triangles) {
  int n = static_cast<int>(points.size());
  if (n < 3) return false;
  std::vector<int> order(n);
  bool counterClockwise = Tri_Area(points) > 0;
  // Clockwise input is walked backwards, because Tri_Snip accepts only counter-clockwise corners.
  for (int i = 0; i < n; ++i) order[i] = counterClockwise ? i : n - 1 - i;
  int nv = n;
  int guard = 2 * nv;
  for (int v = nv - 1; nv > 2;) {
    if (guard-- <= 0) return false;  // no ear: the polygon crosses itself
    int u = v;
    if (u >= nv) u = 0;
    v = u + 1;
    if (v >= nv) v = 0;
    int w = v + 1;
    if (w >= nv) w = 0;
    if (Tri_Snip(points, u, v, w, nv, order)) {
      triangles->push_back(points[order[u]]);
      triangles->push_back(points[order[v]]);
      triangles->push_back(points[order[w]]);
      // Index v now names the following point, where the next try starts. A convex square yields
      // corners 3, 0, 1 and then 1, 2, 3. The guard restarts with each cut, allowing two rounds
      // without an ear.
      order.erase(order.begin() + v);
      --nv;
      guard = 2 * nv;
    }
  }
  return true;
}

void Gdi_FillPolygonTriangles(const PointList& points) {
  PointList triangles;
  Tri_Triangulate(points, &triangles);
  // The result above is not needed: after a failure the triangles already cut are still filled.
  for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
    Gdi_FillTriangle(nullptr, triangles[i].x, triangles[i].y, triangles[i + 1].x, triangles[i + 1].y,
                     triangles[i + 2].x, triangles[i + 2].y);
  }
}

void Gdi_FillQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
  Gdi_FillTriangle(nullptr, x1, y1, x2, y2, x3, y3);
  Gdi_FillTriangle(nullptr, x3, y3, x4, y4, x1, y1);
}

void Gdi_IntRectToRect(Rect* out, const IntRect& in) {
  out->top = static_cast<std::int16_t>(in.top);
  out->left = static_cast<std::int16_t>(in.left);
  out->bottom = static_cast<std::int16_t>(in.bottom);
  out->right = static_cast<std::int16_t>(in.right);
}

void Gdi_RectToIntRect(IntRect* out, const Rect& in) { *out = IntRect{in.top, in.left, in.bottom, in.right}; }

void Gdi_SetQDRect(Rect* out, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  *out = Rect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
              static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
}

void Gdi_SetRect(IntRect* out, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  Rect cut;
  // Going through 16 bits makes large values wrap as they do in a Rect: 40000 becomes -25536.
  Gdi_SetQDRect(&cut, left, top, right, bottom);
  Gdi_RectToIntRect(out, cut);
}

bool Gdi_PtInQDRect(std::int32_t point, const Rect& rect) {
  auto v = static_cast<std::int16_t>(point & 0xFFFF);
  auto h = static_cast<std::int16_t>((static_cast<std::uint32_t>(point) >> 16) & 0xFFFF);
  if (h < rect.left || h >= rect.right) return false;
  // The first edge is inside and the second outside. Vertical edges may come in either order; left
  // must be below right.
  if (rect.top <= rect.bottom) return rect.top <= v && v < rect.bottom;
  return rect.bottom <= v && v < rect.top;
}

bool Gdi_PtInRect(std::int32_t point, const IntRect& rect) {
  Rect cut;
  Gdi_IntRectToRect(&cut, rect);
  return Gdi_PtInQDRect(point, cut);
}

void Gdi_InvalidateRect(std::intptr_t window, const IntRect& rect) {
  static_cast<void>(window);
  static_cast<void>(rect);
}

void Gdi_ClipToRect(const IntRect& rect) { static_cast<void>(rect); }
