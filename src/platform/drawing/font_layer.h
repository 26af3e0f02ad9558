// The font layer over the host's text services: the current text font and style, the font cache
// keyed "%@%i" (family name, device size), drawing and measuring one line of 16-bit text in
// the current font with the drawing layer's foreground colour, and the music font's file and
// glyphs (the host's music font, host/music_font.h).
//
// Device sizes are point sizes times the text scale (1 on screen, 16 while printing), which the
// score printing sets with Font_SetTextScale. Main task only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/drawing/shapes.h"
#include "platform/text/tchar.h"

namespace host::draw {
struct TextFace;
}

// Style flags of Font_SetFont.
enum : int { kStyleBold = 1, kStyleItalic = 2, kStyleUnderline = 4 };

// Selects the font of the family (null or empty: the system font) at size x text scale points,
// with the style flags.
void Font_SetFont(const TCHAR* family, int style, double size);
// The face the next text is drawn in.
const host::draw::TextFace& Font_CurrentFace();
int Font_CurrentStyle();

// Draws the text as one line with its baseline's left end at (x, y) of the current drawing
// context, in the current font and foreground colour.
void Font_DrawString(std::int32_t x, std::int32_t y, const TCHAR* text, void* font = nullptr);
// Sets the rectangle to top 0, left 0, bottom = height, right = width of the text in the
// current font (device units, rounded up; a side longer than 32,767 is 32,767).
void Font_MeasureString(Rect* rect, const TCHAR* text);
// Theme fonts: 1 the system font at the small system size, 2 its bold form. Other ids are
// reported as "Theme font not handled". The style flags are cleared in every case.
void QMUseThemeFont(int themeFontId);

void Font_SetTextScale(int scale);
int Font_GetTextScale();
// Number of fonts the cache holds (tests).
std::size_t Font_CacheSize();
void Font_ResetForTests();

// ---- The music font ---------------------------------------------------------------------------

// Finds the music font file `fileName` in the host's font folders; empty when not installed.
std::filesystem::path Font_FindMusicFontFile(const std::string& fileName);
// Loads the music font file (replacing any loaded before). False with a reason in *error.
bool Font_LoadMusicFont(const std::filesystem::path& file, std::string* error);
// The glyph index of a glyph name in the loaded music font; 0 when it has no such glyph.
std::uint32_t Font_MusicGlyphIndex(const char* glyphName);
// A music glyph's advance width in em units (1 = the font size).
double Font_MusicGlyphAdvance(std::uint32_t glyphIndex);
