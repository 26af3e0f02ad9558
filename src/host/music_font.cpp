// Finding and loading the Emmentaler music font with FreeType, and looking up its glyphs by
// name.
#include "host/music_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cairo-ft.h>

#include <algorithm>

namespace host::draw {
namespace {

// Keeps at most one music font in a single global record, shared by loading, unloading and the
// glyph lookups. FindMusicFontFile turns a name into a path that LoadMusicFont can open with
// FreeType and wrap in a Cairo face. The lookups then read the stored face and give 0 while none
// is loaded. The library handle is made on the first load and outlives each unload.
struct MusicFontRecord {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
};
MusicFontRecord g_MusicFont;

}  // namespace

std::vector<std::filesystem::path> MusicFontFolders() {
  std::vector<std::filesystem::path> folders;
  // lilypond-fonts installs under a folder named for the LilyPond version; the newest first.
  std::error_code ec;
  std::vector<std::filesystem::path> versions;
  // With an error code passed, a missing folder gives an end iterator instead of an exception, so
  // the two fixed folders below still get listed.
  for (const auto& entry : std::filesystem::directory_iterator("/usr/share/lilypond", ec)) {
    if (entry.is_directory(ec)) versions.push_back(entry.path() / "fonts" / "otf");
  }
  // Sorting through reverse iterators gives descending path order: 2.24.1 comes before 2.22.2.
  std::sort(versions.rbegin(), versions.rend());
  folders.insert(folders.end(), versions.begin(), versions.end());
  folders.emplace_back("/usr/share/fonts/opentype/lilypond");
  folders.emplace_back("/usr/local/share/fonts");
  return folders;
}

std::filesystem::path FindMusicFontFile(const std::string& fileName) {
  std::filesystem::path name(fileName);
  std::error_code ec;
  // An absolute name skips the folder search and comes back empty unless it is a regular file.
  if (name.is_absolute()) return std::filesystem::is_regular_file(name, ec) ? name : "";
  for (const auto& folder : MusicFontFolders()) {
    if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
  }
  return {};
}

void UnloadMusicFont() {
  if (g_MusicFont.cairoFace) {
    // The Cairo face keeps the FreeType face alive until Cairo lets it go (see below).
    cairo_font_face_destroy(g_MusicFont.cairoFace);
    g_MusicFont.cairoFace = nullptr;
    // The lookups test this pointer, so it must be cleared with the Cairo face, whose release may
    // free it.
    g_MusicFont.face = nullptr;
  }
}

bool LoadMusicFont(const std::filesystem::path& file, std::string* error) {
  // The old font goes first, so a failed load leaves no font loaded.
  UnloadMusicFont();
  if (!g_MusicFont.library && FT_Init_FreeType(&g_MusicFont.library) != 0) {
    if (error) *error = "FreeType could not be started";
    return false;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(g_MusicFont.library, file.c_str(), 0, &face) != 0) {
    if (error) *error = "the music font \"" + file.string() + "\" could not be loaded";
    return false;
  }
  if (!FT_HAS_GLYPH_NAMES(face)) {
    FT_Done_Face(face);
    if (error) *error = "the music font \"" + file.string() + "\" has no glyph names";
    return false;
  }
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // Let Cairo release the FreeType face when its own face goes.
  static const cairo_user_data_key_t kFaceKey{};
  // Once this succeeds, Cairo owns the FreeType face and frees it through the callback. On failure
  // the callback was not attached, so the face is freed by hand, after the Cairo face that refers
  // to it.
  if (cairo_font_face_set_user_data(cairoFace, &kFaceKey, face, [](void* data) {
        FT_Done_Face(static_cast<FT_Face>(data));
      }) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    if (error) *error = "the music font could not be handed to Cairo";
    return false;
  }
  g_MusicFont.face = face;
  g_MusicFont.cairoFace = cairoFace;
  return true;
}

bool MusicFontLoaded() { return g_MusicFont.face != nullptr; }

std::uint32_t MusicGlyphIndex(const char* glyphName) {
  if (!g_MusicFont.face || !glyphName) return 0;
  return FT_Get_Name_Index(g_MusicFont.face, glyphName);
}

std::uint32_t MusicGlyphCount() {
  return g_MusicFont.face ? static_cast<std::uint32_t>(g_MusicFont.face->num_glyphs) : 0;
}

double MusicGlyphAdvance(std::uint32_t glyphIndex) {
  FT_Face face = g_MusicFont.face;
  if (!face || glyphIndex >= static_cast<std::uint32_t>(face->num_glyphs)) return 0;
  if (FT_Load_Glyph(face, glyphIndex, FT_LOAD_NO_SCALE) != 0) return 0;
  // Unscaled metrics are in font units: an advance of 500 with 1000 units per em gives 0.5.
  return static_cast<double>(face->glyph->metrics.horiAdvance) / face->units_per_EM;
}

void* MusicFontFace() { return g_MusicFont.cairoFace; }

}  // namespace host::draw
