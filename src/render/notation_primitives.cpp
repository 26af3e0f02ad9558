// The notation drawing primitives: document units in, platform drawing calls out; nothing at
// all while measuring.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "render/glyph_table.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

namespace {

// A width in document units as a device pen width, after the minimum-width rule.
float DeviceWidth(double width) {
  // The minimum-width rule works on document units, so it has to run before the conversion to the
  // screen and the text scale.
  return static_cast<float>(DocLengthToScreen(EnforceMinLineWidth(width)) * GetTextScale());
}

}  // namespace

// The rectangle may be given with either sign of w and h. On screen it is cut to the clip box
// before it is converted; in print mode it goes out uncut.
void ScoreFillRect(double x, double y, double w, double h) {
  if (g_ScoreDraw.measuring) return;
  // Normalise to a left edge with a positive width and a top edge with the height downwards, so
  // a rectangle wholly outside the clip box is dropped rather than drawn turned inside out.
  if (w < 0) x += w, w = -w;
  // With y up, y = 10 and h = 4 become y = 14 and h = -4: the same area, measured down from its
  // top.
  if (h > 0) y += h, h = -h;
  if (!g_ScoreDraw.printing) {
    double left = std::max(g_ScoreDraw.clipLeft, x);
    double right = std::min(g_ScoreDraw.clipRight, x + w);
    double top = std::min(g_ScoreDraw.clipTop, y);
    double bottom = std::max(g_ScoreDraw.clipBottom, y + h);
    // Rectangles that only touch the clip box, or have no width or height, stop here too.
    if (right <= left || bottom >= top) return;
    x = left, w = right - left, y = top, h = bottom - top;
  }
  Gdi_FillRect(ScoreToDeviceX(x), ScoreToDeviceY(y), ScoreToDeviceLength(w), ScoreToDeviceLength(h), nullptr);
}

void ScoreDrawRect(double x, double y, double w, double h) {
  if (g_ScoreDraw.measuring) return;
  Gdi_DrawRect(ScoreToDeviceX(x), ScoreToDeviceY(y), ScoreToDeviceLength(w), ScoreToDeviceLength(h), 0,
               nullptr);
}

// Sets the pen from which the next ScoreLineTo, ScoreLineBy or ScoreDottedLineBy starts. While
// measuring, the moves and the lines are both skipped, so the pen stays where it was.
void ScoreMoveTo(double x, double y) {
  if (g_ScoreDraw.measuring) return;
  Gdi_MoveTo(ScoreToDeviceX(x), ScoreToDeviceY(y));
}

void ScoreLineTo(double x, double y, double width) {
  if (g_ScoreDraw.measuring) return;
  Gdi_LineTo(ScoreToDeviceX(x), ScoreToDeviceY(y), DeviceWidth(width), 0, 2, nullptr);
}

void ScoreLineBy(double dx, double dy, double width) {
  if (g_ScoreDraw.measuring) return;
  Gdi_LineBy(ScoreToDeviceLength(dx), ScoreToDeviceLength(dy), DeviceWidth(width), 0, 2, nullptr);
}

void ScoreDottedLineBy(double dx, double dy, double width) {
  if (g_ScoreDraw.measuring) return;
  Gdi_DottedLineBy(ScoreToDeviceLength(dx), ScoreToDeviceLength(dy), DeviceWidth(width), 3, 2, nullptr);
}

// The end is an absolute point here, while ScoreSolidLine and ScoreDottedLine take a displacement
// from the start.
void ScoreLine(double x0, double y0, double x1, double y1, double width) {
  ScoreMoveTo(x0, y0);
  ScoreLineTo(x1, y1, width);
}

void ScoreSolidLine(double x, double y, double dx, double dy, double width) {
  ScoreMoveTo(x, y);
  ScoreLineBy(dx, dy, width);
}

void ScoreDottedLine(double x, double y, double dx, double dy, double width) {
  ScoreMoveTo(x, y);
  ScoreDottedLineBy(dx, dy, width);
}

// The thickness is measured along y, not across the slope, so the two ends are vertical. Its sign
// picks the side: with y0 = 10 and t = -4 the left end runs from 6 to 10, with t = 4 from 10 to
// 14.
void ScoreFillQuad(double x0, double y0, double x1, double y1, double thickness) {
  if (g_ScoreDraw.measuring) return;
  double t = EnforceMinLineWidth(thickness);
  // From the lower edge to the upper one.
  double lowY0 = t < 0 ? y0 + t : y0, lowY1 = t < 0 ? y1 + t : y1, span = std::fabs(t);
  const int corners[4][2] = {{ScoreToDeviceX(x0), ScoreToDeviceY(lowY0)},
                             {ScoreToDeviceX(x1), ScoreToDeviceY(lowY1)},
                             {ScoreToDeviceX(x1), ScoreToDeviceY(lowY1 + span)},
                             {ScoreToDeviceX(x0), ScoreToDeviceY(lowY0 + span)}};
  float outline = DeviceWidth(0.4);
  // Starting at the last corner makes the four lines close the outline.
  Gdi_MoveTo(corners[3][0], corners[3][1]);
  for (const auto& corner : corners) Gdi_LineTo(corner[0], corner[1], outline, 0, 2, nullptr);
  // The same four lines are traced again as a path, this time to bound the fill; the path needs
  // its own starting move.
  Gdi_BeginPath(nullptr);
  Gdi_MoveTo(corners[3][0], corners[3][1]);
  for (const auto& corner : corners) Gdi_LineTo(corner[0], corner[1], outline, 0, 2, nullptr);
  Gdi_EndPathFill(nullptr);
}

void ScoreDrawCircle(double x, double y, double r) {
  if (g_ScoreDraw.measuring) return;
  Gdi_DrawCircle(ScoreToDeviceX(x), ScoreToDeviceY(y), ScoreToDeviceLength(r), DeviceWidth(0.4), nullptr);
}

void ScoreFillCircle(double x, double y, double r) {
  if (g_ScoreDraw.measuring) return;
  Gdi_FillCircle(ScoreToDeviceX(x), ScoreToDeviceY(y), ScoreToDeviceLength(r), 2, nullptr);
}

void ScoreFillSlur(double x0, double y0, double cx, double cy, double x1, double y1, double thickness) {
  if (g_ScoreDraw.measuring) return;
  Gdi_FillSlur(ScoreToDeviceX(x0), ScoreToDeviceY(y0), ScoreToDeviceX(cx), ScoreToDeviceY(cy),
               ScoreToDeviceX(x1), ScoreToDeviceY(y1), ScoreToDeviceLength(EnforceMinLineWidth(thickness)),
               nullptr);
}

void ScoreDrawText(const TCHAR* text, double x, double y) {
  if (g_ScoreDraw.measuring) return;
  // The two negations cancel the y-up convention: the caller's y has the opposite sign to that of
  // the other primitives, and so has the device y handed to the font layer.
  Font_DrawString(ScoreToDeviceX(x), -ScoreToDeviceY(-y), text);
}

// Draws a square 2.5 device pixels wide in place of a font dot. With a device pixel of 1 unit it
// covers x - 1 to x + 1.5, and the same in y.
void ScorePlotDot(double x, double y) {
  double side = 2.5 * GetDevicePixel();
  ScoreFillRect(x - 1, y - 1, side, side);
}

// ---- Glyphs ---------------------------------------------------------------------------------

void PlotGlyph(const char* name, int codeOffset, int sizeIndex, double x, double y) {
  if (g_ScoreDraw.measuring || !name) return;
  // At small view scales the dot becomes a plain square, whatever size was asked for; print mode
  // always goes on to the font.
  if (!g_ScoreDraw.printing && GetViewScale() <= 1.5 && std::strcmp(name, "dot") == 0) {
    ScorePlotDot(x, y);
    return;
  }
  RefreshMusicFontSizes(nullptr, false);
  // -1 asks for the current glyph size and must be replaced before the clamp below, which would
  // otherwise turn it into size 0. Other values are forced into 0 to 2, so 5 becomes 2.
  if (sizeIndex == -1) sizeIndex = GetGlyphSizeIndex();
  const GlyphEntry* entry = FindGlyph(name);
  if (!entry) return;
  SelectMusicFontSize(std::clamp(sizeIndex, 0, 2), false);
  PlotGlyphChar(entry, codeOffset, x, y);
}

// Only the anchor point is tested, not the glyph's extent, so a glyph anchored outside the clip
// box is left out as a whole. Print mode skips the test.
void PlotGlyphIfVisible(const char* name, int codeOffset, int sizeIndex, double x, double y) {
  if (!g_ScoreDraw.printing && !IsPointInScoreClip(x, y)) return;
  PlotGlyph(name, codeOffset, sizeIndex, x, y);
}

void DrawTimeSigNumber(double x, double y, int n) {
  // The sign is dropped; widening first keeps the smallest int from overflowing when it is
  // negated.
  std::string digits = std::to_string(std::abs(static_cast<long long>(n)));
  for (char digit : digits) {
    // Each digit is a glyph of its own, drawn left to right: 12 plots "ts1" at x and "ts2" one
    // scaled step of 10 further on.
    std::string name = std::string("ts") + digit;
    PlotGlyph(name.c_str(), 0, -1, x, y);
    x += ScaleIntForStaffSize(10);
  }
}

double DrawRepeatDots(double x, double c, double d) {
  double pixel = GetDevicePixel();
  // The dots lie 2d apart: c = 20 and d = 3 give y = -11 and -5, each raised by one device pixel.
  PlotGlyph("dot", 0, -1, x + 1.1, 3 * d - c + pixel);
  PlotGlyph("dot", 0, -1, x + 1.1, 5 * d - c + pixel);
  return x + 5;
}

// The y values and heights count downwards and are negated for ScoreFillRect. The result is the x
// for whatever follows, 3 units past the stroke's right edge.
double DrawBarStroke(int colour, int highlight, double x, double y0, double h0, double y1, double h1,
                     double width) {
  double w = EnforceMinLineWidth(width);
  if (h0 != 0) {
    // With shaded music, highlight 0 gives colour 3 and highlight 1 gives colour 7. When h0 is 0
    // no colour is selected at all, so the main stroke takes the one already current.
    SelectScoreColour(g_ScoreViewFacts.shadedMusic ? 4 * highlight + 3 : 7);
    ScoreFillRect(x, -y0, w, -h0);
    SelectScoreColour(colour);
  }
  // The stroke ends one device pixel short of h1: with y1 = 10, h1 = 24 and a pixel of 1 it runs
  // from -10 down to -33.
  ScoreFillRect(x, -y1, w, GetDevicePixel() - h1);
  return x + 3 + w;
}

// ---- Curves ---------------------------------------------------------------------------------

namespace {

// `count` is the slot the next push writes and `last` the newest point's slot, -1 while there is
// none.
struct CurveStack {
  CurvePoint points[200];
  int count = 0;
  int last = -1;
};
CurveStack g_CurvePoints;

}  // namespace

void PushCurvePoint(double x, double y) {
  g_CurvePoints.points[g_CurvePoints.count] = CurvePoint{x, y};
  g_CurvePoints.last = g_CurvePoints.count;
  // The count stops at 199, so every push from the 200th on overwrites the last slot instead of
  // running past the array.
  if (g_CurvePoints.count < 199) ++g_CurvePoints.count;
}

CurvePoint PeekCurvePoint() {
  // The point stays on the stack; an empty stack answers with the origin, which a caller can't
  // tell from a real point there.
  return g_CurvePoints.last >= 0 ? g_CurvePoints.points[g_CurvePoints.last] : CurvePoint{0, 0};
}

void ClearCurvePoints() {
  g_CurvePoints.count = 0;
  g_CurvePoints.last = -1;
}

int CurvePointCount() { return g_CurvePoints.count; }

namespace {

CurvePoint Bezier(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, double t) {
  // The four weights add up to 1: t = 0 gives p0, t = 1 gives p3, and t = 0.5 weighs the points
  // 1/8, 3/8, 3/8 and 1/8.
  double u = 1 - t;
  double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
  return CurvePoint{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

}  // namespace

// The points are only rounded, not converted, so they must already be in device coordinates.
void PlotCubicBezier(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3) {
  if (g_ScoreDraw.measuring) return;
  Gdi_MoveTo(static_cast<int>(RoundHalfAway(p0.x)), static_cast<int>(RoundHalfAway(p0.y)));
  // The curve gets one segment per 4 units of height between its ends: from y = 10 to 50 that is
  // 10 segments, a step of 0.1. Below 4 units the result is 0, and the return keeps it out of the
  // division.
  long quarter = std::labs(static_cast<long>(p3.y - p0.y) / 4);
  if (quarter == 0) return;
  double s = 1.0 / static_cast<double>(quarter);
  // The bound lies above 1 because the summed steps carry rounding error, which could otherwise
  // drop the point at t = 1.
  for (double t = s; t <= 1.01; t += s) {
    CurvePoint p = Bezier(p0, p1, p2, p3, t);
    Gdi_LineTo(static_cast<int>(RoundHalfAway(p.x)), static_cast<int>(RoundHalfAway(p.y)), 0, 3, 2, nullptr);
  }
}

// Appends to the list without clearing it, and works while measuring too, since nothing is drawn.
void FlattenCubicBezier(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, PointList* points) {
  points->push_back(MacGdiplus::PointF{static_cast<float>(p0.x), static_cast<float>(p0.y)});
  // A height difference of 10 gives 15 steps, and one of 40 would give 60 but is capped at 32.
  // Ends at equal height leave just p0 in the list.
  double steps = std::min(32.0, 1.5 * std::fabs(p3.y - p0.y));
  if (steps <= 0) return;
  double s = 1.0 / steps;
  for (double t = s; t <= 1.01; t += s) {
    CurvePoint p = Bezier(p0, p1, p2, p3, t);
    const MacGdiplus::PointF& previous = points->back();
    // The distance is taken from the last point kept, so short steps add up until one is far
    // enough away to be stored.
    if (std::fabs(p.x - previous.x) < 1 && std::fabs(p.y - previous.y) < 1) continue;
    points->push_back(MacGdiplus::PointF{static_cast<float>(p.x), static_cast<float>(p.y)});
  }
}
