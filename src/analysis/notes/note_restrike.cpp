// Splitting notes where they are struck again.
#include "analysis/notes/note_restrike.h"

#include <algorithm>
#include <vector>

#include "platform/tasks/tasks.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_cleanup.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"
#include "song/track_note_measures.h"

namespace {

// The shortest piece a split leaves.
constexpr double kShortestPieceSeconds = 0.06;

}  // namespace

int32_t TLRestrikeIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                        int32_t reachFrames) {
  if (levelsDb == nullptr) return -1;
  minimum = std::max(minimum, 1);
  float loudestBefore = -1e9f;
  for (int32_t i = 0; i < minimum && i < count; ++i) loudestBefore = std::max(loudestBefore, levelsDb[i]);
  for (int32_t x = minimum; x + minimum <= count; ++x) {
    const float from = levelsDb[x - 1];
    // Only after a dip or a decay: a slow attack still rising is no second one.
    if (levelsDb[x] > from && from <= loudestBefore - kRestrikeDipDb) {
      float risen = -1e9f;
      for (int32_t j = x; j < x + riseFrames && j < count; ++j) risen = std::max(risen, levelsDb[j]);
      float reached = risen;
      for (int32_t j = x; j < x + reachFrames && j < count; ++j) reached = std::max(reached, levelsDb[j]);
      if (risen >= from + kRestrikeRiseDb && reached >= loudestBefore - kRestrikeBelowPeakDb) return x;
    }
    loudestBefore = std::max(loudestBefore, levelsDb[x]);
  }
  return -1;
}

void TLSplitNotesAtRestrikes() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  const double period = g_TLTracks[track].framePeriod;
  if (!(period > 0.0)) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  for (uint32_t k = 0; k < g_TLTracks[track].lists[0].count; ++k) {
    const TLNote& note = g_TLTracks[track].lists[0].notes[k];
    if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note)) continue;
    const TLNoteAnalysis* a = note.parts[0].analysis;
    const int32_t count = a->endFrame - a->firstFrame;
    if (count <= 0) continue;
    std::vector<float> levels(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) levels[i] = TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame + i));
    const int32_t minimum = std::max(TLMinNoteFrames(1, NoteFrequencyAt(a, a->firstFrame)),
                                     FramesNearestAtLeastOne(kShortestPieceSeconds, period));
    const int32_t at =
        TLRestrikeIndex(levels.data(), count, minimum, FramesNearestAtLeastOne(kRestrikeRiseSeconds, period),
                        FramesNearestAtLeastOne(kRestrikeReachSeconds, period));
    // The later piece is a note of its own, visited in its turn.
    if (at > 0) TLSplitNote(2, static_cast<int32_t>(k), 0, track, note.start + at * period);
  }
  TLSortTrackNotes(0, track, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
}
