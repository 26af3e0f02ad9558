// The colour table, the screen palette, the drawing state and the colour rules.
#include <cstring>
#include <memory>

#include "platform/drawing/drawing.h"
#include "platform/platform_globals.h"

// Holds the one drawing state and the two colour arrays, and works out the colours that get drawn.
// The colour setters write g_Gdi, and Gdi_MakeColour mixes the colour it is given with the opacity
// kept there. The arrays hold no scheme colours until Gdi_InitGraphics has run, so that call must
// come before a table colour is selected.
RGBColor ColourTable[kColourTableSize];
RGBColor ScreenPalette[kScreenPaletteSize];
GdiState g_Gdi;

// Only the low eight bits of each argument count, so 256 becomes 0. Multiplying by 257 repeats the
// byte in both halves: 221 gives 56797, and dividing by 257 gives exactly 221 back.
RGBColor Gdi_RGB(int red, int green, int blue) {
  return RGBColor{static_cast<std::uint16_t>((red & 0xFF) * 257),
                  static_cast<std::uint16_t>((green & 0xFF) * 257),
                  static_cast<std::uint16_t>((blue & 0xFF) * 257)};
}

int Gdi_GetRValue(RGBColor colour) { return colour.red / 257; }
int Gdi_GetGValue(RGBColor colour) { return colour.green / 257; }
int Gdi_GetBValue(RGBColor colour) { return colour.blue / 257; }

bool Gdi_SameColour(RGBColor a, RGBColor b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void Gdi_SetColour(RGBColor colour) {
  g_Gdi.colour = colour;
  g_Gdi.foreColour = colour;
}

void Gdi_SelectTableColour(int entry) {
  // Callers use 0 to 27; a number outside the table is ignored rather than read past it.
  if (entry < 0 || entry >= kColourTableSize) return;
  Gdi_SetColour(ColourTable[entry]);
}

// One bad index drops the whole call and the previous colour stays. Table components have two
// equal bytes, so the result is still a multiple of 257: 255 with 85 reads back as 170.
void SetXorColour(int a, int b) {
  if (a < 0 || a >= kColourTableSize || b < 0 || b >= kColourTableSize) return;
  const RGBColor& x = ColourTable[a];
  const RGBColor& y = ColourTable[b];
  Gdi_SetColour(RGBColor{static_cast<std::uint16_t>(x.red ^ y.red),
                         static_cast<std::uint16_t>(x.green ^ y.green),
                         static_cast<std::uint16_t>(x.blue ^ y.blue)});
}

void Gdi_SetForeColour(const RGBColor* colour) {
  if (colour) g_Gdi.foreColour = *colour;
}

void Gdi_GetForeColour(RGBColor* colour) {
  if (colour) *colour = g_Gdi.foreColour;
}

void Gdi_SetOpacity(std::uint8_t opacity) { g_Gdi.opacity = opacity; }

void Gdi_MakeColour(MacGdiplus::Color* out, int red, int green, int blue, int alpha) {
  // The opacity itself becomes the alpha channel here; the alpha argument has no effect.
  if (g_Gdi.drawTransparencies) {
    *out = MacGdiplus::Color(g_Gdi.opacity, static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                             static_cast<std::uint8_t>(blue));
    return;
  }
  // Opaque, blended towards white by (255 - opacity) x alpha / 65025.
  int m = (255 - g_Gdi.opacity) * (alpha & 0xFF);
  // At its largest, 65025, m turns every component into 255. Opacity 128 with alpha 255 gives m =
  // 32385, which lifts a component of 0 to 127; alpha 0 leaves the colour as it is.
  auto blend = [m](int v) { return static_cast<std::uint8_t>(v + m * (255 - v) / 65025); };
  *out = MacGdiplus::Color(255, blend(red & 0xFF), blend(green & 0xFF), blend(blue & 0xFF));
}

void Gdi_ColourFromRGBColor(MacGdiplus::Color* out, RGBColor colour, int alpha) {
  Gdi_MakeColour(out, Gdi_GetRValue(colour), Gdi_GetGValue(colour), Gdi_GetBValue(colour), alpha);
}

void Gdi_InitColourScheme() {
  static const unsigned char kFirst[32][3] = {
      {255, 255, 255}, {216, 216, 216}, {170, 170, 170}, {153, 153, 153}, {119, 119, 119}, {85, 85, 85},
      {51, 51, 51},    {0, 0, 0},       {0, 0, 80},      {238, 238, 0},   {34, 153, 34},   {221, 0, 0},
      {242, 229, 218}, {85, 136, 0},    {255, 187, 0},   {180, 170, 250}, {221, 221, 221}, {255, 255, 255},
      {153, 153, 153}, {0, 0, 0},       {0, 0, 0},       {153, 153, 153}, {0, 0, 0},       {0, 0, 0},
      {255, 255, 187}, {0, 187, 255},   {255, 0, 255},   {8, 85, 151},    {85, 85, 85},    {0, 0, 0},
      {237, 237, 237}, {0, 0, 0}};
  static const unsigned char kSecond[32][3] = {
      {255, 255, 255}, {192, 192, 192}, {160, 160, 160}, {160, 160, 160}, {128, 128, 128}, {128, 128, 128},
      {128, 128, 128}, {0, 0, 0},       {0, 0, 128},     {255, 255, 0},   {0, 255, 0},     {255, 0, 0},
      {237, 229, 218}, {0, 128, 0},     {128, 128, 0},   {180, 170, 250}, {128, 0, 0},     {219, 139, 119},
      {120, 130, 200}, {122, 105, 249}, {128, 128, 128}, {64, 64, 64},    {255, 160, 160}, {144, 0, 0},
      {60, 110, 255},  {51, 200, 0},    {255, 153, 0},   {255, 123, 219}, {14, 14, 140},   {32, 113, 0},
      {160, 96, 0},    {128, 0, 128}};
  for (int i = 0; i < 32; ++i) {
    ColourTable[i] = Gdi_RGB(kFirst[i][0], kFirst[i][1], kFirst[i][2]);
    ColourTable[64 + i] = Gdi_RGB(kSecond[i][0], kSecond[i][1], kSecond[i][2]);
  }
  // Entry 19 is entry 16 lightened by a third towards white; 20 repeats 7.
  RGBColor grey = ColourTable[16];
  // Replaces the black from kFirst: 221 becomes (442 + 255) / 3 = 232.
  ColourTable[19] = Gdi_RGB((2 * Gdi_GetRValue(grey) + 255) / 3, (2 * Gdi_GetGValue(grey) + 255) / 3,
                            (2 * Gdi_GetBValue(grey) + 255) / 3);
  ColourTable[20] = ColourTable[7];
  // Runs after the second scheme is in place at 64 to 95, and repeats it at 32 to 63.
  for (int i = 0; i < 32; ++i) ColourTable[32 + i] = ColourTable[64 + i];
}

void Gdi_InitGraphics() {
  Gdi_InitColourScheme();
  for (RGBColor& entry : ScreenPalette) entry = RGBColor{0, 0, 0};
  for (int i = 0; i < 32; ++i) {
    ScreenPalette[i] = ColourTable[i];
    ScreenPalette[32 + i] = ColourTable[64 + i];
  }
  // Must follow the copy loop, which would put the table's grey 216 back. The table's own entry 1
  // stays unchanged.
  ScreenPalette[1] = Gdi_RGB(220, 220, 214);
  for (int i = 0; i < 32; ++i) {
    // The ramp starts at black and stops short of full value: i = 31 gives 247, 247, 181.
    ScreenPalette[64 + i] = Gdi_RGB(i * 255 >> 5, i * 255 >> 5, i * 187 >> 5);
  }
}

void Gdi_Initialise() { Gdi_InitGraphics(); }

void Gdi_ResetForTests() {
  // Goes through the setter before the whole state is replaced. The refill comes last, since the
  // clearing would wipe it.
  Gdi_SetCurrentContext(nullptr);
  g_Gdi = GdiState();
  std::memset(ColourTable, 0, sizeof ColourTable);
  std::memset(ScreenPalette, 0, sizeof ScreenPalette);
  Gdi_InitGraphics();
}
