// The `Gdi_*` primitives: engine points (x, y) drawn at view points (x, -y) with pens and brushes
// made from the current colour and opacity.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"

using MacGdiplus::Graphics;

namespace {

// The Graphics kept for the current drawing context (see Gdi_SetCurrentContext).
std::unique_ptr<Graphics> g_CurrentGraphics = std::make_unique<Graphics>(nullptr);

// The kept Graphics is never null: it starts on no context and is replaced whenever a context is
// set, so drawing before then simply does nothing.
Graphics* Use(Graphics* graphics) { return graphics ? graphics : g_CurrentGraphics.get(); }

MacGdiplus::Color CurrentColour(int alpha) {
  MacGdiplus::Color colour;
  Gdi_ColourFromRGBColor(&colour, g_Gdi.colour, alpha);
  return colour;
}

// Pen truncates the width and raises it to at least 1, so a caller may pass 0 for the thinnest
// line.
MacGdiplus::Pen MakePen(float width, int capFlags) {
  MacGdiplus::Pen pen(CurrentColour(g_Gdi.opacity), width);
  // Any non-zero value rounds both ends; the single bits are not told apart.
  if (capFlags != 0) {
    pen.SetStartCap(host::draw::kCapRound);
    pen.SetEndCap(host::draw::kCapRound);
  }
  return pen;
}

MacGdiplus::SolidBrush MakeBrush(int alpha) { return MacGdiplus::SolidBrush(CurrentColour(alpha)); }

// Takes view coordinates, because the pen position in g_Gdi is already stored with y negated. All
// line primitives end here, so each leaves the pen at its end point.
void LineToView(std::int32_t viewX, std::int32_t viewY, float width, int capFlags, bool dotted,
                Graphics* graphics) {
  MacGdiplus::Pen pen = MakePen(width, capFlags);
  if (dotted) pen.SetDashStyle(MacGdiplus::kDashDot);
  Use(graphics)->DrawLine(pen, g_Gdi.penX, g_Gdi.penY, viewX, viewY);
  // The pen moves only after drawing, since the line starts at the old position. It moves even
  // when there is no context to draw on.
  g_Gdi.penX = viewX;
  g_Gdi.penY = viewY;
}

}  // namespace

void Gdi_ScaleContext(host::draw::Context* context, double sx, double sy) {
  if (context != nullptr) context->Scale(sx, sy);
}

// The new Graphics starts afresh: a recording in progress, the last fill colour and the dash of
// the old one are dropped, while the pen position in g_Gdi stays. The context is kept as a plain
// pointer, so it must outlive its use here.
void Gdi_SetCurrentContext(host::draw::Context* context) {
  g_Gdi.context = context;
  g_CurrentGraphics = std::make_unique<Graphics>(context);
}

host::draw::Context* Gdi_GetCurrentContext() { return g_Gdi.context; }

void Gdi_MoveTo(std::int32_t x, std::int32_t y, int) {
  g_Gdi.penX = x;
  g_Gdi.penY = -y;
}

void Gdi_LineTo(std::int32_t x, std::int32_t y, float penWidth, int capFlags, std::uint8_t,
                Graphics* graphics) {
  LineToView(x, -y, penWidth, capFlags, false, graphics);
}

void Gdi_LineBy(std::int32_t dx, std::int32_t dy, float penWidth, int capFlags, std::uint8_t,
                Graphics* graphics) {
  // The stored pen y is a view y, so going up by dy subtracts: from engine y 20 (stored as -20),
  // dy 5 gives -25, which is engine y 25.
  LineToView(g_Gdi.penX + dx, g_Gdi.penY - dy, penWidth, capFlags, false, graphics);
}

void Gdi_DottedLineBy(std::int32_t dx, std::int32_t dy, float penWidth, int capFlags, std::uint8_t,
                      Graphics* graphics) {
  LineToView(g_Gdi.penX + dx, g_Gdi.penY - dy, penWidth, capFlags, true, graphics);
}

void Gdi_DrawSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, float penWidth,
                     int capFlags, std::uint8_t, Graphics* graphics) {
  // Setting the pen first makes the segment independent of earlier moves; a following Gdi_LineTo
  // continues from (x2, y2).
  g_Gdi.penX = x1;
  g_Gdi.penY = -y1;
  LineToView(x2, -y2, penWidth, capFlags, false, graphics);
}

void Gdi_DrawRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float penWidth,
                  Graphics* graphics) {
  // The height is negated along with y: y 10 and height 5 give view y from -10 to -15, the same
  // edges as engine y 10 to 15.
  Use(graphics)->DrawRectangle(MakePen(penWidth, 0), x, -y, width, -height);
}

// Clips the box to -16383..16383 on both axes, keeping the sign of each extent. Returns false when
// nothing remains; the caller's values are written only on success.
bool Gdi_ClipExtent(std::int32_t* x, std::int32_t* y, std::int32_t* dx, std::int32_t* dy) {
  // Work in 64 bits so that origins and extents near the int limits do not overflow.
  auto clipAxis = [](std::int32_t* origin, std::int32_t* extent) {
    std::int64_t o = *origin, e = *extent;
    if (o <= -16384) {
      // The new extent is the old far end measured from the limit: origin -20000 with extent 5000
      // ends at -15000, so it becomes origin -16383 with extent 1383. A negative result means the
      // far end is also outside.
      e = o + e + 16383;
      if (e < 0) return false;
      o = -16383;
    }
    if (o >= 16384) {
      // Only a negative extent can reach back into range from here: origin 20000 with extent -5000
      // becomes origin 16383 with extent -1383.
      e = o + e - 16383;
      if (e >= 0) return false;
      o = 16383;
    }
    *origin = static_cast<std::int32_t>(o);
    *extent = static_cast<std::int32_t>(e);
    return true;
  };
  // Shortens the extent when the far end lies outside; origin 100 with extent 20000 becomes extent
  // 16283. The origin must already be within the limits.
  auto clipFarEnd = [](std::int32_t origin, std::int32_t* extent) {
    std::int64_t e = *extent;
    if (origin + e <= -16384) {
      e = -16383 - static_cast<std::int64_t>(origin);
      if (e >= 0) return false;
    }
    if (origin + e >= 16384) {
      e = 16383 - static_cast<std::int64_t>(origin);
      if (e < 0) return false;
    }
    *extent = static_cast<std::int32_t>(e);
    return true;
  };
  std::int32_t cx = *x, cy = *y, cdx = *dx, cdy = *dy;
  // Both origins are clipped before either far end, because clipFarEnd relies on that.
  if (!clipAxis(&cx, &cdx) || !clipAxis(&cy, &cdy)) return false;
  if (!clipFarEnd(cx, &cdx) || !clipFarEnd(cy, &cdy)) return false;
  *x = cx, *y = cy, *dx = cdx, *dy = cdy;
  return true;
}

void Gdi_FillRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Graphics* graphics) {
  // Normalised in 64 bits, so that extreme corners cannot overflow before the clipping.
  std::int64_t left = x, top = y, width = w, height = h;
  // The box is turned so that width is positive and height negative, with y at the upper edge. For
  // x 10, y 20, w -4, h 6 this gives left 6, width 4, top 26, height -6, drawn as the view box (6,
  // -26, 4, 6).
  if (width < 0) {
    left += width;
    width = -width;
  }
  if (height > 0) {
    top += height;
    height = -height;
  }
  // Negating the smallest 32-bit value gives one more than the largest, so results are limited
  // before narrowing.
  auto cut = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
  };
  x = cut(left), y = cut(top), w = cut(width), h = cut(height);
  if (!Gdi_ClipExtent(&x, &y, &w, &h)) return;
  // Rectangles are filled opaque, whatever g_Gdi.opacity holds; circles, triangles and slurs use
  // the opacity.
  MacGdiplus::SolidBrush brush = MakeBrush(255);
  Use(graphics)->FillRectangle(&brush, x, -y, w, -h);
}

void Gdi_DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t r, float penWidth, Graphics* graphics) {
  // The box's top is the negated centre minus the radius, as y runs down in the view: centre (10,
  // 20) with radius 5 gives the box (5, -25, 10, 10).
  Use(graphics)->DrawEllipse(MakePen(penWidth, 0), cx - r, -cy - r, 2 * r, 2 * r);
}

void Gdi_FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t r, std::uint8_t, Graphics* graphics) {
  MacGdiplus::SolidBrush brush = MakeBrush(g_Gdi.opacity);
  Use(graphics)->FillEllipse(&brush, cx - r, -cy - r, 2 * r, 2 * r);
}

void Gdi_FillTriangle(Graphics* graphics, float x1, float y1, float x2, float y2, float x3, float y3) {
  // Coordinates are cut toward zero, so 2.9 becomes 2 and then view -2.
  auto view = [](float x, float y) {
    return MacGdiplus::Point{static_cast<std::int32_t>(x), -static_cast<std::int32_t>(y)};
  };
  MacGdiplus::Point points[3] = {view(x1, y1), view(x2, y2), view(x3, y3)};
  MacGdiplus::SolidBrush brush = MakeBrush(g_Gdi.opacity);
  Use(graphics)->FillPolygon(&brush, points, 3);
}

void Gdi_FillSlur(std::int32_t x1, std::int32_t y1, std::int32_t ax, std::int32_t ay, std::int32_t x2,
                  std::int32_t y2, std::int32_t t, Graphics* graphics) {
  // Each control point lies halfway between its end and ax, but at least one unit inside the end.
  // This expects x1 to be left of x2.
  std::int32_t cx1 = static_cast<std::int32_t>(x1 * 0.5 + ax * 0.5);
  if (cx1 <= x1) cx1 = x1 + 1;
  std::int32_t cx2 = static_cast<std::int32_t>(x2 * 0.5 + ax * 0.5);
  if (cx2 >= x2) cx2 = x2 - 1;
  // A cubic whose control points share one height reaches three quarters of the way to it at its
  // middle. Going a third beyond ay therefore brings the curve through about ay: ends at 0 and ay
  // 31 give cy 41 and a middle of 30.75.
  std::int32_t cy = ay + static_cast<std::int32_t>((ay - (y1 + y2) / 2) * 0.333333333);
  // One curve runs out and a second runs back with its controls t further away. They meet at both
  // ends, so the shape tapers to points and is about three quarters of t thick in the middle.
  MacGdiplus::Point points[7] = {{x1, -y1},        {cx1, -cy},       {cx2, -cy}, {x2, -y2},
                                 {cx2, -(cy + t)}, {cx1, -(cy + t)}, {x1, -y1}};
  MacGdiplus::SolidBrush brush = MakeBrush(g_Gdi.opacity);
  Use(graphics)->FillClosedBeziers(&brush, points, 7);
}

namespace {

// Moves each channel toward 255 by k/255: k 0 changes nothing, k 255 gives white, and 100 with k
// 51 becomes 131.
RGBColor Lightened(RGBColor c, int k) {
  auto f = [k](int v) { return v + (255 - v) * k / 255; };
  return Gdi_RGB(f(Gdi_GetRValue(c)), f(Gdi_GetGValue(c)), f(Gdi_GetBValue(c)));
}

RGBColor Scaled(RGBColor c, int k) {
  auto f = [k](int v) { return v * k / 255; };
  return Gdi_RGB(f(Gdi_GetRValue(c)), f(Gdi_GetGValue(c)), f(Gdi_GetBValue(c)));
}

}  // namespace

// With a Graphics, the bar is built from translucent bands; without one, it is drawn through the
// current colour and pen, which moves the pen.
void Gdi_DrawShadedBar(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, bool shade,
                       Graphics* graphics) {
  RGBColor start = g_Gdi.colour;
  if (graphics) {
    if (!Gdi_ClipExtent(&x, &y, &w, &h)) return;
    MacGdiplus::SolidBrush brush;
    auto fillRows = [&](RGBColor colour, std::int32_t firstRow, std::int32_t lastRow) {
      // A low bar has no middle rows: with h 3 the range would be y + 3 to y + 2.
      if (lastRow < firstRow) return;
      MacGdiplus::Color c;
      Gdi_ColourFromRGBColor(&c, colour, 192);
      brush.SetColor(c);
      // Engine row r covers the view row from -r to -r + 1.
      graphics->FillRectangle(&brush, x, -lastRow, w, lastRow - firstRow + 1);
    };
    // For y 0 and h 10 the bands are rows 3 to 9, 2 and 10, with edges at 1 and 11. No row is
    // painted twice, which matters because overlapping translucent fills would show.
    fillRows(Lightened(start, shade ? 31 : 75), y + 3, y + h - 1);
    fillRows(Lightened(start, shade ? 0 : 47), y + 2, y + 2);
    fillRows(Lightened(start, shade ? 191 : 127), y + h, y + h);
    MacGdiplus::Color edge;
    Gdi_ColourFromRGBColor(&edge, Scaled(start, shade ? 64 : 255), 192);
    brush.SetColor(edge);
    graphics->FillRectangle(&brush, x, -(y + 1), w, 1);
    graphics->FillRectangle(&brush, x, -(y + h + 1), w, 1);
    return;
  }
  auto line = [&](RGBColor colour, std::int32_t row) {
    Gdi_SetColour(colour);
    Gdi_MoveTo(x, row);
    Gdi_LineTo(x + w, row, 0, 3, 0, nullptr);
  };
  // The body is filled first because the line at y + 2 is drawn over it.
  Gdi_SetColour(Lightened(start, shade ? 55 : 75));
  Gdi_FillRect(x, y + 2, w, h - 4, nullptr);
  line(Lightened(start, shade ? 15 : 47), y + 2);
  line(Lightened(start, shade ? 175 : 127), y + h - 1);
  line(start, y + 1);
  line(start, y + h);
  // The helper lines changed the current colour, so the one held on entry is put back.
  Gdi_SetColour(start);
}

void Gdi_TextOutOutlined(std::int32_t x, std::int32_t y, const TCHAR* text, RGBColor textColour,
                         RGBColor outlineColour) {
  static const int kOffsets[8][2] = {{1, 1}, {-1, -1}, {-1, 1}, {1, -1}, {0, 1}, {0, -1}, {-1, 0}, {1, 0}};
  Gdi_SetTextColour(nullptr, outlineColour);
  // The eight shifted copies must come before the text itself, which covers their middle and
  // leaves a one-unit rim. The text colour stays at textColour afterwards.
  for (const auto& offset : kOffsets) {
    Gdi_TextOut(nullptr, x + offset[0], y + offset[1], text, -1, nullptr);
  }
  Gdi_SetTextColour(nullptr, textColour);
  Gdi_TextOut(nullptr, x, y, text, -1, nullptr);
}

// Until Gdi_EndPathFill, the line primitives on this same Graphics collect an outline instead of
// drawing, so all the calls must name the same surface.
void Gdi_BeginPath(Graphics* graphics) { Use(graphics)->BeginRecording(); }

void Gdi_EndPathFill(Graphics* graphics) {
  Graphics* g = Use(graphics);
  if (!g->IsRecording()) return;
  MacGdiplus::SolidBrush brush = MakeBrush(g_Gdi.opacity);
  g->EndRecordingFill(&brush);
}
