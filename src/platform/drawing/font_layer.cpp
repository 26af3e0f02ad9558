// The current text font and style, the cache of fonts by family and device size, and drawing
// and measuring a line of 16-bit text.
#include "platform/drawing/font_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "host/draw_context.h"
#include "host/music_font.h"
#include "platform/drawing/drawing.h"
#include "platform/text/text.h"

namespace {

// Keeps one current text face that drawing and measuring both use, so a font must be set before
// either call for its result to fit. Font_SetFont takes an unstyled face from the cache, or adds
// one, and puts the style on a copy. The text colour is not kept here but read from the drawing
// state at each draw. The music font functions pass straight through to the host layer.
struct FontLayerState {
  host::draw::TextFace current;
  int style = 0;
  int textScale = 1;
  std::map<std::string, host::draw::TextFace> cache;  // key "%@%i": name, device size
};
FontLayerState g_FontLayer;

constexpr int kSmallSystemFontSize = 11;

host::draw::ColourF ForeColourF() {
  RGBColor c;
  Gdi_GetForeColour(&c);
  // Each 16-bit component's high byte / 255, alpha 1.
  return host::draw::ColourF{(c.red >> 8) / 255.0f, (c.green >> 8) / 255.0f, (c.blue >> 8) / 255.0f, 1.0f};
}

std::string Utf8Of(const TCHAR* text) {
  return text ? Str_Utf16ToUtf8(std::u16string_view(text, Str_Length(text))) : std::string();
}

}  // namespace

void Font_SetFont(const TCHAR* family, int style, double size) {
  g_FontLayer.style = style;
  std::string name = Utf8Of(family);
  // The scaled size is cut to a whole number, not rounded: scale 2 with size 10.7 gives 21.
  int deviceSize = static_cast<int>(g_FontLayer.textScale * size);
  std::string key = name + std::to_string(deviceSize);
  auto found = g_FontLayer.cache.find(key);
  if (found == g_FontLayer.cache.end()) {
    host::draw::TextFace face;
    face.family = name;
    face.size = deviceSize;
    found = g_FontLayer.cache.emplace(key, face).first;
  }
  // A copy, so the style flags set below never reach the cached face, whose key does not include
  // the style.
  g_FontLayer.current = found->second;
  g_FontLayer.current.bold = (style & kStyleBold) != 0;
  g_FontLayer.current.italic = (style & kStyleItalic) != 0;
  g_FontLayer.current.underline = (style & kStyleUnderline) != 0;
}

// The reference is to the live face, so the next font change shows through it.
const host::draw::TextFace& Font_CurrentFace() { return g_FontLayer.current; }
int Font_CurrentStyle() { return g_FontLayer.style; }

void Font_DrawString(std::int32_t x, std::int32_t y, const TCHAR* text, void*) {
  host::draw::Context* context = Gdi_GetCurrentContext();
  if (!context || !text || !text[0]) return;
  context->DrawText(Utf8Of(text), x, y, g_FontLayer.current, ForeColourF());
}

void Font_MeasureString(Rect* rect, const TCHAR* text) {
  host::draw::TextExtent extent = host::draw::MeasureText(Utf8Of(text), g_FontLayer.current);
  // The rectangle's coordinates are 16-bit: a longer text (a score text of thousands of
  // characters) measures as the widest rectangle there is rather than wrapping round to a
  // negative width.
  const auto saturated = [](double length) {
    // Written as a negated test so that NaN also gives 0. Other lengths round up, 12.1 to 13, and
    // 40000 is limited to 32767 before the cast, which could not represent it.
    if (!(length > 0.0)) return std::int16_t{0};
    return static_cast<std::int16_t>(std::min(std::ceil(length), double{INT16_MAX}));
  };
  rect->top = 0;
  rect->left = 0;
  rect->bottom = saturated(extent.height);
  rect->right = saturated(extent.width);
}

void QMUseThemeFont(int themeFontId) {
  if (themeFontId == 1 || themeFontId == 2) {
    Font_SetFont(nullptr, themeFontId == 2 ? kStyleBold : 0, kSmallSystemFontSize);
  } else {
    std::fprintf(stderr, "Theme font not handled\n");
  }
  // Reached for unhandled ids too: they keep the family and size but lose bold, italic and
  // underline. Font_CurrentStyle reports 0 afterwards, even for id 2, whose face is bold.
  g_FontLayer.style = 0;
  g_FontLayer.current.bold = themeFontId == 2;
  g_FontLayer.current.italic = false;
  g_FontLayer.current.underline = false;
}

// Takes effect at the next Font_SetFont; the current face keeps its size. Zero and negative scales
// count as 1.
void Font_SetTextScale(int scale) { g_FontLayer.textScale = scale > 0 ? scale : 1; }
int Font_GetTextScale() { return g_FontLayer.textScale; }
std::size_t Font_CacheSize() { return g_FontLayer.cache.size(); }
void Font_ResetForTests() { g_FontLayer = FontLayerState(); }

std::filesystem::path Font_FindMusicFontFile(const std::string& fileName) {
  return host::draw::FindMusicFontFile(fileName);
}

bool Font_LoadMusicFont(const std::filesystem::path& file, std::string* error) {
  return host::draw::LoadMusicFont(file, error);
}

std::uint32_t Font_MusicGlyphIndex(const char* glyphName) { return host::draw::MusicGlyphIndex(glyphName); }

double Font_MusicGlyphAdvance(std::uint32_t glyphIndex) { return host::draw::MusicGlyphAdvance(glyphIndex); }
