// Finding where a note is let go from its own level curve, cutting its release, and telling a
// string found again as it rings on.
#include "analysis/notes/note_release.h"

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

// The note's opening (attack and first decay) is never taken for its release.
constexpr double kOpeningSeconds = 0.1;

// The least-squares slope (dB per frame) of levels [from, from + frames).
double FittedSlope(const float* levelsDb, int32_t from, int32_t frames) {
  const double meanIndex = (frames - 1) / 2.0;
  double meanLevel = 0.0;
  for (int32_t i = 0; i < frames; ++i) meanLevel += levelsDb[from + i];
  meanLevel /= frames;
  double covariance = 0.0;
  double variance = 0.0;
  for (int32_t i = 0; i < frames; ++i) {
    covariance += (i - meanIndex) * (levelsDb[from + i] - meanLevel);
    variance += (i - meanIndex) * (i - meanIndex);
  }
  return variance > 0.0 ? covariance / variance : 0.0;
}

// The note's level at a frame (its own numbering) over its harmonics outside `shared` (bit h - 1 for
// harmonic number h).
float LevelOutside(const TLNoteAnalysis* a, int32_t frame, uint64_t shared) {
  if (shared == 0) return NoteLevelAt(a, frame);
  float level = 0.0f;
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    if (a->harmonics[h] == nullptr) continue;
    const int32_t number = a->harmonics[h]->number;
    if (number < 1 || number > 64 || (shared >> (number - 1) & 1u) == 0)
      level += TLGetHarmonicLevel(a, h, frame, -1);
  }
  return level;
}

int32_t KneeWindow(double framePeriod) {
  return std::max(3, static_cast<int32_t>(kReleaseKneeSeconds / framePeriod + 0.5));
}

}  // namespace

int32_t TLReleaseCutIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t fallFrames) {
  if (levelsDb == nullptr || count <= 0) return std::max(count, 0);
  // The loudest level from each frame to the end: a release never comes back up.
  std::vector<float> laterMax(static_cast<size_t>(count) + 1, -1e9f);
  for (int32_t i = count - 1; i >= 0; --i) laterMax[i] = std::max(laterMax[i + 1], levelsDb[i]);
  for (int32_t r = std::max(minimum, 0); r + 1 < count; ++r) {
    const float from = levelsDb[r];
    int32_t fallen = -1;
    for (int32_t j = r + 1; j < count && j <= r + fallFrames; ++j) {
      if (levelsDb[j] <= from - kReleaseFallDb) {
        fallen = j;
        break;
      }
    }
    if (fallen < 0 || laterMax[fallen] > from - kReleaseFallDb) continue;
    int32_t cut = r + 1;
    while (cut < fallen && levelsDb[cut] > from - kReleaseCutDb) ++cut;
    return cut;
  }
  return count;
}

int32_t TLReleaseKneeIndex(const float* levelsDb, int32_t count, int32_t minimum, double framePeriod) {
  if (levelsDb == nullptr || count <= 0 || !(framePeriod > 0.0)) return std::max(count, 0);
  const int32_t window = KneeWindow(framePeriod);
  const double steepest = -kReleaseKneeFallDbPerSecond * framePeriod;
  std::vector<float> laterMax(static_cast<size_t>(count) + 1, -1e9f);
  for (int32_t i = count - 1; i >= 0; --i) laterMax[i] = std::max(laterMax[i + 1], levelsDb[i]);
  // The fall before a knee is fitted from the loudest frame of the opening on: an attack still
  // rising to it is no part of the decay (a struck bar's rounded top would pass for a steepening).
  const auto top = static_cast<int32_t>(
      std::max_element(levelsDb, levelsDb + std::min(count, std::max(minimum, 1))) - levelsDb);
  // The steepening at corner r (dB per frame; both windows hold frame r) when r passes as the last
  // frame before the release, else a negative value.
  auto steepening = [&](int32_t r) {
    const double after = FittedSlope(levelsDb, r, window + 1);
    if (after > steepest || laterMax[r + window / 2] > levelsDb[r]) return -1.0;
    const int32_t from = std::max(r - window, std::min(top, r - 1));
    const double before = FittedSlope(levelsDb, from, r - from + 1);
    return before >= 0.0 || after <= kReleaseKneeSteepening * before ? before - after : -1.0;
  };
  for (int32_t r = std::max(minimum, window); r + window < count; ++r) {
    if (steepening(r) < 0.0) continue;
    // Windows across the knee may pass a little before it: the knee is where the fall steepens
    // most within a window of the first frame that passes.
    int32_t knee = r;
    double most = steepening(r);
    for (int32_t k = r + 1; k <= r + window && k + window < count; ++k) {
      const double v = steepening(k);
      if (v > most) {
        most = v;
        knee = k;
      }
    }
    return knee + 1;
  }
  return count;
}

int32_t TLReleaseFrame(const TLNoteAnalysis* analysis, double framePeriod, uint64_t shared) {
  if (analysis == nullptr || !(framePeriod > 0.0)) return analysis != nullptr ? analysis->endFrame : 0;
  const int32_t first = analysis->firstFrame;
  const int32_t count = analysis->endFrame - first;
  if (count <= 0) return analysis->endFrame;
  std::vector<float> levels(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) levels[i] = TLAmplitudeToDb(LevelOutside(analysis, first + i, shared));
  const int32_t minimum = std::max(TLMinNoteFrames(1, NoteFrequencyAt(analysis, first)),
                                   FramesNearestAtLeastOne(kOpeningSeconds, framePeriod));
  const int32_t cut = TLReleaseCutIndex(levels.data(), count, minimum,
                                        FramesNearestAtLeastOne(kReleaseFallSeconds, framePeriod));
  const int32_t knee = TLReleaseKneeIndex(levels.data(), count, minimum, framePeriod);
  // The fits of a knee window reaching over a fast fall's edge pass a little before it: that
  // release is the fast fall's.
  return first + (knee + KneeWindow(framePeriod) < cut ? knee : cut);
}

int32_t TLLineTakeoverIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t onset,
                            float newerDb) {
  if (levelsDb == nullptr || onset < std::max(minimum, 1) || onset >= count) return std::max(count, 0);
  const float loudest = *std::max_element(levelsDb, levelsDb + onset);
  const float now = levelsDb[onset];
  return now <= loudest - kLineDecayDb && newerDb >= now ? onset : count;
}

int32_t TLTailReattackIndex(const float* levelsDb, int32_t count, int32_t cut, float openingDb,
                            int32_t minFrames, int32_t reachFrames) {
  if (levelsDb == nullptr || cut < 0 || cut >= count) return std::max(count, 0);
  int32_t quietest = cut;
  const int32_t last = std::min(count, cut + reachFrames);
  for (int32_t i = cut + 1; i < last && count - quietest >= minFrames; ++i) {
    if (levelsDb[i] < levelsDb[quietest]) {
      quietest = i;
    } else if (levelsDb[i] >= levelsDb[quietest] + kTailReattackRiseDb &&
               levelsDb[i] > openingDb - kRingUnderAttackDb) {
      return quietest;
    }
  }
  return count;
}

namespace {

// The frames that open a note, whose loudest gives the level a newer note starts with.
constexpr int32_t kLineOpeningFrames = 4;

// A note's opening level (dB): the loudest of its first `kLineOpeningFrames` frames.
float OpeningDb(const TLNoteAnalysis* a) {
  return TLAmplitudeToDb(NoteLoudestLevel(a, a->firstFrame, kLineOpeningFrames));
}

struct LineNote {
  const TLNoteAnalysis* analysis = nullptr;
  double start = 0.0;
  double key = 0.0;     // semitones (log2 of the opening frequency x 12)
  float openingDb = 0;  // the loudest of its first frames
};

// Cuts note `index` of the current track at analysis frame `cutFrame`. A tail struck again is
// first split off at its new attack and stays a note of its own: true then (it follows at
// `index` + 1).
bool CutKeepingReattack(int32_t track, int32_t index, int32_t cutFrame) {
  const TLNote& note = g_TLTracks[track].lists[0].notes[index];
  const TLNoteAnalysis* a = note.parts[0].analysis;
  const double period = g_TLTracks[track].framePeriod;
  const int32_t first = a->firstFrame;
  const int32_t count = a->endFrame - first;
  if (cutFrame <= first || cutFrame >= a->endFrame) return false;
  std::vector<float> levels(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) levels[i] = TLAmplitudeToDb(NoteLevelAt(a, first + i));
  const int32_t again = TLTailReattackIndex(levels.data(), count, cutFrame - first, OpeningDb(a),
                                            FramesNearestAtLeastOne(kTailReattackSeconds, period),
                                            FramesNearestAtLeastOne(kTailReattackReachSeconds, period));
  const bool split = again < count && TLSplitNote(2, index, 0, track, note.start + again * period);
  // The split may number the first piece's frames anew.
  TLCutNoteTail(index,
                g_TLTracks[track].lists[0].notes[index].parts[0].analysis->firstFrame + cutFrame - first);
  return split;
}

}  // namespace

void TLCutNotesAtTakeovers() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  TLNoteList& list = g_TLTracks[track].lists[0];
  const double period = g_TLTracks[track].framePeriod;
  std::vector<LineNote> lines(list.count);
  for (uint32_t k = 0; k < list.count; ++k) {
    const TLNote& note = list.notes[k];
    if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note)) continue;
    const TLNoteAnalysis* a = note.parts[0].analysis;
    const float hz = NoteFrequencyAt(a, a->firstFrame);
    if (a->endFrame <= a->firstFrame || !(hz > 0.0f)) continue;
    lines[k] = {a, note.start, 12.0 * std::log2(static_cast<double>(hz)), OpeningDb(a)};
  }
  const int32_t minimum = FramesNearestAtLeastOne(kOpeningSeconds, period);
  std::vector<float> levels;
  std::vector<int32_t> cuts(list.count, -1);  // analysis frames
  for (uint32_t k = 0; k < list.count; ++k) {
    const LineNote& held = lines[k];
    if (held.analysis == nullptr) continue;
    const int32_t first = held.analysis->firstFrame;
    const int32_t count = held.analysis->endFrame - first;
    levels.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) levels[i] = TLAmplitudeToDb(NoteLevelAt(held.analysis, first + i));
    int32_t cut = count;
    // The list is sorted by start: the newer notes follow, up to the held note's end.
    for (uint32_t j = k + 1; j < list.count && list.notes[j].start < list.notes[k].end; ++j) {
      const LineNote& newer = lines[j];
      const double apart = std::fabs(newer.key - held.key);
      if (newer.analysis == nullptr || apart < 0.5 || apart > kLineSpanSemitones) continue;
      const auto onset = static_cast<int32_t>(std::lround((newer.start - held.start) / period));
      cut = std::min(cut, TLLineTakeoverIndex(levels.data(), cut, minimum, onset, newer.openingDb));
    }
    if (cut < count) cuts[k] = first + cut;
  }
  // From the last note back, so that a piece split off follows its note without moving the
  // notes still to cut.
  bool split = false;
  for (auto k = static_cast<int32_t>(cuts.size()) - 1; k >= 0; --k) {
    if (cuts[k] >= 0) split = CutKeepingReattack(track, k, cuts[k]) || split;
  }
  if (split) TLSortTrackNotes(0, track, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
}

double TLHarmonicNumberOf(const TLNote& upper, const TLNote& lower) {
  const double ratio = upper.parts[0].frequency / lower.parts[0].frequency;
  const double harmonic = std::round(ratio);
  return std::fabs(12.0 * std::log2(ratio / harmonic)) > 0.3 ? 0.0 : harmonic;
}

uint64_t TLHarmonicsTakenOver(int32_t index, double seconds, double endSeconds) {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return 0;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  if (index < 0 || static_cast<uint32_t>(index) >= list.count) return 0;
  const TLNote& note = list.notes[index];
  if (note.partCount == 0 || !(note.parts[0].frequency > 0.0f)) return 0;
  const double period = g_TLTracks[track].framePeriod;
  const double from = std::max(seconds - kTakeoverReachSeconds, note.start + kOpeningSeconds);
  uint64_t taken = 0;
  // The list is sorted by start.
  const TLNote* const end = list.notes + list.count;
  const TLNote* const first = std::lower_bound(static_cast<const TLNote*>(list.notes), end, from,
                                               [](const TLNote& n, double t) { return n.start < t; });
  for (const TLNote* it = first; it != end && it->start <= seconds + kTakeoverReachSeconds; ++it) {
    const TLNote& other = *it;
    if (other.partCount == 0 || !(other.parts[0].frequency > 0.0f)) continue;
    const auto harmonic = static_cast<int32_t>(TLHarmonicNumberOf(other, note));
    if (harmonic < 2) continue;
    if (endSeconds >= 0.0) {
      const TLNoteAnalysis* a = other.parts[0].analysis;
      if (a == nullptr) continue;
      const double end = other.start + (TLReleaseFrame(a, period) - a->firstFrame) * period;
      if (std::fabs(end - endSeconds) > kPartialEndSeconds) continue;
    }
    for (int32_t h = harmonic; h <= 64; h += harmonic) taken |= uint64_t{1} << (h - 1);
  }
  return taken;
}

void TLCutNoteReleases() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const TLNoteList& list = g_TLTracks[track].lists[0];
  const double period = g_TLTracks[track].framePeriod;
  for (uint32_t k = 0; k < list.count; ++k) {
    const TLNote& note = list.notes[k];
    if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note)) continue;
    const TLNoteAnalysis* a = note.parts[0].analysis;
    int32_t frame = TLReleaseFrame(a, period);
    if (frame < a->endFrame) {
      const double cut = note.start + (frame - a->firstFrame) * period;
      const uint64_t taken = TLHarmonicsTakenOver(static_cast<int32_t>(k), cut);
      const int32_t again = taken != 0 ? TLReleaseFrame(a, period, taken) : frame;
      if (again > frame && TLHarmonicsTakenOver(static_cast<int32_t>(k), cut,
                                                note.start + (again - a->firstFrame) * period) != 0)
        frame = again;
    }
    TLCutNoteTail(static_cast<int32_t>(k), frame);
  }
  Mutex_Unlock(&g_TLTrackLock);
}

namespace {

const TLNoteAnalysis* PitchedAnalysis(const TLNote& note) {
  if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note) ||
      !(note.parts[0].frequency > 0.0f))
    return nullptr;
  const TLNoteAnalysis* a = note.parts[0].analysis;
  return a->endFrame > a->firstFrame ? a : nullptr;
}

}  // namespace

bool TLNoteIsRingingOn(int32_t track, int32_t index) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return false;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  if (index < 0 || static_cast<uint32_t>(index) >= list.count) return false;
  const TLNote& note = list.notes[index];
  const TLNoteAnalysis* a = PitchedAnalysis(note);
  if (a == nullptr) return false;
  float loudest = 0.0f;  // dB, read once an earlier note of its pitch ends just before it
  bool loudestRead = false;
  for (int32_t k = index - 1; k >= 0 && list.notes[k].start >= note.start - 30.0f; --k) {
    const TLNote& earlier = list.notes[k];
    if (earlier.start >= note.start || earlier.end > note.start + 1e-4f ||
        note.start - earlier.end > kRingGapSeconds) {
      continue;
    }
    const TLNoteAnalysis* e = PitchedAnalysis(earlier);
    if (e == nullptr || std::fabs(NoteSemitonesAbove(note, earlier)) > 0.5) continue;
    if (!loudestRead) {
      loudest = TLAmplitudeToDb(NoteLoudestLevel(a, a->firstFrame, a->endFrame - a->firstFrame));
      loudestRead = true;
    }
    const float endDb = TLAmplitudeToDb(NoteLevelAt(e, e->endFrame - 1));
    if (loudest <= OpeningDb(e) - kRingUnderAttackDb && loudest <= endDb + kRingOverEndDb) return true;
  }
  return false;
}
