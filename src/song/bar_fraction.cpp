// Where a time lies within its bar (bar_fraction.h).
#include "song/bar_fraction.h"

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_table.h"

namespace {

// Times this close count as equal (seconds).
constexpr float kTimeTolerance = 0.001f;

}  // namespace

bool TLFindBarAround(bool useLongestTrack, float time, float* previous, float* next) {
  const int32_t source = useLongestTrack ? TLGetLongestTrack() : g_TLCurrentTrack;
  if (!TLIsTrackIndex(source) || !TLIsTrackIndex(g_TLCurrentTrack)) return false;
  const TLTrack& bars = g_TLTracks[source];
  // A barline within a frame and a millisecond after the time counts as already reached. With
  // barlines at 2 and 4 and a frame of 0.01, time 1.995 gives a limit of 2.006 and so the bar from
  // 2 to 4.
  const double limit = time + g_TLTracks[g_TLCurrentTrack].framePeriod + kTimeTolerance;
  for (uint32_t at = 0; at < bars.barCount; ++at) {
    const float barline = g_Hooks.mapTimeToCurrentTrack(source, bars.barTimes[at]);
    if (barline < 0.0f) return false;
    if (!(barline > limit)) continue;
    const float before =
        g_Hooks.mapTimeToCurrentTrack(source, at == 0 ? bars.gridOrigin : bars.barTimes[at - 1]);
    // Ensures a bar of positive length, which GetBarFraction divides by.
    if (before < 0.0f || !(barline > before)) return false;
    *previous = before;
    *next = barline;
    return true;
  }
  return false;
}

float GetBarFraction(bool useLongestTrack, float time) {
  float previous = 0.0f;
  float next = 0.0f;
  // A failed search, as after the last barline, also gives 0. A found bar can give slightly less
  // than 0: 1.995 above yields -0.0025.
  if (!TLFindBarAround(useLongestTrack, time, &previous, &next)) return 0.0f;
  return (time - previous) / (next - previous);
}
