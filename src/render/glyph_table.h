// The music-font glyph table: the 86 glyph names that drawing code uses ("chead", "sharp",
// "flagu3"), each with its character code, and the output of a glyph at a document point in the
// music font. The glyphs themselves come from the installed Emmentaler font through the glyph
// map (glyph_map.h). Main task only.
#pragma once

#include <cstdint>

namespace host::draw {
class Context;
}

struct GlyphEntry {
  const char* name;  // constant, never freed
  std::uint16_t code;
};

constexpr int kGlyphCount = 86;
// Point sizes by music-font size index: 0 normal staff, 1 and 2 the smaller sizes.
constexpr int MusicFontSizeTable[3] = {72, 48, 32};

struct GlyphNameTable {
  GlyphEntry* rows = nullptr;
  int count = 0;
};

void InitGlyphNames();  // builds the table once
void FreeGlyphNames();
// The first row named exactly `name`, or null.
const GlyphEntry* FindGlyph(const char* name);
// The row number of an entry of the table, or -1.
int GlyphRowOf(const GlyphEntry* entry);

// Draws the glyph (its first glyph moved on by codeOffset glyphs of the font when not 0) at the
// document point (x, y up) in the current score colour and music-font size.
void PlotGlyphChar(const GlyphEntry* entry, int codeOffset, double x, double y);
// Draws the glyph at (x, y) of the context's own coordinates in the current font size (the
// waveform view selects the music font itself); returns 0.
int DrawGlyphChar(const GlyphEntry* entry, host::draw::Context* context, int x, int y, void* data);

// Selects the music font (family "Glyphanote Extra") at ScaleMusicFontSize(direct, size) points.
void SetMusicFont(double size, bool direct);
// direct 0: index is a size index 0-2; else the index is the point size itself.
void SelectMusicFontSize(int index, bool direct);
// Keeps the three music-font sizes of the score font cache in step with the view scale.
void RefreshMusicFontSizes(host::draw::Context* context, bool force);
void ReleaseMusicFontSizes();
