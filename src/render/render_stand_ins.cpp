// TEMPORARY stand-ins for score rendering, until its code is written: the score view's relayout
// request (declared in render/score_view.h; nothing is drawn yet, so there is nothing to mark)
// and the clef glyph table (render/clef_glyphs.h).
// The real code deletes what it replaces; a name defined both here and there is a link error.
#include "render/clef_glyphs.h"
#include "render/score_view.h"

void RequestScoreRelayout() {}

void GetClefGlyph(const char** name, double* x, double* y, double* x2, double* y2, int* placement,
                  int* lineOffset, int kind, double penX, double staffY, double staffY2, double l,
                  bool small) {
  static constexpr int kLineOffsets[7] = {-1, 0, -2, -1, 0, 1, -1};
  const double s = small ? 0.666 : 1.0;
  *y2 = staffY2;
  if (kind >= 2 && kind <= 5) {
    *name = "aclef";
    *placement = 3;
    *x = *x2 = penX + 1.5 * l * s;
    *y = small ? staffY - 0.8 * l : staffY + l;
    if (small) *y2 += 0.8 * l;
  } else if (kind == 6 || kind == 7) {
    *name = "bclef";
    *placement = 2;
    *x = penX + 0.6 * l * s;
    *y = small ? staffY - 0.4 * l : staffY;
    *x2 = *x + 0.15 * l * s;
    *y2 += small ? 1.4 * l : 0.8 * l;
  } else {
    *name = "tclef";
    *placement = 4;
    *x = penX + 1.4 * l * s;
    *y = staffY + (small ? 0.08 : 1.6) * l;
    *x2 = *x + l * s;
    *y2 -= small ? 0.7 * l : 1.55 * l;
  }
  *lineOffset = kind >= 0 && kind < 7 ? kLineOffsets[kind] : 0;
}
