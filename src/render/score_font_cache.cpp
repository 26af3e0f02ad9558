// The score font cache singleton: text style point sizes, book faces and the music font
// sizes for the current view scale.
#include "render/score_font_cache.h"

#include <memory>

#include "render/glyph_names.h"

namespace {
// Keeps one cache of font sizes and file names, held here until DestroyForTests. Text sizes are
// stored once per key by StoreSize, while music sizes are rebuilt by RefreshMusicSize from the
// table and the view scale. Get returns null until Create has run.
std::unique_ptr<CScoreFontCache> g_ScoreFontCache;
}  // namespace

CScoreFontCache::CScoreFontCache() {
  InitGlyphNames();
  StoreSize(-2, "EBGaramond12-Regular.ttf", 16);
  StoreSize(-3, "Tangerine_Regular.ttf", 30);
}

void CScoreFontCache::Create() {
  if (!g_ScoreFontCache) g_ScoreFontCache = std::make_unique<CScoreFontCache>();
}
CScoreFontCache* CScoreFontCache::Get() { return g_ScoreFontCache.get(); }
void CScoreFontCache::DestroyForTests() { g_ScoreFontCache.reset(); }

void CScoreFontCache::StoreSize(int key, const std::string& fileName, double points) {
  std::string name = fileName;
  if (name == "Tangerine_Regular.ttf") name = "Tangerine_Regular_DeKerned.ttf";
  if (name == "EBGaramond12-Italic.ttf") name = "EBGaramond12-Italic_DeKerned.ttf";
  textSizes[key] = points;
  // Sizes above 72.1 get a scale relative to 72: 144 points gives 2, while 72 stays at 1.
  textScales[key] = points > 72.1 ? points / 72 : 1;
  fileNames[key] = name;
}

double CScoreFontCache::ReadSize(int key) const {
  // Looks up without inserting, so asking for a missing key leaves the map unchanged.
  auto found = textSizes.find(key);
  return found == textSizes.end() ? 12 : found->second;
}

const std::string& CScoreFontCache::FileName(int key) const {
  static const std::string kNone;
  auto found = fileNames.find(key);
  return found == fileNames.end() ? kNone : found->second;
}

bool CScoreFontCache::IsMusicSizeBuilt(int index) const { return musicSizes.count(index) != 0; }

void CScoreFontCache::RefreshMusicSize(int index, double viewScale) {
  if (index < 0 || index > 2) return;
  // Index 1 at view scale 2 gives 96 points.
  double points = MusicFontSizeTable[index] * viewScale;
  musicSizes[index] = points;
  musicScales[index] = points > 288.1 ? points / 288 : 1;
  // Music names share the map with text styles; the 1000 offset keeps their keys apart.
  fileNames[1000 + index] = "GLYPHANM.ttf";
  musicViewScale = static_cast<float>(viewScale);
  ++musicBuilds;
}

void CScoreFontCache::ReleaseMusicSize(int index) {
  musicSizes.erase(index);
  musicScales.erase(index);
  fileNames.erase(1000 + index);
}
