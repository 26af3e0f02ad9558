// The drawing state of all score drawing and the notation drawing primitives: document units
// (y up) turned into device units (window units times the text scale: 1 on screen, 16 when
// printing), a minimum visible line width on screen, no output at all during a measuring pass,
// clipping to the area being repainted, highlight colours turned black for print, the sizes that
// differ between screen and printer and between normal and reduced staves and music-font glyphs.
// The object boxes that editing hit-tests are the score's (score/view/score_view.h). Main task
// only.
#pragma once

#include <cstdint>

#include "platform/drawing/rgb_colour.h"
#include "platform/drawing/rounding.h"  // RoundHalfAway, with which device units are rounded
#include "platform/drawing/shapes.h"
#include "platform/text/tchar.h"

struct ScoreDrawState {
  std::uint8_t measuring = 0;  // a layout pass: every primitive returns at once
  std::uint8_t printing = 0;   // printer sizes and the text scale 16 (set with SetScorePrinting)
  double clipLeft = -1e9, clipRight = 1e9, clipTop = 1e9, clipBottom = -1e9;  // document units
  std::uint8_t relayoutRequested = 1;
  std::uint8_t chordRecheckRequested = 0;
  int currentRow = 0;
  int currentStaff = 0;
  std::uint8_t cueSize = 0;
};
void ResetScoreDrawForTests();
// Sets the printing flag and the font layer's text scale with it.
void SetScorePrinting(bool printing);
// Sets the measuring flag: a layout pass in which every primitive returns at once.
void SetScoreMeasuring(bool measuring);

// ---- Coordinates and sizes ---------------------------------------------------------------------

double DocXToScreen(double x);  // (x + origin x) x view scale
int GetTextScale();             // 1, or 16 while printing
int ScoreToDeviceX(double x);
int ScoreToDeviceY(double y);
int ScoreToDeviceLength(double length);
double GetDevicePixel();  // one device pixel in document units
// On screen a width between -1 and 1 window units becomes +-1.01 window units (returned in
// document units); printing keeps every width.
double EnforceMinLineWidth(double width);
// From a window rectangle (top, left, bottom, right), with margins for glyphs.
void SetScoreClipBox(const IntRect& clip);
bool IsPointInScoreClip(double x, double y);
bool IsScoreDrawingOn();

void SelectScoreColour(int index);
void SetScoreColourRGB(RGBColor colour);

double GetBeamThickness();
double GetBeamSpacing();
double GetThinBarlineWidth();
double GetThickBarlineWidth();
double ScaleForStaffSize(double x);
int ScaleIntForStaffSize(int n);
double ScaleForCue(double x);
int ScaleIntForCue(int n);
double GetStaffLineSpacing(int slot);
int GetGlyphSizeIndex();
double ScaleMusicFontSize(bool direct, double size);
bool IsReducedStaff(int slot);
void SetCurrentStaff(int row, int slot);
void SetCueSize(bool cue);
bool IsCueSize();

// ---- Drawing (document units, y up) ------------------------------------------------------------

void ScoreFillRect(double x, double y, double w, double h);
void ScoreDrawRect(double x, double y, double w, double h);
void ScoreMoveTo(double x, double y);
void ScoreLineTo(double x, double y, double width);
void ScoreLineBy(double dx, double dy, double width);
void ScoreDottedLineBy(double dx, double dy, double width);
void ScoreLine(double x0, double y0, double x1, double y1, double width);
void ScoreSolidLine(double x, double y, double dx, double dy, double width);
void ScoreDottedLine(double x, double y, double dx, double dy, double width);
void ScoreFillQuad(double x0, double y0, double x1, double y1, double thickness);
void ScoreDrawCircle(double x, double y, double r);
void ScoreFillCircle(double x, double y, double r);
void ScoreFillSlur(double x0, double y0, double cx, double cy, double x1, double y1, double thickness);
void ScoreDrawText(const TCHAR* text, double x, double y);
void ScorePlotDot(double x, double y);

// ---- Glyphs --------------------------------------------------------------------------------

// Draws the named glyph (an unknown name draws nothing) at the document point, at size index
// sizeIndex (-1: GetGlyphSizeIndex()).
void PlotGlyph(const char* name, int codeOffset, int sizeIndex, double x, double y);
// The same; on screen a glyph whose reference point lies outside the clip box is skipped.
void PlotGlyphIfVisible(const char* name, int codeOffset, int sizeIndex, double x, double y);
void DrawTimeSigNumber(double x, double y, int n);
double DrawRepeatDots(double x, double c, double d);
double DrawBarStroke(int colour, int highlight, double x, double y0, double h0, double y1, double h1,
                     double width);

// ---- Curves ---------------------------------------------------------------------------------

struct CurvePoint {
  double x, y;
};
void PushCurvePoint(double x, double y);
CurvePoint PeekCurvePoint();
void ClearCurvePoints();
int CurvePointCount();
// Device units: a move to p0, then line segments along the curve.
void PlotCubicBezier(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3);
void FlattenCubicBezier(CurvePoint p0, CurvePoint p1, CurvePoint p2, CurvePoint p3, PointList* points);
