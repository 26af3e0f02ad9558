// glyph_sheet OUT.png: draws every glyph of the music-font table at its three sizes, each over a
// short staff with its origin marked, and every text style with its number and font, into one
// PNG through the same drawing calls the score uses.
#include <cstdio>
#include <string>

#include "host/cairo_draw.h"
#include "host/command_line.h"
#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/text/text.h"
#include "render/glyph_map.h"
#include "render/glyph_table.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "render/score_zoom.h"
#include "render/text_styles.h"
#include "score/score_globals.h"
#include "tool_command_line.h"

namespace {

// Lays out a grid of glyph cells with two columns of text styles beneath it, and saves the
// picture. main loads the fonts, sets the zoom and makes the image's context current before
// anything is drawn, since the drawing calls work on that shared state. DrawGlyphCells returns the
// y where its grid ends, and DrawTextStyles starts there. Layout is reckoned in pixels downwards,
// while the drawing calls take y upwards, hence the negated coordinates.
constexpr int kColumns = 6;
constexpr int kCellWidth = 260;
constexpr int kCellHeight = 150;
constexpr int kTop = 50;
// Staves, marks and glyphs are placed in document units, pixels divided by this, so a cell 260
// pixels wide spans 130 units.
constexpr double kZoom = 2;

const host::CommandLineSpec kCommandLine{
    "glyph_sheet",
    "OUT.png",
    "Draws every glyph of the music-font table at its three sizes, and every text style, into a PNG.",
    {},
    "Exit status: 0 when the picture was written, 1 when it was not, 2 for a refused command line.\n"};

std::u16string Wide(const std::string& text) { return Str_Utf8ToUtf16(text); }

// The baseline is given in pixels down from the top of the image and negated here.
void Label(const std::string& text, int styleIndex, int x, int baseline) {
  std::u16string wide = Wide(text);
  DrawStyledTextRun(wide.c_str(), 7, styleIndex, false, false, false, x, -baseline, false, false, false);
}

// A 5-line staff in light grey from document x0 to x1, its middle line at y (document units).
void Staff(double x0, double x1, double y) {
  Gdi_SelectTableColour(1);
  for (int line = -2; line <= 2; ++line) ScoreLine(x0, y + 6 * line, x1, y + 6 * line, 0.4);
}

void OriginMark(double x, double y) {
  Gdi_SelectTableColour(11);
  ScoreLine(x - 2, y, x + 2, y, 0.4);
  ScoreLine(x, y - 2, x, y + 2, 0.4);
}

int DrawGlyphCells(int top) {
  for (int row = 0; row < g_GlyphNames.count; ++row) {
    int cellX = (row % kColumns) * kCellWidth;
    int cellY = top + (row / kColumns) * kCellHeight;
    Label(std::to_string(row) + "  " + g_GlyphNames.rows[row].name, 28, cellX + 8, cellY + 14);
    double docX = (cellX + 20) / kZoom;
    // The first cell, at pixel y 50, gets its middle line at -(50 + 85) / 2 = -67.5. Its glyphs
    // stand at x 10, 52 and 94, on a staff running from 5 to 130.
    double middle = -(cellY + 85) / kZoom;
    Staff(docX - 5, docX + 120, middle);
    for (int size = 0; size < 3; ++size) {
      double x = docX + size * 42;
      OriginMark(x, middle);
      Gdi_SelectTableColour(7);
      PlotGlyph(g_GlyphNames.rows[row].name, 0, size, x, middle);
    }
  }
  // Rounds up to whole rows: 13 glyphs take 3 rows of 6.
  return top + ((g_GlyphNames.count + kColumns - 1) / kColumns) * kCellHeight;
}

int DrawTextStyles(int top) {
  const char* const kFlagNames[4] = {"plain", "bold", "italic", "bold italic"};
  Label("Text styles", 6, 8, top + 20);
  top += 40;
  for (int style = 0; style < kTextStyleCount; ++style) {
    int column = style < 17 ? 0 : 1;
    int line = style < 17 ? style : style - 17;
    int x = 8 + column * (kColumns * kCellWidth / 2);
    int baseline = top + 24 + line * 36;
    TextStyle s = GetTextStyle(style);
    std::string family = s.family ? Str_Utf16ToUtf8(s.family) : "system font";
    Label(
        std::to_string(style) + "  " + family + " " + std::to_string(s.size) + " " + kFlagNames[s.flags & 3],
        28, x, baseline);
    // The sample is drawn in the style itself, while its caption uses style 28 throughout and
    // stays legible.
    Label("Allegro con brio 1234", style, x + 230, baseline);
  }
  return top + 17 * 36 + 20;
}

}  // namespace

int main(int argc, char** argv) {
  host::ParsedCommandLine parsed = host::CommandLine_Parse(kCommandLine, argc, argv);
  RequireToolOperands(&parsed, 1, "one OUT.png");
  if (const int answered = host::CommandLine_Answer(kCommandLine, parsed, stdout, stderr); answered >= 0)
    return answered;
  const char* out = parsed.operands[0].c_str();
  std::string error;
  if (!InitScoreFonts(&error)) {
    std::fprintf(stderr, "glyph_sheet: %s\n", error.c_str());
    return 1;
  }
  Gdi_Initialise();
  g_ScoreZoom.screenZoom = kZoom;
  SetScorePrinting(false);

  const int width = kColumns * kCellWidth;
  const int glyphRows = (g_GlyphNames.count + kColumns - 1) / kColumns;
  // Must cover what the two drawing functions use: the 40 for the heading and the 17 lines of 36
  // repeat figures in DrawTextStyles, so change them together.
  const int height = kTop + glyphRows * kCellHeight + 40 + 17 * 36 + 40;
  host::draw::ImageTarget image(width, height);
  Gdi_SetCurrentContext(&image.context());
  Label("Music glyphs at sizes 0, 1 and 2 (red cross: the glyph's origin)", 6, 8, 30);
  int bottom = DrawGlyphCells(kTop);
  DrawTextStyles(bottom);
  // The current context is global and belongs to the local image, so it is detached before the
  // image goes away.
  Gdi_SetCurrentContext(nullptr);
  if (!image.WritePng(out)) {
    std::fprintf(stderr, "glyph_sheet: could not write %s\n", out);
    return 1;
  }
  return 0;
}
