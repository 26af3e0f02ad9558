// Fuzz target for the measuring of the objects attached to a notation part: the first byte picks
// the stream version (8-bit or 16-bit texts), the rest is the part's packed objects.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/font_leaks.h"
#include "score/score_document.h"
#include "scorebuild/attached_objects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static auto* state = new ScoreBuildState();
  std::memset(static_cast<void*>(state), 0, sizeof(ScoreBuildState));
  g_ScoreStreamVersion = (data[0] & 1) != 0 ? 5 : 2;
  std::vector<uint8_t> objects(data + 1, data + size);  // exactly the part's bytes
  TLNotationPart part{};
  part.valueCode = static_cast<uint8_t>(data[0] >> 4);
  part.dots = static_cast<uint8_t>((data[0] >> 1) & 3);
  part.data = objects.empty() ? nullptr : objects.data();
  part.dataLength = static_cast<uint32_t>(objects.size());
  const PlacementHint hint{part.data, 0, -2.0f, 2.0f};
  const PlacementHints hints{&hint, 1};
  AttachedItem item;
  item.left = 400;
  item.right = 430;
  item.columnX = 40;
  item.lineEnd = 180;
  item.hints = &hints;
  const double room = PlaceAttachedObjects(part, state, 0, 0, item, 0);
  if (!(room >= 0) || state->outlineAboveCount[0][0] > kMaxOutlineEntries ||
      state->outlineBelowCount[0][0] > kMaxOutlineEntries) {
    __builtin_trap();
  }
  return 0;
}
