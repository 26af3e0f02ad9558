// Laying bars without detection: equal bars at the song tempo or the last bar repeated, until
// the grid covers the track's notes.
#include "rhythm/bar_grid_fill.h"

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/track_bars.h"
#include "song/note_operations.h"
#include "song/song_globals.h"

namespace {

constexpr float kDefaultBarSeconds = 2.0f;
constexpr int32_t kDefaultTempo = 120;

void SortNotes(uint32_t flags, uint8_t rhythm) {
  if ((flags & kRhythmFlagKeepNoteOrder) == 0) TLSortTrackNotes(0, -1, rhythm, 0, 0, 0);
}

// Adds bar lines from `bar` on, each `time(bar)`, until the grid covers the notes or is full.
template <typename TimeOf>
void LayBarsUntilCovered(uint32_t bar, TimeOf time) {
  CBarGridStatus* status = GetBarGridStatus();
  while (BarGridCoversTrack(status) == 0 && SetBarLineTime(bar, time(bar)) != 0) ++bar;
}

}  // namespace

int32_t FillBarGridAtTempo(uint32_t firstBar, uint32_t flags) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return 1;
  SortNotes(flags, 0);
  const int32_t tempo = g_TLSongTempo > 0 ? g_TLSongTempo : kDefaultTempo;
  const float length = static_cast<float>(BarDurationAtTempo(TrackTimeSignature(*track), tempo).second);
  LayBarsUntilCovered(firstBar, [&](uint32_t bar) { return static_cast<float>(bar + 1) * length; });
  SortNotes(flags, 1);
  return 1;
}

BarGridExtension ExtendBarGrid(uint32_t firstBar) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return BarGridExtension{0.0f, kDefaultBarSeconds};
  const uint32_t count = track->barCount < kTLMaxBars ? track->barCount : kTLMaxBars;
  float last = track->gridOrigin;
  float length = kDefaultBarSeconds;
  if (count == 1) {
    last = track->barTimes[0];
    length = last - track->gridOrigin;
  } else if (count >= 2) {
    last = track->barTimes[count - 1];
    length = last - track->barTimes[count - 2];
  }
  if (!(length > 0.0f)) length = kDefaultBarSeconds;
  float time = last;
  LayBarsUntilCovered(firstBar, [&](uint32_t) { return time += length; });
  const uint32_t laid = track->barCount < kTLMaxBars ? track->barCount : kTLMaxBars;
  return BarGridExtension{laid == 0 ? last : track->barTimes[laid - 1], length};
}
