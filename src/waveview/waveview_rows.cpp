// TEMPORARY stand-ins for what track editing keeps about the waveform window's rows, bars and
// barline selection and the view reads (waveview_rows.h): the rows of the score preview, the bar
// under a time, the view-time to bar-position mapping, the current bar length and the barlines
// selected or dragged. Their real code replaces this file; a name defined both here and
// there is a link error. The view's reset (`Waveview_ResetGlobals`) puts the dragged barline back.
#include "waveview/waveview_rows.h"

#include <algorithm>

#include "song/song_globals.h"
#include "song/track_types.h"

int32_t g_WaveviewDraggedBarline = -1;

namespace {

int32_t TrackRowUnits(int32_t track) {
  const TLTrack& t = g_TLTracks[track];
  if ((t.flags & kTLTrackFlagSequence) != 0) return 1;
  return t.listCount > 1 ? 2 : 1;
}

const TLTrack* CurrentBarTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

}  // namespace

int32_t CountTrackRowUnits() {
  int32_t units = 0;
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) units += TrackRowUnits(static_cast<int32_t>(t));
  return units;
}

int32_t GetTrackRowTop(int32_t track) {
  int32_t top = 0;
  for (int32_t t = 0; t < track && static_cast<uint32_t>(t) < g_TLTrackCount; ++t)
    top += GetTrackRowHeight(t);
  return top;
}

int32_t GetTrackRowHeight(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  return 120 * TrackRowUnits(track) + 60;
}

int32_t FindFirstNoteModeTrack() {
  for (uint32_t t = 0; t < g_TLTrackCount; ++t) {
    if ((g_TLTracks[t].flags & kTLTrackFlagSequence) == 0) return static_cast<int32_t>(t);
  }
  return -1;
}

int32_t FindBarAtTime(int32_t, double timeSeconds) {
  const TLTrack* track = CurrentBarTrack();
  if (track == nullptr) return 0;
  const uint32_t count = std::min(track->barCount, kTLMaxBars);
  uint32_t bar = 0;
  while (bar < count && track->barTimes[bar] <= timeSeconds) ++bar;
  return static_cast<int32_t>(bar);
}

float ViewTimeToBarPosition(double timeSeconds) {
  const TLTrack* track = CurrentBarTrack();
  const double length = GetBarDuration(false, nullptr);
  if (track == nullptr || track->barCount == 0) return static_cast<float>(timeSeconds / length);
  const uint32_t count = std::min(track->barCount, kTLMaxBars);
  double start = track->gridOrigin;
  for (uint32_t bar = 0; bar < count; ++bar) {
    const double end = track->barTimes[bar];
    if (timeSeconds < end || bar + 1 == count) {
      const double span = end > start ? end - start : length;
      return static_cast<float>(bar + (timeSeconds - start) / span);
    }
    start = end;
  }
  return 0;
}
