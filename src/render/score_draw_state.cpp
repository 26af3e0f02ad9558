// Conversions, sizes and colours of score drawing.
#include "render/score_draw_state.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "render/render_globals.h"
#include "render/score_view.h"
#include "score/score_globals.h"
#include "score/view/score_view.h"

// Holds the state that score drawing shares and derives sizes, positions and colours from it.
// Document coordinates are shifted by the view origin, multiplied by the view scale and then by
// the text scale, which follows the printing flag. The staff-size helpers read currentStaff and
// the cue helpers cueSize, so SetCurrentStaff and SetCueSize must be called before anything that
// relies on them.
ScoreDrawState g_ScoreDraw;

void ResetScoreDrawForTests() {
  g_ScoreDraw = ScoreDrawState();
  // The font layer keeps its own text scale, so it must go back to 1 along with the cleared
  // printing flag.
  Font_SetTextScale(1);
}

// The next page draw starts its layout afresh: the first pass clears the column alignment that
// earlier pages and scores left behind.
void RequestScoreRelayout() { g_ScoreDraw.relayoutRequested = 1; }

void SetScoreMeasuring(bool measuring) { g_ScoreDraw.measuring = measuring ? 1 : 0; }

void SetScorePrinting(bool printing) {
  g_ScoreDraw.printing = printing ? 1 : 0;
  // The flag has to be set first, because GetTextScale reads it.
  Font_SetTextScale(GetTextScale());
}

double DocXToScreen(double x) { return (x + GetViewOriginX()) * GetViewScale(); }

int GetTextScale() { return g_ScoreDraw.printing ? 16 : 1; }

// Rounds once, after both scales: origin 10, view scale 1.5 and x = 5 give 22.5, so 23 on screen,
// but exactly 360 when printing.
int ScoreToDeviceX(double x) { return static_cast<int>(RoundHalfAway(DocXToScreen(x) * GetTextScale())); }

int ScoreToDeviceY(double y) { return static_cast<int>(RoundHalfAway(DocYToScreen(y) * GetTextScale())); }

int ScoreToDeviceLength(double length) {
  return static_cast<int>(RoundHalfAway(DocLengthToScreen(length) * GetTextScale()));
}

double GetDevicePixel() { return 1.000000000000001 / (GetViewScale() * GetTextScale()); }

double EnforceMinLineWidth(double width) {
  if (g_ScoreDraw.printing) return width;
  double window = DocLengthToScreen(width);
  // Zero counts as positive and becomes 1.01, while exactly 1 or -1 passes unchanged.
  if (window > -1 && window < 1) return ScreenToDocLength(window < 0 ? -1.01 : 1.01);
  return width;
}

void SetScoreClipBox(const IntRect& clip) {
  // The margins differ by side, 25 left, 20 right, 17 above and 42 below, because the clip test
  // looks at a glyph's reference point and not at its extent.
  g_ScoreDraw.clipLeft = ScreenToDocX(clip.left) - 25;
  g_ScoreDraw.clipRight = ScreenToDocX(clip.right) + 20;
  g_ScoreDraw.clipTop = 17 - ScreenToDocY(-clip.top);
  g_ScoreDraw.clipBottom = -42 - ScreenToDocY(-clip.bottom);
}

bool IsPointInScoreClip(double x, double y) {
  return g_ScoreDraw.clipLeft < x && x < g_ScoreDraw.clipRight && g_ScoreDraw.clipBottom < y &&
         y < g_ScoreDraw.clipTop;
}

bool IsScoreDrawingOn() { return !g_ScoreDraw.measuring; }

void SelectScoreColour(int index) {
  // Compared with the current highlight indices; other colours print as they are.
  if (g_ScoreDraw.printing &&
      (index == g_ScoreViewFacts.selectionColour || index == g_ScoreViewFacts.hoverColour)) {
    index = 7;
  }
  Gdi_SelectTableColour(index);
}

// Current for shapes and text alike: Gdi_SetColour sets the current and the foreground colour.
void SetScoreColourRGB(RGBColor colour) { Gdi_SetColour(colour); }

bool IsReducedStaff(int slot) { return GetStaffReducedFlag(slot); }

namespace {
double ReducedFactor() { return IsReducedStaff(g_ScoreDraw.currentStaff) ? 2.0 / 3.0 : 1.0; }
}  // namespace

double GetBeamThickness() { return (g_ScoreDraw.printing ? 2.38 : 2.0) * ReducedFactor(); }
double GetBeamSpacing() { return (g_ScoreDraw.printing ? 3.53 : 4.0) * ReducedFactor(); }
double GetThinBarlineWidth() { return g_ScoreDraw.printing ? 0.71 : 1.0; }
double GetThickBarlineWidth() { return g_ScoreDraw.printing ? 3.5 : 4.0; }

double ScaleForStaffSize(double x) { return IsReducedStaff(g_ScoreDraw.currentStaff) ? 2 * x / 3 : x; }
// The integer form truncates: 7 becomes 14 / 3 = 4 on a reduced staff, where ScaleForStaffSize
// gives about 4.67.
int ScaleIntForStaffSize(int n) { return IsReducedStaff(g_ScoreDraw.currentStaff) ? 2 * n / 3 : n; }
double ScaleForCue(double x) { return g_ScoreDraw.cueSize ? 2 * x / 3 : x; }
int ScaleIntForCue(int n) { return g_ScoreDraw.cueSize ? 2 * n / 3 : n; }
double GetStaffLineSpacing(int slot) { return IsReducedStaff(slot) ? 4 : 6; }

int GetGlyphSizeIndex() {
  // Reduced staff and cue size add up: either alone gives 1, both give 2, the smallest entry of
  // MusicFontSizeTable.
  int index = (IsReducedStaff(g_ScoreDraw.currentStaff) ? 1 : 0) + (g_ScoreDraw.cueSize ? 1 : 0);
  return std::min(2, index);
}

double ScaleMusicFontSize(bool direct, double size) {
  // The factor is 24/19, so size 19 gives about 24 points before the view scale, which direct
  // leaves out.
  double points = size * 1.263157894736842;
  return direct ? points : points * GetViewScale();
}

void SetCurrentStaff(int row, int slot) {
  g_ScoreDraw.currentRow = row;
  g_ScoreDraw.currentStaff = slot;
}
void SetCueSize(bool cue) { g_ScoreDraw.cueSize = cue ? 1 : 0; }
bool IsCueSize() { return g_ScoreDraw.cueSize != 0; }
