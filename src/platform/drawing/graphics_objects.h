// GDI+-style graphics objects over the host's drawing surface (host/draw_context.h): a graphics
// surface, paths, pens, solid and linear-gradient brushes, colours, points and fonts. The drawing
// layer (drawing.h) draws every primitive through them; views may also use them directly.
//
// Coordinates are the view's (y down), in device units. Every drawing operation does nothing
// on a Graphics made on no context. Shapes are built in a temporary path of fill mode 0
// (alternate, even-odd) that lives for the call. Main task only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/draw_context.h"
#include "platform/text/tchar.h"

namespace MacGdiplus {

class GdiplusBase {};

// A colour in two forms: floats from 0 to 1 and bytes. The default constructor leaves it unset.
struct Color {
  float redF, greenF, blueF, alphaF;
  std::uint8_t red, green, blue, alpha;
  Color() = default;
  Color(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  host::draw::ColourF ToColourF() const { return {redF, greenF, blueF, alphaF}; }
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct PointF {
  float x = 0;
  float y = 0;
};
struct Rect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// A text font: a family name (8-bit, the caller's) and a point size.
struct Font {
  const char* name = nullptr;
  std::int32_t size = 12;
};

Point Gdi_MakePoint(std::int32_t x, std::int32_t y);
PointF Gdi_MakePointF(float x, float y);

// The steps of a path of the host's drawing context, forwarded to the host's path: for code that
// fills a path on the current context itself, in double-precision view coordinates.
void Gdi_PathMoveTo(host::draw::Path& path, double x, double y);
void Gdi_PathLineTo(host::draw::Path& path, double x, double y);
void Gdi_PathCurveTo(host::draw::Path& path, double x1, double y1, double x2, double y2, double x3,
                     double y3);
void Gdi_PathClose(host::draw::Path& path);

class GraphicsPath {
 public:
  // Fill mode 0 (alternate) fills by the even-odd rule; any other (winding) by non-zero.
  explicit GraphicsPath(int fillMode = 0);
  void Create();  // a new empty path
  void CloseFigure();
  int GetFillMode() const { return alternate_ ? 0 : 1; }
  bool IsAlternate() const { return alternate_ != 0; }
  const host::draw::Path& GetHandle() const { return path_; }
  host::draw::FillRule Rule() const {
    return alternate_ ? host::draw::FillRule::EvenOdd : host::draw::FillRule::Winding;
  }
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  // On an empty path, or when the current point differs from `a`, moves to `a`; then a line to
  // `b`, so that consecutive lines that meet continue one figure.
  void AddLine(Point a, Point b);
  void AddLine(PointF a, PointF b);
  void AddRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void AddRect(const Rect& rect) { AddRect(rect.x, rect.y, rect.width, rect.height); }
  void AddEllipse(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void AddEllipse(const Rect& rect) { AddEllipse(rect.x, rect.y, rect.width, rect.height); }
  // An empty path first moves to point 0; then one cubic curve for each full group of three
  // following points.
  void AddBeziers(const PointF* points, int count);

 private:
  host::draw::Path path_;
  std::int32_t alternate_;
};

// Brush kinds, tested in place of the class.
enum : std::uint8_t { kBrushSolid = 0, kBrushLinearGradient = 4, kBrushPlain = 255 };

class Brush : public GdiplusBase {
 public:
  std::uint8_t kind = kBrushPlain;
  virtual ~Brush() = default;
  // Makes the brush's colour the fill colour; the base gives opaque white.
  virtual void ApplyFill(host::draw::ColourF* fill) const;
  // The brush's colour; the base gives an unset colour.
  virtual Color GetColor() const;
};

class SolidBrush : public Brush {
 public:
  Color colour;
  SolidBrush() { kind = kBrushSolid; }
  explicit SolidBrush(const Color& c) : colour(c) { kind = kBrushSolid; }
  void SetColor(const Color& c) { colour = c; }
  void ApplyFill(host::draw::ColourF* fill) const override;
  Color GetColor() const override { return colour; }
};

class LinearGradientBrush : public Brush {
 public:
  enum Mode : std::uint8_t { kHorizontal = 0, kVertical = 1, kForwardDiagonal = 2, kBackwardDiagonal = 3 };

  LinearGradientBrush(Point start, Point end, const Color& startColour, const Color& endColour);
  // Replaces the blend: count 1 to 256, every factor and position within 0 to 1; false (and
  // nothing changed) otherwise.
  bool SetBlend(const float* factors, const float* positions, int count);

  // The colour stops of the blend, one per entry: the start colour where the factor is 0, else
  // the end colour with all four components times the factor.
  std::vector<host::draw::GradientStop> BlendStops() const;
  // The shading function at t (0 to 1) over those stops.
  host::draw::ColourF ShadingValue(double t) const;
  // The stops handed to the device: the shading function as sorted stops, exact also for a
  // blend whose positions are not increasing.
  std::vector<host::draw::GradientStop> DeviceStops() const;
  // The shadings that paint the box (left, top, right, bottom): one, or translated tiles that
  // cover it. None for a gradient of zero length along its axis.
  std::vector<host::draw::AxialShading> TilesForBox(double left, double top, double right,
                                                    double bottom) const;

  double x1, y1, x2, y2;  // start and end points
  host::draw::ColourF endColour, startColour;
  float angle = 0;
  Mode mode = kHorizontal;
  std::vector<float> blendFactors{0, 1};
  std::vector<float> blendPositions{0, 1};
};

enum DashStyle : std::uint8_t {
  kDashSolid = 0,
  kDashDash = 1,
  kDashDot = 2,
  kDashDashDot = 3,
  kDashDashDotDot = 4,
  kDashCustom = 5
};

class Pen {
 public:
  // The width is truncated to an integer, at least 1.
  Pen(const Color& colour, float width);
  void SetColor(const Color& c) { colour = c; }
  void SetStartCap(std::uint8_t cap) { lineCap = cap; }
  void SetEndCap(std::uint8_t cap) { lineCap = cap; }
  void SetDashStyle(std::uint8_t style) { dashStyle = style; }
  // The pen keeps a copy of the gradient when it has no brush yet; pen type 3 then.
  void SetBrush(const LinearGradientBrush& brush);

  Color colour;
  std::unique_ptr<Brush> brush;
  float width;
  std::uint8_t lineCap = 0;
  std::int32_t lineJoin = 0;
  std::uint8_t dashStyle = kDashSolid;
  std::int32_t penType = 2;
};

class Graphics {
 public:
  explicit Graphics(host::draw::Context* context);
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  void BeginDraw() {}
  void EndDraw() {}
  host::draw::Context* GetContext() const { return context_; }
  void ScaleTransform(double sx, double sy);
  void SetSmoothingMode(int mode);
  void SetTextRenderingHint(int hint);

  void DrawLine(const Pen& pen, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2);
  void DrawRectangle(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void DrawEllipse(const Pen& pen, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void DrawPolygon(const Pen& pen, const Point* points, int count);
  void DrawPath(const Pen& pen, const GraphicsPath& path);
  void FillRectangle(const Brush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void FillEllipse(const Brush* brush, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h);
  void FillPolygon(const Brush* brush, const Point* points, int count);
  void FillPolygonWithMode(const Brush* brush, const Point* points, int count, int fillMode);
  void FillPath(const Brush* brush, const GraphicsPath& path);
  // Points 0, then groups of three (count is one more than a multiple of 3); closed and filled
  // by the non-zero rule.
  void FillClosedBeziers(const Brush* brush, const Point* points, int count);
  // Draws `length` units of the text (-1: up to its 0) at the position (the baseline's left end)
  // in the font, with the brush's colour or, without a brush, the last fill colour.
  void DrawString(const TCHAR* text, int length, const Font* font, PointF position, const Brush* brush);

  // Recording: while a path is recorded, DrawLine adds to it instead of drawing.
  void BeginRecording();
  // Closes the recorded path, fills it with the brush (even-odd) and ends the recording.
  void EndRecordingFill(const Brush* brush);
  bool IsRecording() const { return recording_ != nullptr; }

  // The bounding box of the last path painted with a gradient brush.
  float boxLeft = 0, boxTop = 0, boxRight = 0, boxBottom = 0;

 private:
  void Stroke(const Pen& pen, const host::draw::Path& path);
  host::draw::StrokeStyle StyleOf(const Pen& pen);

  host::draw::Context* context_;
  std::unique_ptr<GraphicsPath> recording_;
  host::draw::ColourF fill_{0, 0, 0, 1};  // the context's fill colour, as the brushes leave it
  std::vector<double> dashes_;            // the context's dash, as the last pen left it
};

}  // namespace MacGdiplus
