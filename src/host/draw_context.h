// The host's drawing surface: what the drawing layer needs of a 2-D graphics context (our
// stand-in for a CoreGraphics context), behind one interface with two backends:
//   - Cairo with Pango text (cairo_draw.h): GTK widgets, PNG image surfaces and PDF pages;
//   - recording (recording_draw.h): logs every call as a line of text, so that tests can assert
//     what was drawn without pixels, and that a pass made no call at all.
//
// Coordinates are the view's own: origin at the top left, y growing downwards, in device units.
// The engine's y-up coordinates are negated by the drawing layer before they get here.
// Every call is made on the main task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::draw {

// A colour as four floats from 0 to 1.
struct ColourF {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 1;
};

enum class FillRule { Winding, EvenOdd };

// One element of a path. A move or a line uses point 0; a cubic curve uses its two control
// points (0, 1) and its end point (2); a close uses none.
struct PathElement {
  enum class Kind : std::uint8_t { Move, Line, Curve, Close };
  Kind kind = Kind::Move;
  double x[3] = {0, 0, 0};
  double y[3] = {0, 0, 0};
};

// A path as a list of elements. The drawing layer builds it; the backends only read it.
struct Path {
  std::vector<PathElement> elements;

  bool Empty() const { return elements.empty(); }
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void Close();
  // The current point: the end of the last element, or the start of the figure after a close.
  // False on an empty path.
  bool CurrentPoint(double* x, double* y) const;
  // Bounding box of every point of the path (control points included); false when empty.
  bool Bounds(double* left, double* top, double* right, double* bottom) const;
};

// Line caps and joins in the platform's numbering.
enum LineCap : int { kCapButt = 0, kCapRound = 1, kCapSquare = 2 };
enum LineJoin : int { kJoinMiter = 0, kJoinRound = 1, kJoinBevel = 2 };

struct StrokeStyle {
  ColourF colour;
  double width = 1;
  int cap = kCapButt;
  int join = kJoinMiter;
  std::vector<double> dashes;  // on, off, ... lengths; empty = solid
};

struct GradientStop {
  double position = 0;  // 0 to 1 along the axis
  ColourF colour;
};

// An axial shading from (x0, y0) to (x1, y1), not extended beyond either end, drawn translated
// by (dx, dy).
struct AxialShading {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::vector<GradientStop> stops;
  double dx = 0, dy = 0;
};

// A text face as the font layer asks for it: a family name as the engine names it ("Helvetica",
// "Times", "" for the system font), a size in device units and its traits.
struct TextFace {
  std::string family;
  double size = 12;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

class Context {
 public:
  virtual ~Context() = default;
  virtual void Fill(const Path& path, FillRule rule, const ColourF& colour) = 0;
  virtual void Stroke(const Path& path, const StrokeStyle& style) = 0;
  // Paints the shadings, each clipped to the filled (or stroked) path.
  virtual void FillWithShadings(const Path& path, FillRule rule,
                                const std::vector<AxialShading>& shadings) = 0;
  virtual void StrokeWithShadings(const Path& path, const StrokeStyle& style,
                                  const std::vector<AxialShading>& shadings) = 0;
  virtual void Scale(double sx, double sy) = 0;
  virtual void SetAntialias(bool on) = 0;
  virtual void SetFontSmoothing(bool on) = 0;
  // One line of UTF-8 text with its baseline's left end at (x, y).
  virtual void DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                        const ColourF& colour) = 0;
  // One glyph of the music font (music_font.h) by glyph index, its origin at (x, y), at a size
  // of sizePx device units to the em.
  virtual void DrawMusicGlyph(std::uint32_t glyphIndex, double x, double y, double sizePx,
                              const ColourF& colour) = 0;
  // An image of 24-bit RGB pixels (3 bytes each, rows not padded, the first row at the top),
  // drawn scaled over the rectangle at (x, y) of the given size, interpolated.
  virtual void DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y,
                         double drawWidth, double drawHeight) = 0;
  // Limits what is drawn to the rectangle until the matching PopClip (pairs nest). A context that
  // cannot clip draws everything.
  virtual void PushClip(double x, double y, double width, double height) {
    (void)x, (void)y, (void)width, (void)height;
  }
  virtual void PopClip() {}
};

// Measures one line of text without any device: width and height (ascent + descent) in device
// units. Empty text is 0 wide.
struct TextExtent {
  double width = 0;
  double height = 0;
};
TextExtent MeasureText(const std::string& utf8, const TextFace& face);
// Number of characters of the text that no installed font can show (drawn as boxes), after
// the fallback through the installed fonts.
int CountMissingGlyphs(const std::string& utf8, const TextFace& face);

// The installed font family that stands in for an engine family name.
std::string SubstituteFamily(const std::string& family);

}  // namespace host::draw
