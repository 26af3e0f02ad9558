// A track's time signature, the bar holding a time, and bar lengths on any track's grid.
#include "rhythm/track_bars.h"

#include "song/song_globals.h"

CTimeSignature TrackTimeSignature(const TLTrack& track) {
  const int32_t denominator = track.timeSigDenominator == 0 ? 4 : track.timeSigDenominator;
  const int32_t numerator = track.timeSigNumerator == 0 ? 4 : track.timeSigNumerator;
  return CTimeSignature(numerator, denominator);
}

uint32_t BarHoldingTime(const TLTrack& track, uint32_t fromBar, float seconds, BarLineSide side) {
  // The clamp keeps every index into barTimes below kTLMaxBars, even when barCount is larger.
  const uint32_t count = track.barCount < kTLMaxBars ? track.barCount : kTLMaxBars;
  if (count == 0) return 0;
  uint32_t bar = fromBar < count ? fromBar : count - 1;
  // barTimes[bar] is the line closing that bar. With lines at 2, 4 and 6 s, a time of 4 s gives
  // bar 2 for kOpensNextBar and bar 1 for kClosesItsBar. The last bar's line is not tested, and
  // bars before fromBar are not searched.
  while (bar + 1 < count) {
    const float line = track.barTimes[bar];
    const bool holds = side == BarLineSide::kOpensNextBar ? line > seconds : line >= seconds;
    if (holds) break;
    ++bar;
  }
  return bar;
}

float TrackBarLength(const TLTrack& track, uint32_t bar) {
  const uint32_t count = track.barCount < kTLMaxBars ? track.barCount : kTLMaxBars;
  if (count == 0) {
    // Requiring a positive tempo keeps the division valid; 6/8 at 120 gives 2 * 60 / 120 = 1 s.
    if ((track.flags & kTLTrackFlagGridAtTempo) != 0 && g_TLSongTempo > 0) {
      return static_cast<float>(TrackTimeSignature(track).BeatsPerBar() * 60.0 / g_TLSongTempo);
    }
    return 2.0f;
  }
  const uint32_t at = bar < count ? bar : count - 1;
  const float begin = at == 0 ? track.gridOrigin : track.barTimes[at - 1];
  return track.barTimes[at] - begin;
}
