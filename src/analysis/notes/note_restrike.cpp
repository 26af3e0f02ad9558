// Splitting notes where they are struck again.
#include "analysis/notes/note_restrike.h"

#include <algorithm>
#include <cmath>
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

// The median of the values (reordered); 0 for none.
float Median(std::vector<float>* values) {
  if (values->empty()) return 0.0f;
  const auto middle = values->begin() + static_cast<std::ptrdiff_t>(values->size() / 2);
  std::nth_element(values->begin(), middle, values->end());
  return *middle;
}

}  // namespace

bool TLNoteWavers(const float* levelsDb, const float* frequenciesHz, int32_t count, int32_t skipFrom,
                  int32_t skipTo) {
  if (levelsDb == nullptr || frequenciesHz == nullptr) return false;
  const auto kept = [&](int32_t i) { return i < skipFrom || i >= skipTo; };
  std::vector<float> steps;
  std::vector<float> cents;
  for (int32_t i = 0; i < count; ++i) {
    if (!kept(i)) continue;
    if (i > 0 && kept(i - 1)) steps.push_back(std::fabs(levelsDb[i] - levelsDb[i - 1]));
    if (frequenciesHz[i] > 0.0f) cents.push_back(1200.0f * std::log2(frequenciesHz[i]));
  }
  if (steps.size() < 3 || cents.size() < 3 || Median(&steps) < kWaveringStepDb) return false;
  std::vector<float> deviations = cents;
  const float centre = Median(&deviations);
  for (float& c : deviations) c = std::fabs(c - centre);
  return Median(&deviations) >= kWaveringCents;
}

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
    std::vector<float> frequencies(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      levels[i] = TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame + i));
      frequencies[i] = NoteFrequencyInside(a, a->firstFrame + i);
    }
    const int32_t minimum = std::max(TLMinNoteFrames(1, NoteFrequencyAt(a, a->firstFrame)),
                                     FramesNearestAtLeastOne(kShortestPieceSeconds, period));
    const int32_t rise = FramesNearestAtLeastOne(kRestrikeRiseSeconds, period);
    const int32_t at = TLRestrikeIndex(levels.data(), count, minimum, rise,
                                       FramesNearestAtLeastOne(kRestrikeReachSeconds, period));
    // The waver is read past the attack (its rise and glide would read as one on a short note),
    // leaving out the dip and the rise that look like a second attack.
    if (at > 0 && TLNoteWavers(levels.data() + minimum, frequencies.data() + minimum, count - minimum,
                               at - minimum - rise - 1, at - minimum + rise + 2)) {
      continue;
    }
    // The later piece is a note of its own, visited in its turn.
    if (at > 0) TLSplitNote(2, static_cast<int32_t>(k), 0, track, note.start + at * period);
  }
  TLSortTrackNotes(0, track, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
}
