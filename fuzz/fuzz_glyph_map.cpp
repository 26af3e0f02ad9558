// Fuzz target: the reader of the music glyph map (resources/MusicGlyphMap.txt).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "render/glyph_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GlyphMapFile map;
  std::string error;
  if (!ParseGlyphMap(std::string_view(reinterpret_cast<const char*>(data), size), &map, &error)) {
    return 0;
  }
  // Touch everything read, so a bad length shows up under the sanitizers.
  volatile double sum = map.scale + static_cast<double>(map.fontFile.size());
  for (const GlyphArt& art : map.entries) {
    sum = sum + art.dx + art.dy + art.factor + static_cast<double>(art.name.size());
    for (const GlyphComponent& c : art.components) {
      sum = sum + c.x + c.y + static_cast<double>(c.glyphName.size());
    }
  }
  return 0;
}
