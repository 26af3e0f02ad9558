// Clef glyph placement, clef octave marks and accidental widths.
#include "render/clef_glyphs.h"

#include "render/score_draw_state.h"

// Places a clef and its octave mark. The clef kind and the staff position give a glyph name, an
// anchor for the clef and a second anchor for a mark above it. The octave mark drawing then takes
// those anchors, and the glyph name with the line offset gives the staff line the clef sits on.
void GetClefGlyph(const char** name, double* x, double* y, double* x2, double* y2, int* placement,
                  int* lineOffset, int kind, double penX, double staffY, double staffY2, double l,
                  bool small) {
  // Indexed by kind; kind 7 lies past the end and gets offset 0.
  static constexpr int kLineOffsets[7] = {-1, 0, -2, -1, 0, 1, -1};
  const double s = small ? 0.666 : 1.0;
  *y2 = staffY2;
  // Kinds outside 2 to 7, negative ones included, end up as "tclef".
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

// Types 1 to 4 write just one of *y and *x, so the caller must set both beforehand.
void DrawClefOctaveMark(int type, double* y, double* x, int colour, bool small, double clefX, double clefY,
                        double x2, double y2) {
  // The small sizes of a clef change: 6.66 and 6 instead of 10 and 9.
  const double d = small ? 6.66 : ScaleForStaffSize(10);
  const double g = small ? 6 : ScaleIntForStaffSize(9);
  SelectScoreColour(colour);
  switch (type) {
    case 1:
      PlotGlyph("clefs8", 0, -1, x2, y2 - d);
      *y = d;
      break;
    case 2:
      PlotGlyph("clefs8", 0, -1, clefX, clefY);
      *x = g;
      break;
    case 3:
      PlotGlyph("clefs15", 0, -1, x2, y2 - d);
      *y = g;
      break;
    case 4:
      PlotGlyph("clefs15", 0, -1, clefX - ScaleForStaffSize(1), clefY);
      *x = d;
      break;
    default:
      *y = 0;
      *x = 0;
      break;
  }
}

int GetAccidentalWidth(int accidental) {
  static constexpr int kAccidentalWidthTable[8] = {0, 7, 8, 7, 10, 13, 14, 14};
  // Codes outside 1 to 7 take no column width.
  return accidental >= 1 && accidental <= 7 ? kAccidentalWidthTable[accidental] : 0;
}

int ClefLineBelowTop(const char* name, int lineOffset) {
  // Example: "tclef" with offset -1 gives 3 + 1 = 4, the bottom line; a null name counts as
  // "tclef".
  const int base = name == nullptr ? 3 : name[0] == 't' ? 3 : name[0] == 'a' ? 2 : 1;
  return base - lineOffset;
}
