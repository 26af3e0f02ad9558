// The performance view's gutter: the keyboard strip of the log form and the clef of the staff
// form.
#include "waveview/performance_gutter.h"

#include <algorithm>
#include <cmath>

#include "platform/drawing/drawing.h"
#include "render/clef_glyphs.h"
#include "render/score_draw_state.h"
#include "song/song_globals.h"
#include "song/waveview_records.h"
#include "waveview/frequency_axis.h"
#include "waveview/preview_headers.h"
#include "waveview/preview_painter.h"
#include "waveview/staff_line_tables.h"
#include "waveview/waveview_state.h"

namespace {

// Paints the strip left of the pitch axis in two independent forms, a keyboard placed by
// logarithmic pitch and a set of staff lines with clefs. Both take their geometry from
// `g_WaveviewLayout` and the paint's scale, and add the horizontal scroll so that the strip keeps
// its place in the window. The keyboard reads `soundingKeys`, so marks the notes set after it is
// drawn do not show in that paint. The staff form first draws its lines and collects their rows,
// then sizes and places the clefs and brace from those rows.
constexpr RGBColor kStrip = Gdi_RGBConst(248, 245, 237);
constexpr RGBColor kKeyLine = Gdi_RGBConst(140, 140, 128);
constexpr RGBColor kSeparator = Gdi_RGBConst(128, 128, 128);
constexpr RGBColor kSoundingKey = Gdi_RGBConst(112, 112, 160);
constexpr RGBColor kSoundingBlackKeyLine = Gdi_RGBConst(160, 160, 224);

// The black keys' semitones within the octave.
constexpr int kBlackSemitones[5] = {1, 3, 6, 8, 10};

// Frequency-axis y (double) of a fractional note number on the log form.
double LogNoteY(const PerformancePaint& p, double note) {
  // Note 9 is 13.75 Hz and twelve notes double it, so note 69 gives 13.75 x 2^5 = 440 Hz. The
  // result stays unrounded because key edges are computed as fractions of an octave's height.
  const double hz = 13.75 * std::pow(2.0, (note - 9) / 12.0);
  return g_WaveviewLayout.FrequencyOriginY + p.scale.height -
         (std::log(hz) - p.scale.logOfLowest) * p.scale.pixelsPerLogUnit;
}

// Rounds the two edges rather than the height, so neighbouring keys sharing an edge leave no gap:
// 10.4 to 12.6 becomes rows 10 to 13, three high. A range that rounds to nothing still gets one
// row.
void Fill(const PerformancePaint& p, RGBColor colour, int32_t x, double top, int32_t width, double bottom) {
  const int32_t y0 = static_cast<int32_t>(std::lround(top)), y1 = static_cast<int32_t>(std::lround(bottom));
  Gdi_SetColour(colour);
  PerfFillRect(p, x, y0, width, std::max(1, y1 - y0));
}

}  // namespace

// Paints in layers, each covering the last: strip, lit white keys, key lines, then black keys.
// Changing that order would let a lit white key hide the lines and black keys above it.
void DrawGutterKeyboard(const PerformancePaint& p) {
  const WaveviewLayout& l = g_WaveviewLayout;
  const int32_t left = p.origin - 2 * l.StaffSpace - 28 + p.scrollX;
  const int32_t right = p.origin - 27 + p.scrollX;
  const int32_t width = right - left;
  const int32_t areaTop = l.FrequencyOriginY, areaBottom = l.FrequencyOriginY + p.scale.height;
  Gdi_SetOpacity(255);
  Fill(p, kStrip, left, areaTop, width, areaBottom);
  const int32_t t = p.transposition;
  // Eleven octaves make 132 keys, more than the 128 note numbers, so the last octave needs the
  // bounds checks below.
  for (int32_t k = 0; k <= 10; ++k) {
    // An octave reaches from half a semitone below its C to half a semitone above its B, so each
    // pitch falls in the middle of its semitone. With k = 5 and t = 0 that is 59.5 to 71.5.
    const double bottom = LogNoteY(p, 12 * k - t - 0.5), top = LogNoteY(p, 12 * k + 12 - t - 0.5);
    // Octaves outside the area, or outside the rows being painted, draw nothing.
    if (bottom < areaTop || top > areaBottom) continue;
    if (bottom < p.scrollY + p.dirty.top || top > p.scrollY + p.dirty.bottom) continue;
    const double h = bottom - top;
    // White keys: C, D, E share the lower 5/12 in thirds, F, G, A, B the upper 7/12 in quarters.
    const double lower = h * 5 / 12, upper = h * 7 / 12;
    // Takes white semitones only, as a black one has index -1 and would land below the octave. For
    // h = 120, C, D and E are 16.67 high and F to B 17.5, so F reaches from 50 to 67.5 above the
    // bottom.
    auto whiteKey = [&](int semitone, double* keyTop, double* keyBottom) {
      static const int kIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
      const int w = kIndex[semitone];
      if (w < 3) {
        *keyBottom = bottom - w * lower / 3;
        *keyTop = bottom - (w + 1) * lower / 3;
      } else {
        *keyBottom = bottom - lower - (w - 3) * upper / 4;
        *keyTop = bottom - lower - (w - 2) * upper / 4;
      }
    };
    for (int semitone : {0, 2, 4, 5, 7, 9, 11}) {
      const int32_t note = 12 * k + semitone;
      // The range test must come first, as it guards the array access. The note here already
      // includes the transposition, so it indexes the array directly.
      if (note >= 128 || !p.soundingKeys[note]) continue;
      double keyTop, keyBottom;
      whiteKey(semitone, &keyTop, &keyBottom);
      Fill(p, kSoundingKey, left, keyTop, width, keyBottom);
    }
    Gdi_SetColour(kKeyLine);
    // These are the lower edges of the seven white keys; the octave's top edge is left to the next
    // octave's first line.
    for (double y :
         {bottom, bottom - lower / 3, bottom - 2 * lower / 3, bottom - lower, bottom - lower - upper / 4,
          bottom - lower - upper / 2, bottom - lower - 3 * upper / 4}) {
      PerfFillRect(p, left, static_cast<int32_t>(std::lround(y)), width, 1);
    }
    PerfFillRect(p, left, static_cast<int32_t>(std::lround(top)), 1, static_cast<int32_t>(std::lround(h)));
    PerfFillRect(p, right - 1, static_cast<int32_t>(std::lround(top)), 1,
                 static_cast<int32_t>(std::lround(h)));
    const int32_t blackWidth = width * 2 / 3;
    for (int semitone : kBlackSemitones) {
      // Black keys follow the even semitone grid, not the white key edges. With h = 120, semitone
      // 1 covers 10 to 20 above the bottom, centred on its pitch at 15.
      const double keyBottom = bottom - semitone * h / 12, keyTop = keyBottom - h / 12;
      const int32_t y0 = static_cast<int32_t>(std::lround(keyTop));
      const int32_t height = std::max(1, static_cast<int32_t>(std::lround(keyBottom)) - y0);
      const int32_t note = 12 * k + semitone;
      const bool sounding = note < 128 && p.soundingKeys[note];
      Gdi_SetColour(sounding ? kSoundingKey : Gdi_RGBConst(0, 0, 0));
      PerfFillRect(p, left, y0 + 1, blackWidth, std::max(1, height - 2));
      PerfShadedBar(p, left, y0, blackWidth, height, false);
      if (sounding) {
        Gdi_SetColour(kSoundingBlackKeyLine);
        PerfFillRect(p, left + 1, y0 + height / 2, blackWidth - 2, 1);
      }
      Gdi_SetColour(kSeparator);
      PerfFillRect(p, left + blackWidth, y0 + height / 2, width - blackWidth, 1);
    }
  }
}

// Draws the lines of the staff first, since the clefs can be sized only once the rows of the outer
// lines are known.
void DrawGutterStaff(const PerformancePaint& p) {
  const WaveviewLayout& l = g_WaveviewLayout;
  const int32_t stripLeft = l.LeftMargin + l.HeaderWidth + l.InstrumentColumnWidth + p.scrollX;
  const int32_t stripWidth = 2 * l.StaffSpace + 7;
  const FrequencyScale& s = p.scale;
  const int32_t style = g_WaveviewNoteMode == kNoteModeNotes ? 3 : 2;
  const int32_t areaTop = l.FrequencyOriginY, areaBottom = l.FrequencyOriginY + s.height;
  StaffLineRows rows;
  for (int32_t n = 0; n < 128; ++n) {
    if (13.75 * std::pow(2.0, (n - 9) / 12.0) <= s.lowestFrequency) continue;
    if (!IsStaffLinePitch(&p.clefs, p.transposition, n)) continue;
    const int32_t y =
        StaffNoteToY(static_cast<uint8_t>(n), p.transposition, s.height, s.lowPosition, s.highPosition);
    // A line outside the area is dropped before it is recorded, so the clefs are placed from
    // visible lines alone.
    if (y < areaTop || y > areaBottom) continue;
    RecordStaffLineRows(&p.clefs, p.transposition, n, y, &rows);
    // Grey goes first and black covers all but its top row, leaving one soft row above the line.
    // Style 3 gives two black rows, style 2 gives one.
    Gdi_SetColour(Gdi_RGBConst(215, 215, 215));
    PerfFillRect(p, stripLeft, y - 2, stripWidth, style);
    Gdi_SetColour(Gdi_RGBConst(0, 0, 0));
    PerfFillRect(p, stripLeft, y - 1, stripWidth, style - 1);
  }
  // Without both outer lines there is no spacing to size a clef from, so the lines stay without
  // one.
  if (rows.topLine < 0 || rows.bottomLineLess1 < 0) return;
  const bool grand = p.clefs.clefs[0] == kClefTrebleAndBass;
  PreviewCanvas canvas;
  canvas.xOffset = p.dirty.left + p.scrollX;
  canvas.yOffset = p.dirty.top + p.scrollY;
  const RGBColor ink = Gdi_RGBConst(0, 0, 0);
  // One staff's clef: its glyph sits on its line, sized for the staff's line spacing.
  auto clef = [&](int32_t code, int32_t top, int32_t bottom) {
    // Five lines enclose four gaps: top 100 and bottom 139 give (140 - 100) / 4 = 10, and so a
    // size of 120 before scaling.
    const double spacing = (bottom + 1 - top) / 4.0;
    const char* name = nullptr;
    double gx, gy, x2, y2;
    int placement, lineOffset;
    GetClefGlyph(&name, &gx, &gy, &x2, &y2, &placement, &lineOffset, code - 1, stripLeft, top, bottom + 1,
                 spacing, false);
    if (name == nullptr) return;
    const double points = std::trunc(ScaleMusicFontSize(true, 12.0 * spacing));
    PreviewGlyph(canvas, ink, name, stripLeft + 3, top + ClefLineBelowTop(name, lineOffset) * spacing,
                 points);
  };
  if (!grand) {
    // A track with no clef set gets code 2, the one used for the upper staff of the grand staff.
    const int32_t code = p.clefs.clefs[0] == 0 ? 2 : p.clefs.clefs[0];
    clef(code, rows.topLine, rows.bottomLineLess1);
    return;
  }
  // Checked before either clef is drawn, so a grand staff with a missing lower line shows neither
  // clef nor brace.
  if (rows.lowerTopLine < 0 || rows.lowerBottomLess1 < 0) return;
  clef(2, rows.topLine, rows.bottomLineLess1);
  clef(8, rows.lowerTopLine, rows.lowerBottomLess1);  // the bass clef
  Gdi_SetColour(ink);
  PerfFillRect(p, stripLeft, rows.topLine, 1, rows.lowerBottomLess1 + 1 - rows.topLine);
  // The brace is centred on the full height of both staves: rows 100 to 219 give a height of 120
  // and a middle at 160.
  const int32_t height = rows.lowerBottomLess1 + 1 - rows.topLine;
  DrawBrace(stripLeft - 22, rows.topLine + height / 2, true, ink, canvas, height);
}
