// GDI+-style colours, paths, pens, brushes, fonts and the Graphics surface, all drawing
// through the host's draw context.
#include "platform/drawing/graphics_objects.h"

#include <algorithm>
#include <cmath>

#include "platform/text/text.h"

namespace MacGdiplus {

using host::draw::ColourF;
using host::draw::FillRule;
using host::draw::GradientStop;
using host::draw::Path;

// Alpha comes first in the arguments. Both forms are set together, so byte 51 is also stored as
// 0.2.
Color::Color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    : redF(r / 255.0f),
      greenF(g / 255.0f),
      blueF(b / 255.0f),
      alphaF(a / 255.0f),
      red(r),
      green(g),
      blue(b),
      alpha(a) {}

Point Gdi_MakePoint(std::int32_t x, std::int32_t y) { return Point{x, y}; }
PointF Gdi_MakePointF(float x, float y) { return PointF{x, y}; }

// ---- Paths ------------------------------------------------------------------------------------

void Gdi_PathMoveTo(host::draw::Path& path, double x, double y) { path.MoveTo(x, y); }
void Gdi_PathLineTo(host::draw::Path& path, double x, double y) { path.LineTo(x, y); }
void Gdi_PathCurveTo(host::draw::Path& path, double x1, double y1, double x2, double y2, double x3,
                     double y3) {
  path.CurveTo(x1, y1, x2, y2, x3, y3);
}
void Gdi_PathClose(host::draw::Path& path) { path.Close(); }

GraphicsPath::GraphicsPath(int fillMode) : alternate_(fillMode == 0 ? 1 : 0) {}

// Only the elements go; the fill rule chosen at construction stays.
void GraphicsPath::Create() { path_.elements.clear(); }
void GraphicsPath::CloseFigure() {
  // An empty path is left empty, so a close is never its first element.
  if (!path_.Empty()) path_.Close();
}
void GraphicsPath::MoveTo(float x, float y) { path_.MoveTo(x, y); }
void GraphicsPath::LineTo(float x, float y) {
  // On an empty path this point becomes the start as well, giving a line of no length.
  if (path_.Empty()) path_.MoveTo(x, y);
  path_.LineTo(x, y);
}

void GraphicsPath::AddLine(PointF a, PointF b) {
  double cx = 0, cy = 0;
  // The comparison is exact: a line starting even slightly off the current point begins a new
  // figure.
  if (!path_.CurrentPoint(&cx, &cy) || cx != a.x || cy != a.y) path_.MoveTo(a.x, a.y);
  path_.LineTo(b.x, b.y);
}

void GraphicsPath::AddLine(Point a, Point b) {
  // A float holds whole numbers exactly up to 16,777,216, so within that range lines that meet in
  // integers still meet here.
  AddLine(PointF{static_cast<float>(a.x), static_cast<float>(a.y)},
          PointF{static_cast<float>(b.x), static_cast<float>(b.y)});
}

// Always starts its own figure. Negative sizes are allowed and run the outline the other way.
void GraphicsPath::AddRect(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  path_.MoveTo(x, y);
  // The sum is made in double, as x + w could overflow 32 bits.
  path_.LineTo(static_cast<double>(x) + w, y);
  path_.LineTo(static_cast<double>(x) + w, static_cast<double>(y) + h);
  path_.LineTo(x, static_cast<double>(y) + h);
  path_.Close();
}

void GraphicsPath::AddEllipse(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  // Four cubic quarter arcs, as the platform builds an ellipse in a rectangle.
  const double k = 0.5522847498307936;
  // Halving in double keeps odd sizes exact: x 0 and w 5 give a radius and centre of 2.5.
  double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  // Starts at the right-hand end of the horizontal axis. Each arc begins where the last one ended,
  // with control points k of a radius along the tangents.
  path_.MoveTo(cx + rx, cy);
  path_.CurveTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  path_.CurveTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  path_.CurveTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  path_.CurveTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  path_.Close();
}

void GraphicsPath::AddBeziers(const PointF* points, int count) {
  if (!points || count < 4) return;
  // On a path that already has elements, point 0 is ignored and the first curve starts from the
  // current point.
  if (path_.Empty()) path_.MoveTo(points[0].x, points[0].y);
  // Seven points give two curves; with six, the last two are left over and ignored.
  for (int i = 1; i + 2 < count; i += 3) {
    path_.CurveTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                  points[i + 2].y);
  }
}

// ---- Brushes ----------------------------------------------------------------------------------

void Brush::ApplyFill(ColourF* fill) const { *fill = ColourF{1, 1, 1, 1}; }
Color Brush::GetColor() const { return Color(); }

void SolidBrush::ApplyFill(ColourF* fill) const { *fill = colour.ToColourF(); }

LinearGradientBrush::LinearGradientBrush(Point start, Point end, const Color& startC, const Color& endC)
    : x1(start.x),
      y1(start.y),
      x2(end.x),
      y2(end.y),
      endColour(endC.ToColourF()),
      startColour(startC.ToColourF()) {
  kind = kBrushLinearGradient;
  // The tests are exact, since the points come from integers. Equal points count as vertical, so
  // the division for the angle below always has a non-zero divisor.
  if (x1 == x2) {
    mode = kVertical;
  } else if (y1 == y2) {
    mode = kHorizontal;
  } else {
    // Backward means x and y run in opposite directions, as from (0, 0) to (10, -5).
    mode = ((x1 > x2 && y1 < y2) || (x1 < x2 && y1 > y2)) ? kBackwardDiagonal : kForwardDiagonal;
    angle = static_cast<float>(std::atan((y1 - y2) / (x1 - x2)));
  }
}

// Positions need not be in order. Everything is checked before anything is stored, and both lists
// get the same length, which BlendStops relies on.
bool LinearGradientBrush::SetBlend(const float* factors, const float* positions, int count) {
  if (count <= 0 || count > 256 || !factors || !positions) return false;
  for (int i = 0; i < count; ++i) {
    // Written as negated range tests so that a NaN is refused too.
    if (!(factors[i] >= 0 && factors[i] <= 1) || !(positions[i] >= 0 && positions[i] <= 1)) {
      return false;
    }
  }
  blendFactors.assign(factors, factors + count);
  blendPositions.assign(positions, positions + count);
  return true;
}

std::vector<GradientStop> LinearGradientBrush::BlendStops() const {
  std::vector<GradientStop> stops;
  for (std::size_t j = 0; j < blendFactors.size(); ++j) {
    GradientStop stop;
    stop.position = blendPositions[j];
    float f = blendFactors[j];
    if (f == 0) {
      stop.colour = startColour;
    } else {
      // This scales the end colour and does not mix in the start colour: opaque white at factor
      // 0.5 becomes 0.5 in all four components, alpha included.
      stop.colour = ColourF{endColour.red * f, endColour.green * f, endColour.blue * f, endColour.alpha * f};
    }
    stops.push_back(stop);
  }
  return stops;
}

namespace {

ColourF Mix(const ColourF& a, const ColourF& b, double u) {
  auto lerp = [u](float p, float q) { return static_cast<float>(p + (q - p) * u); };
  return ColourF{lerp(a.red, b.red), lerp(a.green, b.green), lerp(a.blue, b.blue), lerp(a.alpha, b.alpha)};
}

// The stop the shading function takes at t: the first whose position is at least t; the count
// of stops when none is.
std::size_t FirstStopAtOrAfter(const std::vector<GradientStop>& stops, double t) {
  // A plain scan in entry order, since positions may be unsorted: with 0, 0.8, 0.4 and t 0.3 it
  // picks the stop at 0.8, and the one at 0.4 is never picked.
  for (std::size_t i = 0; i < stops.size(); ++i) {
    if (stops[i].position >= t) return i;
  }
  return stops.size();
}

// The shading function on the segment that ends at stop i, at t.
ColourF ValueOnSegment(const std::vector<GradientStop>& stops, std::size_t i, double t) {
  // Before the first stop and after the last, the colour is held constant. The list must not be
  // empty.
  if (i == 0) return stops[0].colour;
  if (i >= stops.size()) return stops.back().colour;
  double span = stops[i].position - stops[i - 1].position;
  // Two stops at one position would divide by zero; the later one's colour is taken instead.
  double u = span != 0 ? (t - stops[i - 1].position) / span : 1.0;
  return Mix(stops[i - 1].colour, stops[i].colour, u);
}

}  // namespace

// With the default blend, t 0.25 falls on the segment ending at stop 1 and gives a quarter of the
// way from the start colour to the end colour.
ColourF LinearGradientBrush::ShadingValue(double t) const {
  std::vector<GradientStop> stops = BlendStops();
  return ValueOnSegment(stops, FirstStopAtOrAfter(stops, t), t);
}

std::vector<GradientStop> LinearGradientBrush::DeviceStops() const {
  std::vector<GradientStop> stops = BlendStops();
  // 0 and 1 are always breakpoints, so the result spans the full range even when the blend starts
  // later or ends earlier.
  std::vector<double> breaks{0.0, 1.0};
  for (const GradientStop& s : stops) breaks.push_back(s.position);
  std::sort(breaks.begin(), breaks.end());
  // Removing duplicates works only on sorted values, and it leaves no interval of zero length.
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  // Between two neighbouring breakpoints the function follows one segment, so it is linear
  // there: a stop at each end of each interval gives it exactly, jumps included.
  std::vector<GradientStop> out;
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    double lo = breaks[b], hi = breaks[b + 1];
    // The middle picks the segment because an end point may belong to the neighbouring one.
    std::size_t segment = FirstStopAtOrAfter(stops, (lo + hi) / 2);
    // The exact value at 0 can differ from the first interval's own: with two stops at 0 the
    // function takes the first there, while the interval starts from the second. Positions 0, 0.5,
    // 1 give five stops in all.
    if (b == 0) out.push_back({lo, ValueOnSegment(stops, FirstStopAtOrAfter(stops, lo), lo)});
    out.push_back({lo, ValueOnSegment(stops, segment, lo)});
    out.push_back({hi, ValueOnSegment(stops, segment, hi)});
  }
  return out;
}

// A box inside the gradient's span gets one shading in place; a larger one gets copies shifted by
// whole gradient lengths. All copies share the same stops.
std::vector<host::draw::AxialShading> LinearGradientBrush::TilesForBox(double bx0, double by0, double bx1,
                                                                       double by1) const {
  std::vector<host::draw::AxialShading> tiles;
  host::draw::AxialShading base;
  base.x0 = x1, base.y0 = y1, base.x1 = x2, base.y1 = y2;
  base.stops = DeviceStops();
  auto one = [&] { tiles.push_back(base); };
  auto tile = [&](double dx, double dy) {
    host::draw::AxialShading s = base;
    s.dx = dx, s.dy = dy;
    tiles.push_back(s);
  };
  switch (mode) {
    case kHorizontal: {
      // The two halves cover a gradient running left to right and one running right to left.
      if ((bx0 >= x1 && x2 >= bx1) || (x1 >= bx1 && bx0 >= x2)) return one(), tiles;
      double length = std::fabs(x2 - x1);
      if (length == 0) return tiles;
      // Adding 0.5 before rounding gives at least the number of lengths that fit the box, rounded
      // up.
      long n = std::lround((bx1 - bx0) / length + 0.5);
      // k moves the first copy to or before the box's left edge. A gradient from 10 to 30 with a
      // box from 0 to 100 gives n 6 and k 1: seven copies, the first covering -10 to 10 and the
      // last 110 to 130.
      long k = std::lround((std::min(x1, x2) - bx0) / length + 0.5);
      for (long i = 0; i <= n; ++i) tile(static_cast<double>(i - k) * length, 0);
      return tiles;
    }
    case kVertical: {
      // Same scheme as the horizontal case, along y.
      if ((by0 >= y1 && by1 <= y2) || (by1 <= y1 && by0 >= y2)) return one(), tiles;
      double length = std::fabs(y2 - y1);
      if (length == 0) return tiles;
      long n = std::lround((by1 - by0) / length + 0.5);
      long k = std::lround((std::min(y1, y2) - by0) / length + 0.5);
      for (long i = 0; i <= n; ++i) tile(0, static_cast<double>(i - k) * length);
      return tiles;
    }
    default: {
      double lx = std::fabs(x2 - x1), ly = std::fabs(y2 - y1);
      if (bx0 >= std::min(x1, x2) && bx1 <= std::max(x1, x2) && by0 >= std::min(y1, y2) &&
          by1 <= std::max(y1, y2)) {
        return one(), tiles;
      }
      double axis = std::hypot(lx, ly);
      if (axis == 0) return tiles;
      // Counts copies by comparing the two diagonals. A gradient from (0, 0) to (30, 40) and a box
      // of 60 by 80 at the origin give n 3 and shifts (-30, -40), (0, 0), (30, 40) and (60, 80).
      long n = std::lround(std::hypot(bx1 - bx0, by1 - by0) / axis + 0.5);
      // Dividing by lx and ly relies on the constructor choosing a diagonal mode only when both
      // coordinates differ.
      long kx = std::lround((std::min(x1, x2) - bx0) / lx + 0.5);
      long ky = std::lround((std::min(y1, y2) - by0) / ly + 0.5);
      for (long i = 0; i <= n; ++i) {
        tile(static_cast<double>(i - kx) * lx, static_cast<double>(i - ky) * ly);
      }
      return tiles;
    }
  }
}

// ---- Pens -------------------------------------------------------------------------------------

Pen::Pen(const Color& c, float w) : colour(c), width(std::max(1.0f, std::trunc(w))) {}

void Pen::SetBrush(const LinearGradientBrush& gradient) {
  // The first gradient stays; later calls change nothing. Once set, it is used by Stroke in place
  // of the pen's colour.
  if (brush) return;
  brush = std::make_unique<LinearGradientBrush>(gradient);
  penType = 3;
}

// ---- Graphics ---------------------------------------------------------------------------------

Graphics::Graphics(host::draw::Context* context) : context_(context) {}
Graphics::~Graphics() = default;

void Graphics::ScaleTransform(double sx, double sy) {
  if (context_) context_->Scale(sx, sy);
}

// The mode is ignored: any call turns antialiasing on.
void Graphics::SetSmoothingMode(int) {
  if (context_) context_->SetAntialias(true);
}

void Graphics::SetTextRenderingHint(int hint) {
  // Only hint 4 has an effect; other values leave smoothing as it was and do not turn it off.
  if (context_ && hint == 4) context_->SetFontSmoothing(true);
}

// Not a pure conversion: it updates dashes_, which carries over to the next pen. A custom style
// after a dashed pen keeps 3 on, 3 off; on a new Graphics it draws solid.
host::draw::StrokeStyle Graphics::StyleOf(const Pen& pen) {
  host::draw::StrokeStyle style;
  style.colour = pen.colour.ToColourF();
  style.width = pen.width;
  style.cap = pen.lineCap;
  style.join = pen.lineJoin;
  switch (pen.dashStyle) {
    case kDashSolid:
      dashes_.clear();
      break;
    case kDashDash:
      dashes_ = {3, 3};
      break;
    case kDashDot:
      dashes_ = {1, 3};
      break;
    case kDashDashDot:
      dashes_ = {3, 3, 1, 3};
      break;
    case kDashDashDotDot:
      dashes_ = {3, 3, 1, 3, 1, 3};
      break;
    default:
      break;  // custom styles leave the dash as it was
  }
  style.dashes = dashes_;
  return style;
}

void Graphics::Stroke(const Pen& pen, const Path& shape) {
  if (!context_ || shape.Empty()) return;
  host::draw::StrokeStyle style = StyleOf(pen);
  // Works on a copy because the path may have to be closed and the caller's must not change.
  Path path = shape;
  // Every outline is stroked closed, so an open path passed to DrawPath also gets a line back to
  // its start.
  if (path.elements.back().kind != host::draw::PathElement::Kind::Close) path.Close();
  if (!pen.brush) {
    context_->Stroke(path, style);
  } else if (pen.brush->kind == kBrushSolid) {
    style.colour = pen.brush->GetColor().ToColourF();
    context_->Stroke(path, style);
  } else if (pen.brush->kind == kBrushLinearGradient) {
    // The cast rests on the kind value alone, so kind must match the real class.
    const auto& gradient = static_cast<const LinearGradientBrush&>(*pen.brush);
    double l, t, r, b;
    // The bounds are those of the path without the pen's width. They choose the tiles and are left
    // in the public box fields.
    path.Bounds(&l, &t, &r, &b);
    boxLeft = static_cast<float>(l), boxTop = static_cast<float>(t);
    boxRight = static_cast<float>(r), boxBottom = static_cast<float>(b);
    context_->StrokeWithShadings(path, style, gradient.TilesForBox(l, t, r, b));
  }
}

void Graphics::DrawLine(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  if (!context_) return;
  // While recording, the pen is ignored; the fill given at the end decides the colour.
  if (recording_) {
    recording_->AddLine(Point{x1, y1}, Point{x2, y2});
    return;
  }
  GraphicsPath path(0);
  path.AddLine(Point{x1, y1}, Point{x2, y2});
  path.CloseFigure();
  Stroke(pen, path.GetHandle());
}

// Recording does not affect this or the other shapes: they are painted at once.
void Graphics::DrawRectangle(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  GraphicsPath path(0);
  path.AddRect(x, y, w, h);
  Stroke(pen, path.GetHandle());
}

void Graphics::DrawEllipse(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  GraphicsPath path(0);
  path.AddEllipse(x, y, w, h);
  Stroke(pen, path.GetHandle());
}

namespace {

// Reads point 0 unconditionally, so callers must pass at least one point; both refuse fewer than
// two.
GraphicsPath PolygonPath(const Point* points, int count, int fillMode) {
  GraphicsPath path(fillMode);
  path.MoveTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y));
  for (int i = 1; i < count; ++i) {
    path.LineTo(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
  }
  path.LineTo(static_cast<float>(points[0].x), static_cast<float>(points[0].y));
  path.CloseFigure();
  return path;
}

}  // namespace

void Graphics::DrawPolygon(const Pen& pen, const Point* points, int count) {
  if (!points || count <= 1) return;
  Stroke(pen, PolygonPath(points, count, 0).GetHandle());
}

void Graphics::DrawPath(const Pen& pen, const GraphicsPath& path) { Stroke(pen, path.GetHandle()); }

void Graphics::FillPath(const Brush* brush, const GraphicsPath& shape) {
  if (!context_ || !brush || shape.GetHandle().Empty()) return;
  Path path = shape.GetHandle();
  if (path.elements.back().kind != host::draw::PathElement::Kind::Close) path.Close();
  if (brush->kind == kBrushSolid) {
    // The colour stays in fill_ after the call, where a later DrawString without a brush picks it
    // up.
    brush->ApplyFill(&fill_);
    context_->Fill(path, shape.Rule(), fill_);
  } else if (brush->kind == kBrushLinearGradient) {
    const auto& gradient = static_cast<const LinearGradientBrush&>(*brush);
    double l, t, r, b;
    path.Bounds(&l, &t, &r, &b);
    boxLeft = static_cast<float>(l), boxTop = static_cast<float>(t);
    boxRight = static_cast<float>(r), boxBottom = static_cast<float>(b);
    // Gradient fills use the non-zero rule whatever the shape's fill mode; only solid fills follow
    // it. A brush of any other kind paints nothing.
    context_->FillWithShadings(path, FillRule::Winding, gradient.TilesForBox(l, t, r, b));
  }
}

void Graphics::FillRectangle(const Brush* brush, std::int32_t x, std::int32_t y, std::int32_t w,
                             std::int32_t h) {
  GraphicsPath path(0);
  path.AddRect(x, y, w, h);
  FillPath(brush, path);
}

void Graphics::FillEllipse(const Brush* brush, std::int32_t x, std::int32_t y, std::int32_t w,
                           std::int32_t h) {
  GraphicsPath path(0);
  path.AddEllipse(x, y, w, h);
  FillPath(brush, path);
}

void Graphics::FillPolygon(const Brush* brush, const Point* points, int count) {
  FillPolygonWithMode(brush, points, count, 0);
}

void Graphics::FillPolygonWithMode(const Brush* brush, const Point* points, int count, int fillMode) {
  if (!points || count <= 1) return;
  FillPath(brush, PolygonPath(points, count, fillMode));
}

void Graphics::FillClosedBeziers(const Brush* brush, const Point* points, int count) {
  if (!context_ || !points || count < 4) return;
  GraphicsPath path(1);  // non-zero rule
  std::vector<PointF> floats;
  for (int i = 0; i < count; ++i) {
    floats.push_back(PointF{static_cast<float>(points[i].x), static_cast<float>(points[i].y)});
  }
  path.AddBeziers(floats.data(), count);
  path.CloseFigure();
  // Without a solid brush, the shape is filled with whatever colour the last fill left.
  if (brush && brush->kind == kBrushSolid) brush->ApplyFill(&fill_);
  context_->Fill(path.GetHandle(), FillRule::Winding, fill_);
}

void Graphics::DrawString(const TCHAR* text, int length, const Font* font, PointF position,
                          const Brush* brush) {
  if (!context_ || !text) return;
  // The whole converted text is drawn: the length counts 16-bit units and never reaches past
  // the text's terminating 0.
  std::size_t units = Str_Length(text);
  // For a text of three units, length 10 draws three, length 2 draws two and a negative length
  // draws all.
  if (length >= 0) units = std::min(units, static_cast<std::size_t>(length));
  host::draw::TextFace face;
  // Without a font or a name, the face keeps its own defaults, and the font's size is not used
  // either.
  if (font && font->name) {
    face.family = font->name;
    face.size = font->size;
  }
  // A gradient brush does not override ApplyFill, so text drawn with one is opaque white.
  if (brush) brush->ApplyFill(&fill_);
  context_->DrawText(Str_Utf16ToUtf8(std::u16string_view(text, units)), position.x, position.y, face, fill_);
}

void Graphics::BeginRecording() {
  // Without a context no recording starts, and a second call keeps the lines gathered so far.
  if (!context_ || recording_) return;
  recording_ = std::make_unique<GraphicsPath>(0);
}

void Graphics::EndRecordingFill(const Brush* brush) {
  if (!recording_) return;
  // Taking the path out first ends the recording even when nothing gets painted, as with a null
  // brush or no recorded lines.
  std::unique_ptr<GraphicsPath> path = std::move(recording_);
  path->CloseFigure();
  FillPath(brush, *path);
}

}  // namespace MacGdiplus
