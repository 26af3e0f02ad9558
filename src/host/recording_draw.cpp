// The recording drawing backend, which writes every drawing call as one line of text with
// rounded numbers for tests to compare.
#include "host/recording_draw.h"

#include <cmath>
#include <cstdio>

namespace host::draw {

// Rounds to hundredths, then prints with %g, which drops trailing zeros and keeps six significant
// digits: 12.504 gives "12.5", 0.126 gives "0.13", and 1234567 gives "1.23457e+06". Expected lines
// should be built with this function rather than typed from the raw value.
std::string FormatNumber(double value) {
  double rounded = std::round(value * 100) / 100;
  // Rounding -0.004 yields negative zero, which compares equal to 0 and is replaced here by the
  // positive one.
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%g", rounded);
  return buffer;
}

// Components closer than the rounding give the same text: 0.501 and 0.5 both read "0.5".
std::string FormatColour(const ColourF& c) {
  return FormatNumber(c.red) + "," + FormatNumber(c.green) + "," + FormatNumber(c.blue) + "," +
         FormatNumber(c.alpha);
}

// An empty path gives an empty string, so a "fill" line for it ends in the space after the colour.
std::string FormatPath(const Path& path) {
  std::string out;
  auto point = [&](double x, double y) { out += FormatNumber(x) + "," + FormatNumber(y); };
  for (const PathElement& e : path.elements) {
    // Each element writes at least its letter, so an empty `out` means the first element, which
    // gets no leading space.
    if (!out.empty()) out += ' ';
    switch (e.kind) {
      case PathElement::Kind::Move:
        // The comma operator runs the append of the letter before the call that appends the point.
        out += "M ", point(e.x[0], e.y[0]);
        break;
      case PathElement::Kind::Line:
        out += "L ", point(e.x[0], e.y[0]);
        break;
      case PathElement::Kind::Curve:
        out += "C ";
        point(e.x[0], e.y[0]);
        out += ' ';
        point(e.x[1], e.y[1]);
        out += ' ';
        point(e.x[2], e.y[2]);
        break;
      case PathElement::Kind::Close:
        out += 'Z';
        break;
    }
  }
  return out;
}

namespace {

// Leaves the colour out, because only Stroke records it; a shaded stroke takes its colours from
// the gradient stops.
std::string FormatStroke(const StrokeStyle& style) {
  std::string out = "w" + FormatNumber(style.width) + " cap" + std::to_string(style.cap) + " join" +
                    std::to_string(style.join);
  // A solid line has no dash part at all, not an empty "dash[]".
  if (!style.dashes.empty()) {
    out += " dash[";
    for (std::size_t i = 0; i < style.dashes.size(); ++i) {
      out += (i ? "," : "") + FormatNumber(style.dashes[i]);
    }
    out += ']';
  }
  return out;
}

// Each shading starts with its own space, so the result can be appended straight to a path and an
// empty list adds nothing. One shading reads " [axial 0,0 0,10 by 1,0 0:1,0,0,1 1:0,0,1,1]", where
// each stop is position:colour in the order of the vector.
std::string FormatShadings(const std::vector<AxialShading>& shadings) {
  std::string out;
  for (const AxialShading& s : shadings) {
    out += " [axial " + FormatNumber(s.x0) + "," + FormatNumber(s.y0) + " " + FormatNumber(s.x1) + "," +
           FormatNumber(s.y1) + " by " + FormatNumber(s.dx) + "," + FormatNumber(s.dy);
    for (const GradientStop& stop : s.stops) {
      out += " " + FormatNumber(stop.position) + ":" + FormatColour(stop.colour);
    }
    out += ']';
  }
  return out;
}

const char* RuleName(FillRule rule) { return rule == FillRule::EvenOdd ? "evenodd" : "winding"; }

}  // namespace

// Lines are appended in call order and no method of this class clears `calls`, so a test that
// reuses a context empties the list itself.
void RecordingContext::Fill(const Path& path, FillRule rule, const ColourF& colour) {
  calls.push_back(std::string("fill ") + RuleName(rule) + " " + FormatColour(colour) + " " +
                  FormatPath(path));
}

void RecordingContext::Stroke(const Path& path, const StrokeStyle& style) {
  calls.push_back("stroke " + FormatStroke(style) + " " + FormatColour(style.colour) + " " +
                  FormatPath(path));
}

void RecordingContext::FillWithShadings(const Path& path, FillRule rule,
                                        const std::vector<AxialShading>& shadings) {
  calls.push_back(std::string("shade-fill ") + RuleName(rule) + " " + FormatPath(path) +
                  FormatShadings(shadings));
}

// `style.colour` is not written, so two calls that differ only in it give equal lines.
void RecordingContext::StrokeWithShadings(const Path& path, const StrokeStyle& style,
                                          const std::vector<AxialShading>& shadings) {
  calls.push_back("shade-stroke " + FormatStroke(style) + " " + FormatPath(path) + FormatShadings(shadings));
}

// The scale is recorded but not applied: after Scale(2, 2) a line to 10,0 is still written as "L
// 10,0".
void RecordingContext::Scale(double sx, double sy) {
  calls.push_back("scale " + FormatNumber(sx) + "," + FormatNumber(sy));
}

void RecordingContext::SetAntialias(bool on) {
  // The brackets are needed, since + binds tighter than ?: and would join the string to the
  // condition.
  calls.push_back(std::string("antialias ") + (on ? "on" : "off"));
}

void RecordingContext::SetFontSmoothing(bool on) {
  calls.push_back(std::string("font-smoothing ") + (on ? "on" : "off"));
}

// The text goes in unescaped, quotes and line ends included. The family written is what
// SubstituteFamily returns for the requested one, so expected lines must name that result.
void RecordingContext::DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                                const ColourF& colour) {
  calls.push_back("text \"" + utf8 + "\" " + FormatNumber(x) + "," + FormatNumber(y) + " " +
                  SubstituteFamily(face.family) + " " + FormatNumber(face.size) + " b" +
                  std::to_string(face.bold) + " i" + std::to_string(face.italic) + " u" +
                  std::to_string(face.underline) + " " + FormatColour(colour));
}

// The index goes through to_string and keeps all its digits, where FormatNumber would cut it to
// six.
void RecordingContext::DrawMusicGlyph(std::uint32_t glyphIndex, double x, double y, double sizePx,
                                      const ColourF& colour) {
  calls.push_back("glyph " + std::to_string(glyphIndex) + " " + FormatNumber(x) + "," + FormatNumber(y) +
                  " " + FormatNumber(sizePx) + " " + FormatColour(colour));
}

void RecordingContext::DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x,
                                 double y, double drawWidth, double drawHeight) {
  // The first pixel stands for the image's content in the line.
  char first[8] = "-";
  // Six hex digits and the NUL fit the eight bytes; 255, 128, 0 gives "ff8000". With fewer than
  // three bytes the "-" stays.
  if (rgb.size() >= 3) std::snprintf(first, sizeof first, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  calls.push_back("image " + std::to_string(width) + "x" + std::to_string(height) + " " + FormatNumber(x) +
                  "," + FormatNumber(y) + " " + FormatNumber(drawWidth) + "x" + FormatNumber(drawHeight) +
                  " " + first);
}

}  // namespace host::draw
