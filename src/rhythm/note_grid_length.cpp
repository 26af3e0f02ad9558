// ThirtySecondNoteDuration: one thirty-second note's length in the bar that holds a time.
#include "rhythm/note_grid_length.h"

#include <algorithm>

#include "rhythm/current_track.h"
#include "rhythm/track_bars.h"

// Walks the closing lines to the bar that holds the time and divides that bar's own length by its
// count of thirty-seconds, so the result follows bars of uneven length.
double ThirtySecondNoteDuration(double seconds) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->barCount == 0) return 0.0;
  const uint32_t notes = RhythmNoteCount();
  if (notes > 0) seconds = std::min(seconds, static_cast<double>(RhythmNote(notes - 1)->chordEnd));
  const uint32_t lines = std::min(track->barCount, kTLMaxBars);
  uint32_t bar = 0;
  while (bar + 1 < lines && track->barTimes[bar] < seconds) ++bar;
  const double begin = bar == 0 ? track->gridOrigin : track->barTimes[bar - 1];
  const CTimeSignature metre = TrackTimeSignature(*track);
  // Thirty-seconds per bar: 4/4 gives 8 * 4 * 1 = 32, 6/8 gives 8 * 6 * 0.5 = 24.
  const double perBar = 32.0 * 0.25 * metre.GetNumerator() * (4.0 / metre.GetDenominator());
  return (track->barTimes[bar] - begin) / perBar;
}
