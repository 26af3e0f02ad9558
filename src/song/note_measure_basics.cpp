// The track store's small note measures and resets: a frame's pan value, the minimum note length
// and the resets of a track's instrument levels and note counts.
#include <algorithm>
#include <cmath>

#include "song/document_record.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/song_globals.h"
#include "song/track_note_measures.h"
#include "song/track_table.h"

void SetAnalysisFrameValue(TLNoteAnalysis* analysis, int32_t frame, int16_t value) {
  if (analysis == nullptr || analysis->pan == nullptr || frame < analysis->firstFrame ||
      frame >= analysis->endFrame) {
    return;
  }
  analysis->pan[frame - analysis->firstFrame] = value;
}

// 0.05 s above 1000 Hz; else 20 periods, within 0.06 .. 0.17 s (0.19 s below 75 Hz); in frames
// of the current track, rounded, at least 1.
int32_t TLMinNoteFrames(int32_t flag, float frequencyHz) {
  double seconds = 0.05;
  if (frequencyHz <= 1000.0f) {
    seconds = frequencyHz > 0.0f ? 20.0 / frequencyHz : 1.0;
    seconds = std::min(seconds, frequencyHz < 75.0f ? 0.19 : 0.17);
    seconds = std::max(seconds, 0.06);
  }
  double period = 0.0;
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  }
  if (period <= 0.0) {
    return 1;
  }
  return FramesNearestAtLeastOne(seconds, period);
}

void TLResetTrackInstrumentLevels(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  TLTrack& t = g_TLTracks[track];
  for (uint32_t i = 0; i < t.instrumentCount && i < kTLMaxTrackInstruments; ++i) {
    t.instruments[i].level = 0;
  }
}

// The instrument entries keep no note counts of their own: the second field of an entry is the
// instrument's playback level in this track, which the user set and the project stores, so it is
// left alone here (clearing it would lose those levels at every opening).
void TLResetInstrumentNoteCounts(int32_t track) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  SetProjectModified(0, track);
}
