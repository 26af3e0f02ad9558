// The glyph and placement of a clef on a staff.
//
// The staff renderer is not built yet: src/render/render_stand_ins.cpp defines this until it is.
#pragma once

// The clef glyph ("tclef", "bclef" or "aclef") of clef kind 0-7 (clef number - 1) with its
// reference point (x, y) and the point (x2, y2) of its octave marks, from the pen x, the staff's
// y and y2 (document units, y up) and the line spacing; `placement` and `lineOffset` (-2..1) tell
// on which staff line the clef sits.
void GetClefGlyph(const char** name, double* x, double* y, double* x2, double* y2, int* placement,
                  int* lineOffset, int kind, double penX, double staffY, double staffY2, double lineSpacing,
                  bool small);
