// Text through the emulated drawing calls, and the numbering of the engine's font handles.
#include <algorithm>
#include <vector>

#include "platform/drawing/drawing.h"
#include "platform/drawing/font_layer.h"
#include "platform/platform_globals.h"
#include "platform/text/text.h"

// Passes text drawing and measuring on to the font layer and numbers the engine's font handles
// from one counter. The context arguments are ignored.
FontHandles g_FontHandles;

namespace {

std::int32_t g_NextFontHandle = 0;

}  // namespace

void Gdi_SetTextColour(void*, RGBColor colour) { Gdi_SetForeColour(&colour); }

void Gdi_TextOut(void*, std::int32_t x, std::int32_t y, const TCHAR* text, int, void*) {
  Font_DrawString(x, y, text);
}

int Gdi_GetTextExtent(void*, const TCHAR* text, int length, std::int32_t extent[2], void*) {
  // The length counts 16-bit units and never reaches past the text's 0.
  std::size_t units = text ? Str_Length(text) : 0;
  // A negative length means the whole text.
  if (length >= 0) units = std::min(units, static_cast<std::size_t>(length));
  // Font_MeasureString takes no length, so the counted part is copied and ended with its own 0.
  // Null text is measured as an empty string.
  std::vector<TCHAR> copy(text ? text : u"", (text ? text : u"") + units);
  copy.push_back(0);
  Rect rect;
  Font_MeasureString(&rect, copy.data());
  extent[0] = rect.right - rect.left;
  extent[1] = rect.bottom - rect.top;
  return extent[1];
}

int Font_StringWidth(const TCHAR* text) {
  if (!text || !text[0]) return 0;
  Rect rect;
  Font_MeasureString(&rect, text);
  return rect.right - rect.left;
}

void Font_NewHandle(std::int32_t* handle) { *handle = g_NextFontHandle++; }

// The claiming order fixes the numbers: first is 0, second 1, tableA 2 to 8, tableB 9 to 15,
// tableC 16 to 22, then the rest. Restarting at 0 makes a repeated call assign the same ones.
void Font_ClaimHandles() {
  g_NextFontHandle = 0;
  Font_NewHandle(&g_FontHandles.first);
  Font_NewHandle(&g_FontHandles.second);
  for (std::int32_t* table : {g_FontHandles.tableA, g_FontHandles.tableB, g_FontHandles.tableC}) {
    for (int i = 0; i < 7; ++i) Font_NewHandle(&table[i]);
  }
  for (std::int32_t& handle : g_FontHandles.singles) Font_NewHandle(&handle);
  for (std::int32_t& handle : g_FontHandles.table11) Font_NewHandle(&handle);
  Font_NewHandle(&g_FontHandles.last);
}
