// The drawing layer: the shared colours, the colour table and screen palette, the one drawing
// state of the program (current and foreground colour, opacity, pen position, current drawing
// context) and the `Gdi_*` primitives over the graphics objects (graphics_objects.h).
//
// Coordinates: the engine's are signed 32-bit integers with y growing upwards; every primitive
// draws the engine point (x, y) at the view point (x, -y). A rectangle of engine height h above y
// covers the view rows from -(y + h) to -y. Widths are device units.
//
// Every primitive that takes a `MacGdiplus::Graphics*` accepts null: it then draws on the current
// drawing context (`Gdi_SetCurrentContext`); with no current context it draws nothing. The state
// is process-wide and belongs to the main task.
#pragma once

#include <cstdint>

#include "platform/drawing/graphics_objects.h"
#include "platform/drawing/rgb_colour.h"
#include "platform/platform_globals.h"
#include "platform/text/tchar.h"

namespace host::draw {
class Context;
}

// ---- The 24 shared colours ------------------------------------------------------------------
// Each unit that includes this header holds its own copies, ready before any of its code runs.

constexpr RGBColor Gdi_RGBConst(int r, int g, int b) {
  return RGBColor{static_cast<std::uint16_t>(r * 257), static_cast<std::uint16_t>(g * 257),
                  static_cast<std::uint16_t>(b * 257)};
}
constexpr RGBColor g_ColourNearBlack = Gdi_RGBConst(32, 32, 32);
constexpr RGBColor g_ColourDarkGrey = Gdi_RGBConst(96, 96, 96);
constexpr RGBColor g_ColourPaleYellow = Gdi_RGBConst(255, 255, 154);
constexpr RGBColor g_ColourPink = Gdi_RGBConst(255, 128, 255);
constexpr RGBColor g_ColourPaleBlue = Gdi_RGBConst(186, 225, 255);
constexpr RGBColor g_ColourMidBlue = Gdi_RGBConst(112, 112, 255);
constexpr RGBColor g_ColourBlue = Gdi_RGBConst(80, 80, 255);
constexpr RGBColor g_ColourDeepBlue = Gdi_RGBConst(32, 32, 255);
constexpr RGBColor g_ColourPalePink = Gdi_RGBConst(255, 227, 234);
constexpr RGBColor g_ColourLightPink = Gdi_RGBConst(255, 196, 202);
constexpr RGBColor g_ColourPeach = Gdi_RGBConst(255, 207, 170);
constexpr RGBColor g_ColourTan = Gdi_RGBConst(230, 166, 123);
constexpr RGBColor g_ColourBrown = Gdi_RGBConst(204, 126, 105);
constexpr RGBColor g_ColourCream = Gdi_RGBConst(255, 228, 187);
constexpr RGBColor g_ColourRed = Gdi_RGBConst(255, 64, 64);
constexpr RGBColor g_ColourLightRed = Gdi_RGBConst(255, 102, 108);
constexpr RGBColor g_ColourScarlet = Gdi_RGBConst(255, 80, 83);
constexpr RGBColor g_ColourDarkRed = Gdi_RGBConst(220, 35, 38);
constexpr RGBColor g_ColourGreen = Gdi_RGBConst(36, 220, 40);
constexpr RGBColor g_ColourBrightGreen = Gdi_RGBConst(81, 255, 88);
constexpr RGBColor g_ColourLightGreen = Gdi_RGBConst(116, 255, 126);
constexpr RGBColor g_ColourPaleGreen = Gdi_RGBConst(151, 255, 164);
constexpr RGBColor g_ColourPalestGreen = Gdi_RGBConst(186, 255, 201);
constexpr RGBColor g_ColourWhite = Gdi_RGBConst(255, 255, 255);

// ---- Colour table, palette and drawing state ---------------------------------------------------

// The colour table and the screen palette are the platform's records (platform_globals.h).

struct GdiState {
  RGBColor colour{0, 0, 0};      // current colour
  RGBColor foreColour{0, 0, 0};  // foreground colour, which is the text colour
  std::uint8_t opacity = 255;
  std::int32_t penX = 0;  // pen position in view coordinates (y already negated)
  std::int32_t penY = 0;
  host::draw::Context* context = nullptr;  // current drawing context, not owned
  bool drawTransparencies = true;          // the setting "TL Draw transparencies"
};

// Puts the drawing state, the table and the palette back to their start (tests).
void Gdi_ResetForTests();

// Makes `context` the current drawing context (null: none) for the views' drawing passes. The
// primitives called without a Graphics draw through one Graphics kept for this context, so that
// a path begun with Gdi_BeginPath(nullptr) collects the lines that follow.
void Gdi_SetCurrentContext(host::draw::Context* context);
host::draw::Context* Gdi_GetCurrentContext();
// Scales `context` (any, not only the current one) by sx, sy from now on; nothing for null.
void Gdi_ScaleContext(host::draw::Context* context, double sx, double sy);

// Start-up: Gdi_InitGraphics (the colour scheme, then the screen palette).
void Gdi_Initialise();
void Gdi_InitGraphics();
void Gdi_InitColourScheme();

// ---- Colours ---------------------------------------------------------------------------------

RGBColor Gdi_RGB(int red, int green, int blue);  // each 0 to 255, times 257
int Gdi_GetRValue(RGBColor colour);              // 16-bit component / 257
int Gdi_GetGValue(RGBColor colour);
int Gdi_GetBValue(RGBColor colour);
bool Gdi_SameColour(RGBColor a, RGBColor b);
void Gdi_SetColour(RGBColor colour);    // current and foreground colour
void Gdi_SelectTableColour(int entry);  // ColourTable entry 0 to 95 (others are ignored)
// The bitwise exclusive-or of ColourTable entries a and b as the current colour (entries outside
// the table are ignored). The pen itself draws as any other: the rubber band that uses it is
// painted over a freshly drawn page and removed by the next paint.
void SetXorColour(int a, int b);
void Gdi_SetForeColour(const RGBColor* colour);
void Gdi_GetForeColour(RGBColor* colour);
void Gdi_SetOpacity(std::uint8_t opacity);
// The colour with the opacity applied: translucent when "TL Draw transparencies" is on, else
// opaque and blended towards white.
void Gdi_MakeColour(MacGdiplus::Color* out, int red, int green, int blue, int alpha);
void Gdi_ColourFromRGBColor(MacGdiplus::Color* out, RGBColor colour, int alpha);

// ---- Primitives (engine units, y up) -----------------------------------------------------------

// Cap flags: 0 the pen's default caps; 1, 2 and 3 round caps.
void Gdi_MoveTo(std::int32_t x, std::int32_t y, int ignored = 0);
void Gdi_LineTo(std::int32_t x, std::int32_t y, float penWidth, int capFlags, std::uint8_t ignored,
                MacGdiplus::Graphics* graphics);
void Gdi_LineBy(std::int32_t dx, std::int32_t dy, float penWidth, int capFlags, std::uint8_t ignored,
                MacGdiplus::Graphics* graphics);
void Gdi_DottedLineBy(std::int32_t dx, std::int32_t dy, float penWidth, int capFlags, std::uint8_t ignored,
                      MacGdiplus::Graphics* graphics);
void Gdi_DrawSegment(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, float penWidth,
                     int capFlags, std::uint8_t ignored, MacGdiplus::Graphics* graphics);
void Gdi_DrawRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, float penWidth,
                  MacGdiplus::Graphics* graphics);
void Gdi_FillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                  MacGdiplus::Graphics* graphics);
void Gdi_DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius, float penWidth,
                    MacGdiplus::Graphics* graphics);
void Gdi_FillCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint8_t quality,
                    MacGdiplus::Graphics* graphics);
void Gdi_FillTriangle(MacGdiplus::Graphics* graphics, float x1, float y1, float x2, float y2, float x3,
                      float y3);
void Gdi_FillSlur(std::int32_t x1, std::int32_t y1, std::int32_t apexX, std::int32_t apexY, std::int32_t x2,
                  std::int32_t y2, std::int32_t thickness, MacGdiplus::Graphics* graphics);
void Gdi_DrawShadedBar(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool shade,
                       MacGdiplus::Graphics* graphics);
void Gdi_TextOutOutlined(std::int32_t x, std::int32_t y, const TCHAR* text, RGBColor textColour,
                         RGBColor outlineColour);
void Gdi_BeginPath(MacGdiplus::Graphics* graphics);
void Gdi_EndPathFill(MacGdiplus::Graphics* graphics);
// Keeps a rectangle (origin and signed extents) within -16383 to 16383; false when nothing is
// left.
bool Gdi_ClipExtent(std::int32_t* x, std::int32_t* y, std::int32_t* dx, std::int32_t* dy);

// ---- Text through the drawing calls -------------------------------------------------------------

void Gdi_SetTextColour(void* device, RGBColor colour);
// Draws the text (up to its 0) at (x, y) of the current context with Font_DrawString.
void Gdi_TextOut(void* device, std::int32_t x, std::int32_t y, const TCHAR* text, int length, void* font);
// Width and height of the text in the current font into extent[0] and extent[1]; the height.
int Gdi_GetTextExtent(void* device, const TCHAR* text, int length, std::int32_t extent[2], void* font);
int Font_StringWidth(const TCHAR* text);

// The 40 font handle variables of the engine's text styles, numbered at start-up.
struct FontHandles {
  std::int32_t first = -1, second = -1;
  std::int32_t tableA[7] = {}, tableB[7] = {}, tableC[7] = {};
  std::int32_t singles[5] = {};
  std::int32_t table11[11] = {};
  std::int32_t last = -1;
};
void Font_NewHandle(std::int32_t* handle);  // the next number of a counter from 0
void Font_ClaimHandles();                   // numbers all 40 in their fixed order
