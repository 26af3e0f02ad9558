// Emptying the spanner collections of a page walk.
#include "render/spanner_records.h"

void ResetSpannerCollections(SpannerCollections* collections) {
  for (BeamVoice& voice : collections->beams.voices) {
    // Only the counts and the flag are cleared; the large entry arrays keep old values, so nothing
    // at or beyond a count may be read.
    voice.count = 0;
    voice.markCount = 0;
    voice.newGroup = false;
  }
  for (auto& voice : collections->spanners.slots)
    for (SpannerSlot& slot : voice) slot = SpannerSlot{};
  for (TupletCounter& tuplet : collections->tuplets) tuplet = TupletCounter{};
}
