// The barline and the track row being dragged in the waveform window, put back by the view's
// reset (`Waveview_ResetGlobals`), and the selected barlines, put back by the track editor's
// (waveview_globals.h); the view time of a bar position and the length of a bar. In both programs,
// as the track editor that sets and reads them is. The rows and bars of waveview_rows.h are laid
// out with the view's layout values (waveview_state.cpp).
#include "waveview/waveview_rows.h"

#include <algorithm>
#include <cstring>

#include "platform/hooks.h"
#include "platform/platform_globals.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/track_table.h"
#include "song/waveview_records.h"
#include "waveview/waveview_globals.h"

int32_t g_WaveviewDraggedBarline = -1;
TrackRowDragRows g_TrackRowDragRows;
BarlineSelection g_BarlineSelection = {};

void SetTrackRowDragRows(int32_t source, int32_t target) {
  const int32_t count = static_cast<int32_t>(g_TLTrackCount);
  if (source < 0 || source >= count) {
    g_TrackRowDragRows = TrackRowDragRows{};
    return;
  }
  g_TrackRowDragRows.source = source;
  g_TrackRowDragRows.target = std::clamp(target, 0, count);
}

double BarPositionToViewTime(float barPosition) {
  if (g_WaveviewNoteMode == kNoteModePitchBend) {
    return barPosition;
  }
  const int32_t rhythm = TLGetLongestTrack();
  if (rhythm < 0 || static_cast<uint32_t>(rhythm) >= g_TLTrackCount || g_TLTracks[rhythm].barCount == 0) {
    return 0.0;
  }
  const TLTrack& record = g_TLTracks[rhythm];
  const auto bar = static_cast<int32_t>(std::max(0.0f, barPosition + 1e-4f));
  const float fraction = barPosition - static_cast<float>(bar);
  const auto lastBar = static_cast<int32_t>(record.barCount) - 1;
  const float rawStart = bar == 0 ? record.gridOrigin : record.barTimes[std::min(bar - 1, lastBar)];
  const float start = g_Hooks.mapTimeToCurrentTrack(rhythm, rawStart);
  float end = bar <= lastBar ? g_Hooks.mapTimeToCurrentTrack(rhythm, record.barTimes[bar]) : start;
  if (end < start) {
    end = start;
  }
  return start + (end - start) * static_cast<double>(fraction);
}

float GetBarDuration(bool refreshTempo, int32_t* tempo) {
  if (refreshTempo) {
    SetSongTempo(TLGetSongTempo());
  }
  if (tempo != nullptr) {
    *tempo = g_TLSongTempo;
  }
  // Without a time signature or a tempo a bar is a 4/4 bar at 120: the view divides by it.
  const TLTrack* track = TLIsTrackIndex(g_TLCurrentTrack) ? &g_TLTracks[g_TLCurrentTrack] : nullptr;
  const double numerator = track != nullptr && track->timeSigNumerator > 0 ? track->timeSigNumerator : 4;
  const double denominator =
      track != nullptr && track->timeSigDenominator > 0 ? track->timeSigDenominator : 4;
  const double beatsPerMinute = g_TLSongTempo > 0 ? g_TLSongTempo : 120;
  return static_cast<float>(numerator * 4.0 / denominator * 60.0 / beatsPerMinute);
}

bool FindSelectedBarline(int32_t barline, int32_t* position) {
  if (barline < 0) {
    return false;
  }
  const int32_t count = std::clamp(g_BarlineSelection.count, 0, kBarlineSelectionCapacity);
  for (int32_t at = 0; at < count; ++at) {
    if (g_BarlineSelection.indices[at] == barline) {
      if (position != nullptr) {
        *position = at;
      }
      return true;
    }
  }
  return false;
}

void ClearBarlineSelection() { g_BarlineSelection.count = 0; }

void SelectOnlyBarline(int32_t barline) {
  g_BarlineSelection.indices[0] = barline;
  g_BarlineSelection.count = 1;
}

void SetBarlineSelection(const int32_t* barlines, uint32_t count) {
  count = std::min<uint32_t>(count, kBarlineSelectionCapacity);
  std::memcpy(g_BarlineSelection.indices, barlines, count * sizeof(int32_t));
  g_BarlineSelection.count = static_cast<int32_t>(count);
}
