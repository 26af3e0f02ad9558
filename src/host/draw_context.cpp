// Path building and bounds for the drawing surface, and the font family substitution that
// both backends use.
#include "host/draw_context.h"

#include <algorithm>

namespace host::draw {

// ---- Paths ------------------------------------------------------------------------------------

namespace {

// Sets point 0 and nothing else, so points 1 and 2 stay at the zeros the struct gives them.
PathElement Element(PathElement::Kind kind, double x, double y) {
  PathElement e;
  e.kind = kind;
  e.x[0] = x;
  e.y[0] = y;
  return e;
}

}  // namespace

void Path::MoveTo(double x, double y) { elements.push_back(Element(PathElement::Kind::Move, x, y)); }

void Path::LineTo(double x, double y) { elements.push_back(Element(PathElement::Kind::Line, x, y)); }

void Path::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  PathElement e;
  e.kind = PathElement::Kind::Curve;
  e.x[0] = x1, e.y[0] = y1, e.x[1] = x2, e.y[1] = y2, e.x[2] = x3, e.y[2] = y3;
  elements.push_back(e);
}

void Path::Close() {
  PathElement e;
  e.kind = PathElement::Kind::Close;
  elements.push_back(e);
}

// Replays the list from its start, since no running point is stored: Move (10, 10), Line (50, 10),
// Close gives (10, 10). The outputs are left untouched when it returns false.
bool Path::CurrentPoint(double* x, double* y) const {
  double startX = 0, startY = 0, curX = 0, curY = 0;
  bool any = false;
  for (const PathElement& e : elements) {
    switch (e.kind) {
      case PathElement::Kind::Move:
        // A move also opens a new figure, so the point a later close returns to moves with it.
        startX = curX = e.x[0], startY = curY = e.y[0];
        break;
      case PathElement::Kind::Line:
        curX = e.x[0], curY = e.y[0];
        break;
      case PathElement::Kind::Curve:
        curX = e.x[2], curY = e.y[2];
        break;
      case PathElement::Kind::Close:
        curX = startX, curY = startY;
        break;
    }
    any = true;
  }
  if (any) *x = curX, *y = curY;
  return any;
}

bool Path::Bounds(double* left, double* top, double* right, double* bottom) const {
  bool any = false;
  double l = 0, t = 0, r = 0, b = 0;
  for (const PathElement& e : elements) {
    // How many of the element's points count. A close must give 0: its coordinates are the default
    // zeros and would stretch the box to the origin.
    int points = e.kind == PathElement::Kind::Curve ? 3 : e.kind == PathElement::Kind::Close ? 0 : 1;
    for (int i = 0; i < points; ++i) {
      if (!any) {
        // The first point seeds all four sides, so (10, 20) and (30, 5) give 10 to 30 by 5 to 20,
        // without 0 creeping in.
        l = r = e.x[i], t = b = e.y[i];
        any = true;
      }
      l = std::min(l, e.x[i]), r = std::max(r, e.x[i]);
      t = std::min(t, e.y[i]), b = std::max(b, e.y[i]);
    }
  }
  // A path made of closes alone has no point either: false, with the outputs untouched.
  if (any) *left = l, *top = t, *right = r, *bottom = b;
  return any;
}

std::string SubstituteFamily(const std::string& family) {
  if (family.empty() || family == "Lucida Grande" || family == "Geneva") return "DejaVu Sans";
  if (family == "Helvetica") return "Nimbus Sans";
  if (family == "Times") return "Nimbus Roman";
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test: "EBGaramond-Italic" fits too.
  if (family.rfind("EBGaramond", 0) == 0) return "EB Garamond";
  return family;
}

}  // namespace host::draw
