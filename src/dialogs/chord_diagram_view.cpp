// The chord sheet's diagram: its drawing and its click test (chord_diagram_view.h).
#include "dialogs/chord_diagram_view.h"

#include <cmath>
#include <string>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/text/text.h"

ChordDiagramMetrics g_ChordDiagramMetrics;

namespace {

int32_t Px(double v) { return static_cast<int32_t>(v); }

// The mark of string `i` holding `value` above or on the grid whose nut is at engine y `y0`.
void DrawStringMark(int i, int value, double u, double y0) {
  const double x = u * i + u;
  if (value == 0) {  // open: a ring above the nut
    Gdi_DrawCircle(Px(x + 2), Px(y0 + 0.75 * u + 4), Px(2 * u / 5), 2, nullptr);
  } else if (value <= 6) {  // a finger in the middle of its fret space
    Gdi_FillCircle(Px(x + 2), Px(y0 - ((value - 1) * u + 0.5 * u) + 2), Px(2 * u / 6), 2, nullptr);
  } else {  // not played: a cross above the nut
    Gdi_MoveTo(Px(x - 2 * u / 5 + 2), Px(y0 + 0.5 * u));
    Gdi_LineBy(Px(4 * u / 5), Px(4 * u / 5), 2, 3, 2, nullptr);
    Gdi_MoveTo(Px(x + 2 * u / 5 + 2), Px(y0 + 0.5 * u));
    Gdi_LineBy(Px(-4 * u / 5), Px(4 * u / 5), 2, 3, 2, nullptr);
  }
}

}  // namespace

void DrawChordDiagram(int32_t top, int32_t left, int32_t bottom, int32_t right, const uint8_t frame[7],
                      bool enabled) {
  (void)left;  // the view's bounds start at its origin
  const int32_t height = bottom - top;
  const double u = height * 13.0 / 6.0 * 0.0625;  // one unit spaces both strings and frets
  const double y0 = -7 * u / 4;
  g_ChordDiagramMetrics = {u, u, u, y0};

  Gdi_SelectTableColour(0);
  if (enabled) Gdi_FillRect(0, 0, right, -bottom, nullptr);
  Gdi_SelectTableColour(7);
  Gdi_DrawRect(-1, 1, right + 2, -bottom - 2, 0, nullptr);
  if (!enabled) Gdi_SelectTableColour(1);
  for (int k = 0; k <= 5; ++k) Gdi_FillRect(Px(u), Px(y0 - k * u), Px(5 * u + 4), 4, nullptr);
  for (int i = 0; i < 6; ++i) {
    Gdi_FillRect(Px(u * i + u), Px(y0), 4, Px(-5 * u), nullptr);
    DrawStringMark(i, frame[i + 1], u, y0);
  }
  if (frame[0] != 0) {
    const std::u16string label = Str_Utf8ToUtf16(std::to_string(frame[0]) + "fr");
    Font_SetFont(u"Times", 0, height / 6);
    Gdi_SetTextColour(nullptr, ColourTable[enabled ? 7 : 1]);
    // In the view's own downward pixels: level with the first fret, right of the grid.
    Gdi_TextOut(nullptr, Px(u + 5 * u + 0.5 * u) + 1, Px(u - y0), label.c_str(),
                static_cast<int>(label.size()), nullptr);
  }
}

bool ChordDiagramClick(int32_t x, int32_t y, uint8_t frame[7]) {
  const ChordDiagramMetrics& m = g_ChordDiagramMetrics;
  if (m.stringSpacing <= 0 || m.fretSpacing <= 0) return false;
  // Each string owns the column half a spacing either side of it; the row above the nut is fret
  // 0. Rounded down, so that a click left of the first column or above the row is no string.
  const int string = static_cast<int>(std::floor((x - (m.gridLeft - m.stringSpacing / 2)) / m.stringSpacing));
  const int fret = static_cast<int>(std::floor((y - (-m.nutY - m.fretSpacing)) / m.fretSpacing));
  if (string < 0 || string > 5 || fret < 0 || fret > 5) return false;
  uint8_t& value = frame[string + 1];
  if (fret == 0) {
    value = value == kStringNotPlayed ? 0 : kStringNotPlayed;
  } else {
    value = static_cast<uint8_t>(fret);
  }
  return true;
}

void TLResetChordDiagramViewForTests() { g_ChordDiagramMetrics = ChordDiagramMetrics{}; }
