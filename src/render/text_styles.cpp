// The score's numbered text styles, the style of each text kind, width estimates, and painting
// styled runs and rich text with control codes.
#include "render/text_styles.h"

#include <vector>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"
#include "render/render_globals.h"
#include "render/score_draw_state.h"
#include "score/view/score_view.h"

namespace {

// Paints score text in two layers. DrawRichText walks a text, cuts it at its control codes and
// note symbols, and hands each stretch to DrawStyledTextRun, which picks the font and colour,
// draws, and reports the advance. Style numbers index one fixed table, and TextStyleForKind maps a
// text kind to such a number. Widths are in device units, while the pen position moves in document
// units, so the two are converted by view scale times text scale. Both painters draw nothing and
// return 0 while g_ScoreDraw.measuring is set.
constexpr int kBold = 1, kItalic = 2;
constexpr const TCHAR* kHelvetica = u"Helvetica";
constexpr const TCHAR* kTimes = u"Times";

// The position in the table is the style number that TextStyleForKind returns and callers pass in.
// Entries 23 and 24 are equal, yet dropping one would shift each later number, so new styles can
// only go at the end, with kTextStyleCount raised to match.
constexpr TextStyle kTextStyles[kTextStyleCount] = {
    {kHelvetica, 10, kBold},
    {kTimes, 10, 0},
    {kHelvetica, 12, 0},
    {kHelvetica, 14, 0},
    {kHelvetica, 18, 0},
    {kHelvetica, 12, kBold},
    {kHelvetica, 14, kBold},
    {kHelvetica, 18, kBold},
    {kHelvetica, 12, kItalic},
    {kHelvetica, 14, kItalic},
    {kHelvetica, 18, kItalic},
    {kHelvetica, 12, kBold | kItalic},
    {kHelvetica, 14, kBold | kItalic},
    {kHelvetica, 18, kBold | kItalic},
    {kTimes, 14, 0},
    {kTimes, 16, 0},
    {kTimes, 20, 0},
    {kTimes, 14, kBold},
    {kTimes, 16, kBold},
    {kTimes, 20, kBold},
    {kTimes, 14, kItalic},
    {kTimes, 16, kItalic},
    {kTimes, 20, kItalic},
    {kTimes, 14, kBold | kItalic},
    {kTimes, 14, kBold | kItalic},
    {kTimes, 16, kBold | kItalic},
    {kTimes, 20, kBold | kItalic},
    {nullptr, 12, 0},
    {kHelvetica, 9, 0},
    {kHelvetica, 11, 0},
    {kHelvetica, 16, 0},
    {kTimes, 10, 0},
    {kTimes, 11, 0},
};

}  // namespace

TextStyle GetTextStyle(int index) {
  if (index < 0 || index >= kTextStyleCount) return TextStyle{nullptr, 0, 0};
  return kTextStyles[index];
}

// Kinds not listed get style 32, Times 11 plain. The flag matters for kind 23 alone: set, it gives
// style 1 (Times 10 plain), otherwise style 18 (Times 16 bold).
int TextStyleForKind(int kind, bool flag) {
  switch (kind) {
    case 0:
      return 2;
    case 4:
      return 19;
    case 5:
      return 16;
    case 6:
    case 7:
    case 22:
      return 14;
    case 14:
      return 17;
    case 21:
      return 23;
    case 23:
      return flag ? 1 : 18;
    case 24:
      return 20;
    case 25:
      return 15;
    default:
      return 32;
  }
}

// Grows linearly with length and resolution: 10 characters at a resolution of 254 give 40 / 0.4 *
// 1.4 = 140, and at 508 they give 280. A null text counts as no characters and gives 0.
int EstimateTextWidth(const TCHAR* text, double pageResolution) {
  double characters = text ? static_cast<double>(Str_Length(text)) : 0;
  return static_cast<int>(4 * characters / (0.4 / (pageResolution / 254)) * 1.4 + 0.5);
}

int DrawStyledTextRun(const TCHAR* text, int colourIndex, int styleIndex, bool bold, bool italic,
                      bool underline, double x, double y, bool docCoords, bool rightAligned,
                      bool scaleWithView) {
  if (g_ScoreDraw.measuring) return 0;
  TextStyle style = GetTextStyle(styleIndex);
  // The overrides can only add to the table's flags: a style that is bold by itself stays bold
  // when `bold` is false.
  int flags =
      style.flags | (bold ? kStyleBold : 0) | (italic ? kStyleItalic : 0) | (underline ? kStyleUnderline : 0);
  double size = scaleWithView ? style.size * GetViewScale() : style.size;
  Font_SetFont(style.family, flags, size);
  RGBColor saved;
  Gdi_GetForeColour(&saved);
  RGBColor savedCurrent = g_Gdi.colour;
  SelectScoreColour(colourIndex);
  int width = Font_StringWidth(text);
  // The width is in device units, so it is divided by both scales before it moves a document x: a
  // width of 60 at a combined scale of 2 shifts the start left by 30.
  if (rightAligned) x -= width / (GetViewScale() * GetTextScale());
  if (docCoords) {
    ScoreDrawText(text, x, -y);
  } else {
    Font_DrawString(static_cast<std::int32_t>(x), static_cast<std::int32_t>(-y), text);
  }
  Gdi_SetColour(savedCurrent);  // the current colour; the foreground colour is set next
  Gdi_SetForeColour(&saved);
  // The extra 4 device units become a gap after the run, since DrawRichText advances its pen by
  // this value.
  return width + 4;
}

namespace {

// Draws a note symbol (codes 1 to 7) at the document point (x, y); the advance in document
// units.
double DrawNoteSymbol(int code, int colourIndex, double x, double y) {
  SelectScoreColour(colourIndex);
  static const char* const kFlags[4] = {nullptr, "flagu3", "flagu2", "flagu1"};
  static const double kFlagY[4] = {0, 12, 6, 3};
  // Codes 1 to 5 share the stem: 1 to 3 add a flag glyph, 4 is the plain filled head and 5 the
  // "mhead" one. The flagged ones advance 17 instead of 10 to leave room for the flag.
  if (code <= 5) {
    PlotGlyph(code == 5 ? "mhead" : "chead", 0, -1, x + 1, y + 1);
    ScoreLine(x + 9, y + 2, x + 9, y + 20, 0.4);
    if (code <= 3) PlotGlyph(kFlags[code], 0, -1, x + 9, y + kFlagY[code]);
    return code <= 3 ? 17 : 10;
  }
  if (code == 6) {
    PlotGlyph("sbhead", 0, -1, x + 1, y + 1);
    return 11;
  }
  PlotGlyph("dot", 0, -1, x + 3, y + 1);
  return 4;
}

}  // namespace

int DrawRichText(const TCHAR* text, int colourIndex, int styleIndex, void* graphics, bool docCoords,
                 bool rightAligned, double x, double y, bool scaleWithView, int) {
  if (g_ScoreDraw.measuring) return 0;
  if (!text || !text[0]) {
    return DrawStyledTextRun(u"", colourIndex, styleIndex, false, false, false, x, y, docCoords, rightAligned,
                             scaleWithView);
  }
  double unitsPerDevice = 1 / (GetViewScale() * GetTextScale());
  bool bold = false, italic = false, underline = false;
  int total = 0;
  std::vector<TCHAR> run;
  // Draws the collected stretch with the settings in force now and moves x by its width in
  // document units: at a combined scale of 2, a returned width of 44 moves x by 22.
  auto flush = [&] {
    if (run.empty()) return;
    run.push_back(0);
    int width = DrawStyledTextRun(run.data(), colourIndex, styleIndex, bold, italic, underline, x, y,
                                  docCoords, rightAligned, scaleWithView);
    total += width;
    x += width * unitsPerDevice;
    run.clear();
  };
  for (const TCHAR* p = text; *p; ++p) {
    TCHAR c = *p;
    bool control = c < 32 || c == u'~' || (c >= 127 && c <= 159);
    if (!control) {
      run.push_back(c);
      continue;
    }
    // The text before a control code must be drawn before the code changes colour or style, or it
    // would take on the new look.
    flush();
    if (c == u'~') {
      if (g_ScoreDraw.printing) return total;  // the rest is not printed
      colourIndex = 3;
      continue;
    }
    switch (c) {
      case 13:
        bold = true;
        break;
      case 14:
        bold = false;
        break;
      case 15:
        italic = true;
        break;
      case 16:
        italic = false;
        break;
      case 17:
        underline = true;
        break;
      case 18:
        underline = false;
        break;
      case 8:
        if (!g_ScoreDraw.printing) colourIndex = 11;
        break;
      default:
        if (c >= 1 && c <= 7) {
          // The symbol stands on the text's baseline: document y (up) where the text's y is.
          x += DrawNoteSymbol(c, colourIndex, x, docCoords ? y : -y);
          // The total counts a flat 9 document units, scaled to device units, for each symbol,
          // while x moves by the symbol's own advance of 4 to 17.
          total += static_cast<int>(9 * GetViewScale() * GetTextScale());
        }
        break;
    }
  }
  flush();
  if (graphics) static_cast<MacGdiplus::Graphics*>(graphics)->SetSmoothingMode(0);
  return total;
}
