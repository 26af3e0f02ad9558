// Parsing the glyph map resource and setting up the score fonts from it: the Emmentaler file,
// its scale and each glyph's components.
#include "render/glyph_map.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/drawing/font_layer.h"
#include "platform/messages/messages.h"
#include "render/glyph_names.h"
#include "render/render_globals.h"
#include "render/score_font_cache.h"

namespace {

// Turns the glyph map text into drawable art bound to the loaded music font. Set-up parses the
// text, loads the font it names, resolves each component to a glyph index and advance, and files
// each entry under its row of the name table. The rows point into the parsed entries, so that
// vector must not grow or move after binding. Art is handed out only once the ready flag is set,
// which is the last step.
struct GlyphMapState {
  GlyphMapFile map;
  std::vector<const GlyphArt*> rows;  // by glyph-table row
  bool ready = false;
};
GlyphMapState g_GlyphMap;

constexpr std::size_t kMaxEntries = 512;
constexpr std::size_t kMaxComponents = 8;

bool ParseNumber(const std::string& word, double low, double high, double* out) {
  // The length cap comes before strtod, so an overlong word is never converted.
  if (word.empty() || word.size() > 32) return false;
  char* end = nullptr;
  double value = std::strtod(word.c_str(), &end);
  // The whole word must be consumed, so "1.5x" fails. NaN has to be caught here, because both
  // range comparisons below are false for it.
  if (end != word.c_str() + word.size() || !std::isfinite(value)) return false;
  if (value < low || value > high) return false;
  *out = value;
  return true;
}

// Example: "a@1,2" gives the name "a" and the offset 1, 2. On failure *out may be half filled, so
// the caller has to drop it.
bool ParseComponent(const std::string& word, GlyphComponent* out) {
  std::size_t at = word.find('@');
  // Without an "@", `at` is npos and substr takes the whole word.
  out->glyphName = word.substr(0, at);
  if (out->glyphName.empty() || out->glyphName.size() > 63) return false;
  if (at == std::string::npos) return true;
  std::string place = word.substr(at + 1);
  std::size_t comma = place.find(',');
  if (comma == std::string::npos) return false;
  out->placed = true;
  return ParseNumber(place.substr(0, comma), -100, 100, &out->x) &&
         ParseNumber(place.substr(comma + 1), -100, 100, &out->y);
}

}  // namespace

// Fills a local map and moves it to *out only on success, so a failed parse leaves *out as it was.
bool ParseGlyphMap(std::string_view text, GlyphMapFile* out, std::string* error) {
  GlyphMapFile map;
  std::istringstream lines{std::string(text)};
  std::string line;
  int lineNumber = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    // Blank and comment lines count too, so the number in an error matches the text.
    ++lineNumber;
    std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    // Splitting on white space also drops a carriage return at the line's end, which matters as
    // the file is read in binary mode.
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    if (w[0] == "font") {
      if (w.size() != 2) return fail("\"font\" takes one file name");
      // A repeated "font" line replaces the earlier one; "scale" behaves the same way.
      map.fontFile = w[1];
    } else if (w[0] == "scale") {
      if (w.size() != 2 || !ParseNumber(w[1], 0.001, 100, &map.scale)) {
        return fail("\"scale\" takes a number from 0.001 to 100");
      }
    } else {
      if (w.size() < 5) return fail("an entry needs a name, dx, dy, a factor and a glyph");
      // The size check above keeps this unsigned subtraction from wrapping.
      if (w.size() - 4 > kMaxComponents) return fail("too many glyphs in one entry");
      if (map.entries.size() >= kMaxEntries) return fail("too many entries");
      GlyphArt art;
      art.name = w[0];
      if (!ParseNumber(w[1], -100, 100, &art.dx) || !ParseNumber(w[2], -100, 100, &art.dy) ||
          !ParseNumber(w[3], 0.001, 100, &art.factor)) {
        return fail("bad offset or factor for \"" + art.name + "\"");
      }
      for (std::size_t i = 4; i < w.size(); ++i) {
        GlyphComponent component;
        if (!ParseComponent(w[i], &component)) return fail("bad glyph \"" + w[i] + "\"");
        art.components.push_back(component);
      }
      map.entries.push_back(art);
    }
  }
  if (map.fontFile.empty()) return fail("no \"font\" line");
  // Zero can only mean that no scale was read, since the accepted range starts at 0.001.
  if (map.scale == 0) return fail("no \"scale\" line");
  *out = std::move(map);
  return true;
}

bool InitScoreFontsFrom(const std::string& mapPath, std::string* error) {
  // Clears the ready flag first, so a failed reload leaves no art available. It also destroys the
  // old entries, so art pointers obtained earlier must not be used afterwards.
  g_GlyphMap = GlyphMapState();
  // Must run before the rows are sized from the name count and before FindGlyph is used below.
  InitGlyphNames();
  std::ifstream file(mapPath, std::ios::binary);
  if (!file) {
    *error = "the music glyph map \"" + mapPath + "\" is missing";
    return false;
  }
  std::stringstream bytes;
  bytes << file.rdbuf();
  std::string why;
  if (!ParseGlyphMap(bytes.str(), &g_GlyphMap.map, &why)) {
    *error = "the music glyph map \"" + mapPath + "\" is damaged: " + why;
    return false;
  }
  std::filesystem::path fontPath = Font_FindMusicFontFile(g_GlyphMap.map.fontFile);
  if (fontPath.empty()) {
    *error =
        "the music font \"" + g_GlyphMap.map.fontFile + "\" is not installed (Debian package lilypond-fonts)";
    return false;
  }
  if (!Font_LoadMusicFont(fontPath, error)) return false;
  // Gathers every missing glyph so that one error message names them all.
  std::string missing;
  g_GlyphMap.rows.assign(g_GlyphNames.count, nullptr);
  // Taken by reference, because the indices are written into the stored entries and their
  // addresses are kept in the rows.
  for (GlyphArt& art : g_GlyphMap.map.entries) {
    for (GlyphComponent& component : art.components) {
      component.glyphIndex = Font_MusicGlyphIndex(component.glyphName.c_str());
      // Index 0 counts as a glyph the font does not have.
      if (component.glyphIndex == 0) missing += " " + art.name + "=" + component.glyphName;
      component.advance = Font_MusicGlyphAdvance(component.glyphIndex);
    }
    const GlyphEntry* entry = FindGlyph(art.name.c_str());
    // If two entries share a name the later one wins; a name outside the table is parsed but gets
    // no row.
    if (entry) g_GlyphMap.rows[GlyphRowOf(entry)] = &art;
  }
  for (int row = 0; row < g_GlyphNames.count; ++row) {
    // Catches names of the table that the map has no entry for.
    if (!g_GlyphMap.rows[row]) missing += std::string(" ") + g_GlyphNames.rows[row].name + "=(none)";
  }
  if (!missing.empty()) {
    *error = "the music font \"" + fontPath.string() + "\" lacks glyphs of the glyph map:" + missing;
    return false;
  }
  CScoreFontCache::Create();
  g_GlyphMap.ready = true;
  return true;
}

bool InitScoreFonts(std::string* error) {
  return InitScoreFontsFrom((Msg_ResourcesFolder() / "MusicGlyphMap.txt").string(), error);
}

bool ScoreFontsReady() { return g_GlyphMap.ready; }

const GlyphArt* GlyphArtForRow(int row) {
  // Returns null before a successful set-up and for -1, which GlyphRowOf gives for an unknown
  // entry.
  if (!g_GlyphMap.ready || row < 0 || row >= static_cast<int>(g_GlyphMap.rows.size())) {
    return nullptr;
  }
  return g_GlyphMap.rows[row];
}

// Zero until a map has been parsed.
double GlyphMapScale() { return g_GlyphMap.map.scale; }
