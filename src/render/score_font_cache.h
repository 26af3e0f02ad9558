// The score font cache: the point sizes of the text styles and the book faces, and the three
// sizes of the music font built for the current view scale. One instance, made at start-up by
// InitScoreFonts (glyph_map.h) and kept for the run. Main task only.
#pragma once

#include <map>
#include <string>

// Point sizes by music-font size index: 0 normal staff, 1 and 2 the smaller sizes.
constexpr int MusicFontSizeTable[3] = {72, 48, 32};

class CScoreFontCache {
 public:
  CScoreFontCache();
  static void Create();           // makes the one cache when none exists
  static CScoreFontCache* Get();  // null before Create
  static void DestroyForTests();

  // Stores a size under a text style or music size index with the font file it is made from.
  void StoreSize(int key, const std::string& fileName, double points);
  double ReadSize(int key) const;  // a text style missing from the cache reads as 12 points
  const std::string& FileName(int key) const;
  bool IsMusicSizeBuilt(int index) const;
  // Builds the music size of index 0-2 for the view scale.
  void RefreshMusicSize(int index, double viewScale);
  void ReleaseMusicSize(int index);
  void SetCurrentMusicSizeIndex(int index) { currentMusicSizeIndex = index; }

  std::map<int, double> textSizes;
  std::map<int, double> textScales;
  std::map<int, double> musicSizes;
  std::map<int, double> musicScales;
  std::map<int, std::string> fileNames;
  double baseScale = 0.58;
  float musicViewScale = -1;
  double musicBase = 288;
  double textBase = 72;
  int currentMusicSizeIndex = 0;
  int musicBuilds = 0;  // music sizes built since start (tests)
};
