// Beam groups: the least-squares beam line with its slope limit, the stems up to it, full beams
// and stubs, and the articulations drawn beyond the beam.
#include "render/beam_drawing.h"

#include <algorithm>
#include <cmath>

#include "render/score_draw_state.h"

namespace {

// Turns the stems gathered for one group into a finished beam. DrawBeamGroup fits a line with
// FitBeamLine, shifts it clear of the stem ends, carries the stems to it, then lays the shared
// beams and stubs along it. Pending articulations go through DrawArticulations as their stem is
// reached and are struck out in the caller's array, so they cannot appear twice. A lone note takes
// a short path without a fit. Colours go through MapColour, which leaves an index outside 0 to 7
// as it is.
int MapColour(const int* map, int colour) { return map && colour >= 0 && colour < 8 ? map[colour] : colour; }

// Which way the stubs of inner note i point: right when the note before has at least two beams
// fewer than it and fewer than the note after.
bool InnerStubPointsRight(const std::uint8_t* beams, int i) {
  // Reads both neighbours, so it holds for inner notes only. Beam counts 1, 3, 2 give 1 + 2 <= 3
  // and 1 < 2: the stub points right. Counts 1, 2, 1 fail the first test: it points left.
  return beams[i - 1] + 2 <= beams[i] && beams[i - 1] < beams[i + 1];
}

}  // namespace

bool FitBeamLine(const double* x, const double* y, int count, double* slope, double* intercept, bool mixed,
                 bool unlimited) {
  *slope = 0;
  *intercept = 0;
  if (count < 1) return false;
  // Sums over values relative to the smallest x and y, which keeps the products small.
  double x0 = x[0], y0 = y[0];
  for (int i = 1; i < count; ++i) {
    if (std::fabs(x[i]) < std::fabs(x0)) x0 = x[i];
    if (std::fabs(y[i]) < std::fabs(y0)) y0 = y[i];
  }
  double sx = 0, sy = 0, sxx = 0, sxy = 0, minX = x[0] - x0, maxX = minX;
  for (int i = 0; i < count; ++i) {
    const double rx = x[i] - x0, ry = y[i] - y0;
    sx += rx, sy += ry, sxx += rx * rx, sxy += rx * ry;
    minX = std::min(minX, rx), maxX = std::max(maxX, rx);
  }
  const double n = count, denominator = n * sxx - sx * sx;
  // A single point, or stems all at one x, leave the slope undefined; the outputs keep the zeros
  // set at the start.
  if (denominator == 0) return false;
  double m = (n * sxy - sx * sy) / denominator;
  double b = (sxx * sy - sx * sxy) / denominator;
  bool limited = false;
  if (!unlimited) {
    const double limit = mixed ? 1.0 / 3 : 1.0 / 6;
    // With stems all one way, a slope of 0.3 becomes 1/6, 0.05 becomes 0 and 0.1 stays. A slope
    // already at 0 equals the wanted one, so it does not count as limited.
    double wanted = m;
    if (std::fabs(m) > limit)
      wanted = std::copysign(limit, m);
    else if (std::fabs(m) < limit / 2)
      wanted = 0;
    if (wanted != m) {
      // Turn the line about the middle of the group.
      const double middle = (minX + maxX) / 2;
      // Points (0, 0) and (30, 10) give slope 1/3; limited to 1/6, the intercept rises by 15 * 1/6
      // = 2.5, so the line still passes through 5 at x = 15.
      b += middle * (m - wanted);
      m = wanted;
      limited = true;
    }
  }
  *slope = m;
  *intercept = b + y0 - m * x0;
  return limited;
}

void DrawArticulations(int flags, double x, double y, int colour, bool stemDown, const int* map) {
  SelectScoreColour(MapColour(map, colour));
  if (flags >= 256) {
    switch (flags >> 8) {
      case 1:
        PlotGlyphIfVisible(stemDown ? "fermatad" : "fermatau", 0, -1, x, y);
        break;
      case 5:
        PlotGlyphIfVisible("dot", 0, -1, x, y);
        break;
      case 6:
        PlotGlyphIfVisible("staccatissd", 0, -1, x, y);
        break;
      default:
        break;
    }
    return;
  }
  struct Mark {
    int bit;
    const char* name;
  };
  const Mark marks[] = {{4, "tenuto"},      {1, "accent"},  {2, stemDown ? "marcatod" : "marcatou"},
                        {0x20, "harmonic"}, {0x40, "plus"}, {8, "upbow"},
                        {0x10, "downbow"}};
  for (const Mark& mark : marks)
    if (flags & mark.bit) PlotGlyphIfVisible(mark.name, 0, -1, x, y);
}

void DrawBeamGroup(const double* stemX, const double* stemEndY, const std::uint8_t* beams,
                   const std::uint8_t* stemDown, bool right, int count, const std::uint8_t* colours,
                   const std::uint8_t* hidden, double* markX, const double* markY,
                   const std::int32_t* markFlags, int markCount, const int* map, int beamColour,
                   bool unlimited) {
  if (count < 1) return;
  const double spacing = GetBeamSpacing(), thickness = GetBeamThickness();
  // Beams stack from the line towards the heads: upwards for stems pointing down.
  const double towardsHeads = stemDown[0] ? 1.0 : -1.0;
  auto beamQuad = [&](double xa, double ya, double xb, double yb, int level) {
    ScoreFillQuad(xa, ya + towardsHeads * level * spacing, xb, yb + towardsHeads * level * spacing,
                  towardsHeads * thickness);
  };
  auto drawMarksAt = [&](double x, double lineY, double headEndY) {
    for (int m = 0; m < markCount; ++m) {
      if (markX[m] == -100 || std::fabs(markX[m] - x) > 8) continue;
      // The mark moves by as much as the stem end does: with the mark at 50, the stem end at 44
      // and the line at 48 it is drawn at 54.
      DrawArticulations(markFlags[m], markX[m], lineY + markY[m] - headEndY, colours[0], stemDown[0], map);
      markX[m] = -100;
    }
  };

  if (count == 1) {
    SelectScoreColour(beamColour);
    // With no neighbour there is no line to fit, so the stubs lie level at the stem's own end, and
    // the marks keep the height they came with.
    const double end = right ? stemX[0] + 8 : stemX[0] - 8;
    for (int k = 0; k < beams[0]; ++k) beamQuad(stemX[0], stemEndY[0], end, stemEndY[0], k);
    for (int m = 0; m < markCount; ++m) {
      if (markX[m] == -100) continue;
      DrawArticulations(markFlags[m], markX[m], markY[m], colours[0], stemDown[0], map);
      markX[m] = -100;
    }
    return;
  }

  bool mixed = false;
  for (int i = 1; i < count; ++i) mixed |= (stemDown[i] != 0) != (stemDown[0] != 0);
  double slope = 0, intercept = 0;
  const bool limited = FitBeamLine(stemX, stemEndY, count, &slope, &intercept, mixed, unlimited);
  auto lineAt = [&](double x) { return slope * x + intercept; };
  if (!mixed) {
    // No stem may become shorter: stems down push the line down, stems up push it up.
    double shift = 0;
    // Down-stems ending at 0, -3, 0 for x 0, 10, 20 fit the level line -1. The largest gap is 2,
    // so with the extra 6 below the line drops by 8 to -9.
    for (int i = 0; i < count; ++i) {
      const double gap = lineAt(stemX[i]) - stemEndY[i];
      shift = stemDown[0] ? std::max(shift, gap) : std::max(shift, -gap);
    }
    if (!limited) shift += 6;
    intercept += stemDown[0] ? -shift : shift;
  }

  for (int i = 0; i < count; ++i) {
    const double lineY = lineAt(stemX[i]);
    // Hiding drops only the stem; the note's marks and beams are drawn all the same.
    if (!(hidden && hidden[i])) {
      SelectScoreColour(MapColour(map, colours[i]));
      double endY = lineY;
      if (mixed && stemDown[i]) endY += spacing * beams[i] - thickness;
      ScoreLine(stemX[i], stemEndY[i], stemX[i], endY, 0.4);
    }
    drawMarksAt(stemX[i], lineY, stemEndY[i]);
  }

  SelectScoreColour(beamColour);
  for (int i = 1; i < count; ++i) {
    const int shared = std::min(beams[i - 1], beams[i]);
    for (int k = 0; k < shared; ++k)
      beamQuad(stemX[i - 1], lineAt(stemX[i - 1]), stemX[i], lineAt(stemX[i]), k);
  }
  for (int i = 0; i < count; ++i) {
    const int before = i > 0 ? beams[i - 1] : 0, after = i + 1 < count ? beams[i + 1] : 0;
    const int neighbours = i == 0 ? after : i + 1 == count ? before : std::max(before, after);
    if (beams[i] <= neighbours) continue;
    // The first note has only a right neighbour and the last only a left one, so this choice also
    // keeps the stemX indices below in range.
    const bool pointsRight = i == 0 || (i + 1 < count && InnerStubPointsRight(beams, i));
    const double distance = pointsRight ? stemX[i + 1] - stemX[i] : stemX[i] - stemX[i - 1];
    const double length = std::min(8.0, distance * 2 / 3);
    const double end = pointsRight ? stemX[i] + length : stemX[i] - length;
    for (int k = neighbours; k < beams[i]; ++k) beamQuad(stemX[i], lineAt(stemX[i]), end, lineAt(end), k);
  }
}
