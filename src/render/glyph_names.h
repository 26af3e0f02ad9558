// The glyph name table: the 86 glyph names that drawing code uses ("chead", "sharp", "flagu3"),
// each with its character code, and lookup by name and by row. The glyph map (glyph_map.h) binds
// each row to its art; the glyph table (glyph_table.h) draws it.
//
// Global record (glyph_names.cpp): `g_GlyphNames`, built once by `InitGlyphNames`. Main task only.
#pragma once

#include <cstdint>

#include "render/render_globals.h"

struct GlyphEntry {
  const char* name;  // constant, never freed
  std::uint16_t code;
};

constexpr int kGlyphCount = 86;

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
