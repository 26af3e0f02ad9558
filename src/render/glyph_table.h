// The music-font glyph table's output: a glyph of the name table (glyph_names.h: "chead",
// "sharp", "flagu3") at a document point in the music font, and the music font's sizes. The
// glyphs themselves come from the installed Emmentaler font through the glyph map
// (glyph_map.h). Main task only.
#pragma once

#include <cstdint>

#include "render/glyph_names.h"

namespace host::draw {
class Context;
}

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
