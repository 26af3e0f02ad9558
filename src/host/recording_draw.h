// The recording backend of the drawing surface: every call becomes one line of text in `calls`,
// with its numbers rounded to two decimals, e.g.
//   "fill evenodd 1,0,0,1 M 5,-28 L 10,-28 L 10,-20 L 5,-20 Z"
//   "stroke w1 cap0 join0 dash[1,3] 0,0,0,1 M 0,0 L 10,-5 Z"
//   "text \"Abc\" 10,20 Nimbus Sans 12 b0 i0 u0 0,0,0,1"
//   "glyph 262 10,20 32 0,0,0,1"
// Tests read the lines to check what was drawn, and an empty list shows that a pass drew
// nothing.
#pragma once

#include <string>
#include <vector>

#include "host/draw_context.h"

namespace host::draw {

class RecordingContext : public Context {
 public:
  std::vector<std::string> calls;

  void Fill(const Path& path, FillRule rule, const ColourF& colour) override;
  void Stroke(const Path& path, const StrokeStyle& style) override;
  void FillWithShadings(const Path& path, FillRule rule, const std::vector<AxialShading>& shadings) override;
  void StrokeWithShadings(const Path& path, const StrokeStyle& style,
                          const std::vector<AxialShading>& shadings) override;
  void Scale(double sx, double sy) override;
  void SetAntialias(bool on) override;
  void SetFontSmoothing(bool on) override;
  void DrawText(const std::string& utf8, double x, double y, const TextFace& face,
                const ColourF& colour) override;
  void DrawMusicGlyph(std::uint32_t glyphIndex, double x, double y, double sizePx,
                      const ColourF& colour) override;
  void DrawImage(const std::vector<std::uint8_t>& rgb, int width, int height, double x, double y,
                 double drawWidth, double drawHeight) override;
};

// The text forms used in the lines, for tests that build expected lines.
std::string FormatNumber(double value);
std::string FormatColour(const ColourF& colour);
std::string FormatPath(const Path& path);

}  // namespace host::draw
