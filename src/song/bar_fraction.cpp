// Where a time lies within its bar (bar_fraction.h).
#include "song/bar_fraction.h"

#include "platform/engine_hooks.h"
#include "platform/platform_globals.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

// Times this close count as equal (seconds).
constexpr float kTimeTolerance = 0.001f;

}  // namespace

float GetBarFraction(bool useLongestTrack, float time) {
  const int32_t source = useLongestTrack ? TLGetLongestTrack() : g_TLCurrentTrack;
  if (!TLIsTrackIndex(source) || !TLIsTrackIndex(g_TLCurrentTrack)) return 0.0f;
  const TLTrack& bars = g_TLTracks[source];
  const double limit = time + g_TLTracks[g_TLCurrentTrack].framePeriod + kTimeTolerance;
  for (uint32_t at = 0; at < bars.barCount; ++at) {
    const float barline = g_EngineHooks.mapTimeToCurrentTrack(source, bars.barTimes[at]);
    if (barline < 0.0f) return 0.0f;
    if (!(barline > limit)) continue;
    const float previous =
        g_EngineHooks.mapTimeToCurrentTrack(source, at == 0 ? bars.gridOrigin : bars.barTimes[at - 1]);
    if (previous < 0.0f || !(barline > previous)) return 0.0f;
    return (time - previous) / (barline - previous);
  }
  return 0.0f;
}
