// The glyph map: how each of the 86 glyph names of the name table (glyph_names.h) is drawn with the
// installed Emmentaler font. A resource file ("MusicGlyphMap.txt" in Resources/) names the font
// file, the scale that matches its staff space to ours, and for each glyph name its origin offset
// (in staff spaces, x right and y up), its size factor and one or more Emmentaler glyph names; the
// components of a composite sign are set side by side, each after the advance of the one before, or
// at its own offset "name@x,y" (staff spaces).
//
// Format, one entry a line, "#" starts a comment:
//   font emmentaler-20.otf
//   scale 0.2639
//   <name> <dx> <dy> <factor> <glyph>[@x,y] [<glyph>[@x,y] ...]
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct GlyphComponent {
  std::string glyphName;
  bool placed = false;           // an explicit offset was given
  double x = 0, y = 0;           // staff spaces
  std::uint32_t glyphIndex = 0;  // in the loaded font, once bound
  double advance = 0;            // em units, once bound
};

struct GlyphArt {
  std::string name;
  double dx = 0, dy = 0;  // origin offset, staff spaces
  double factor = 1;
  std::vector<GlyphComponent> components;
};

struct GlyphMapFile {
  std::string fontFile;
  double scale = 0;
  std::vector<GlyphArt> entries;
};

// Parses the map's text. False with the line and reason in *error for a malformed line, a
// missing font or scale line, a scale or factor outside 0.001 to 100, an offset outside -100 to
// 100, more than 8 components or more than 512 entries.
bool ParseGlyphMap(std::string_view text, GlyphMapFile* out, std::string* error);

// Loads the font the map names and binds every glyph name of the name table to its art.
// False with a clear reason when the map, the font, an entry or a glyph of the font is missing.
bool InitScoreFonts(std::string* error);
// The same from a given map file (tests, tools).
bool InitScoreFontsFrom(const std::string& mapPath, std::string* error);
bool ScoreFontsReady();

// The art of a glyph-table row (null before InitScoreFonts).
const GlyphArt* GlyphArtForRow(int row);
// The font scale of the loaded map: Emmentaler ems per point of our music-font size.
double GlyphMapScale();
