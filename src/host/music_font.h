// The music font: one installed OpenType font file (Emmentaler, from the lilypond-fonts
// package) loaded once with FreeType, whose glyphs are found by their glyph names and drawn by
// glyph index (DrawMusicGlyph of draw_context.h). Main task only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host::draw {

// Folders searched, in order, for the music font file when its name is not an absolute path.
std::vector<std::filesystem::path> MusicFontFolders();

// Finds `fileName` in MusicFontFolders(); empty when it is not installed.
std::filesystem::path FindMusicFontFile(const std::string& fileName);

// Loads the font file (replacing any font loaded before). False with a reason in *error when the
// file is missing or not a font.
bool LoadMusicFont(const std::filesystem::path& file, std::string* error);
bool MusicFontLoaded();
void UnloadMusicFont();

// The glyph index of a glyph name in the loaded font; 0 when the font has no such glyph (or no
// font is loaded).
std::uint32_t MusicGlyphIndex(const char* glyphName);
// The number of glyphs in the loaded font.
std::uint32_t MusicGlyphCount();
// A glyph's advance width in em units (1 = the font size).
double MusicGlyphAdvance(std::uint32_t glyphIndex);

// The FreeType face of the loaded font, as an opaque pointer for the Cairo backend.
void* MusicFontFace();

}  // namespace host::draw
