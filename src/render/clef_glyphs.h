// Clef glyph placement, the small octave marks of clefs, and accidental widths. Document units,
// y up. Main task only.
#pragma once

// The clef glyph ("tclef", "bclef" or "aclef") of clef kind 0-7 (clef number - 1) with its
// reference point (x, y) and the point (x2, y2) of its octave marks, from the pen x, the staff's
// y and y2 (document units, y up) and the line spacing; `placement` and `lineOffset` (-2..1) tell
// on which staff line the clef sits.
void GetClefGlyph(const char** name, double* x, double* y, double* x2, double* y2, int* placement,
                  int* lineOffset, int kind, double penX, double staffY, double staffY2, double lineSpacing,
                  bool small);

// The octave mark of a clef: type 1 "clefs8" above, 2 "clefs8" below, 3 "clefs15" above, 4
// "clefs15" below, at the points GetClefGlyph gave; *y or *x receives the mark's height or width
// (0 for other types, which draw nothing). `colour` is a colour-table index.
void DrawClefOctaveMark(int type, double* y, double* x, int colour, bool small, double clefX, double clefY,
                        double x2, double y2);

// The width of accidental code 1-7 (natural, sharp, flat, double sharp, double flat, natural-sharp,
// natural-flat) for stacking accidentals in columns: 7, 8, 7, 10, 13, 14, 14; other codes 0.
int GetAccidentalWidth(int accidental);

// The staff line on which a clef glyph of GetClefGlyph's name and line offset sits, in line
// spaces below the top line: the G line of "tclef", the C line of "aclef", the F line of "bclef".
int ClefLineBelowTop(const char* name, int lineOffset);
