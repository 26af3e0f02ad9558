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

std::vector<TLRestrike> TLRestrikes(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                                    int32_t reachFrames, float riseDb, float heldShare) {
  std::vector<TLRestrike> found;
  if (levelsDb == nullptr) return found;
  minimum = std::max(minimum, 1);
  float loudestBefore = -1e9f;
  for (int32_t i = 0; i < minimum && i < count; ++i) loudestBefore = std::max(loudestBefore, levelsDb[i]);
  for (int32_t x = minimum; x + minimum <= count; ++x) {
    const float from = levelsDb[x - 1];
    // Only after a dip or a decay: a slow attack still rising is no second one.
    if (levelsDb[x] > from && from <= loudestBefore - kRestrikeDipDb) {
      float risen = -1e9f;
      int32_t peak = x;
      for (int32_t j = x; j < x + riseFrames && j < count; ++j) {
        if (levelsDb[j] > risen) {
          risen = levelsDb[j];
          peak = j;
        }
      }
      float reached = risen;
      for (int32_t j = x; j < x + reachFrames && j < count; ++j) reached = std::max(reached, levelsDb[j]);
      // A string struck again holds the level it rises to for a moment; the attack of another
      // note heard through it for a frame falls straight back.
      float held = risen;
      for (int32_t j = peak + 1; j <= peak + riseFrames && j < count; ++j) held = std::min(held, levelsDb[j]);
      if (risen >= from + riseDb && reached >= loudestBefore - kRestrikeBelowPeakDb &&
          held >= from + heldShare * (risen - from))
        found.push_back({x, risen - from, loudestBefore - from});
    }
    loudestBefore = std::max(loudestBefore, levelsDb[x]);
  }
  return found;
}

int32_t TLRestrikeIndex(const float* levelsDb, int32_t count, int32_t minimum, int32_t riseFrames,
                        int32_t reachFrames) {
  const std::vector<TLRestrike> found =
      TLRestrikes(levelsDb, count, minimum, riseFrames, reachFrames, kRestrikeRiseDb);
  return found.empty() ? -1 : found.front().index;
}

namespace {

// One note's frame levels (dB) and fundamentals (Hz), from its first analysed frame on.
struct NoteTrace {
  std::vector<float> levels;
  std::vector<float> frequencies;
  int32_t minimum = 0;
};

bool TraceOf(const TLNote& note, double period, NoteTrace* trace) {
  if (note.partCount == 0 || note.parts[0].analysis == nullptr || NoteIsPercussive(&note)) return false;
  const TLNoteAnalysis* a = note.parts[0].analysis;
  const int32_t count = a->endFrame - a->firstFrame;
  if (count <= 0) return false;
  trace->levels.resize(static_cast<size_t>(count));
  trace->frequencies.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    trace->levels[i] = TLAmplitudeToDb(NoteLevelAt(a, a->firstFrame + i));
    trace->frequencies[i] = NoteFrequencyInside(a, a->firstFrame + i);
  }
  trace->minimum = std::max(TLMinNoteFrames(1, NoteFrequencyAt(a, a->firstFrame)),
                            FramesNearestAtLeastOne(kShortestPieceSeconds, period));
  return true;
}

// How far the level fell in the `frames` frames before `index` (dB), down to the frame before it.
float FallBefore(const std::vector<float>& levels, int32_t index, int32_t frames) {
  if (index < 1) return 0.0f;
  float loudest = levels[static_cast<size_t>(index - 1)];
  for (int32_t j = std::max(0, index - frames); j < index; ++j)
    loudest = std::max(loudest, levels[static_cast<size_t>(j)]);
  return loudest - levels[static_cast<size_t>(index - 1)];
}

// Whether the note's partials dip together at the bottom of the dip its level (`levels`) rises
// from at frame `index`, each against its loudest over the `frames` frames before `index`.
bool PartialsDipTogether(const TLNoteAnalysis* a, const std::vector<float>& levels, int32_t index,
                         int32_t frames) {
  const int32_t count = a->endFrame - a->firstFrame;
  const int32_t partials = std::min<int32_t>(kSlowRestrikePartials, a->harmonicCount);
  const auto levelAt = [&](int32_t h, int32_t i) {
    return TLAmplitudeToDb(TLSumHarmonicLevels(a, a->firstFrame + i, -1, h, h + 1, nullptr));
  };
  float before[kSlowRestrikePartials];
  float loudest = -1e9f;
  for (int32_t h = 0; h < partials; ++h) {
    before[h] = -1e9f;
    for (int32_t i = std::max(0, index - frames); i < index; ++i)
      before[h] = std::max(before[h], levelAt(h, i));
    loudest = std::max(loudest, before[h]);
  }
  int32_t bottom = index - 1;
  for (int32_t i = std::max(0, index - frames); i < index; ++i)
    if (levels[static_cast<size_t>(i)] < levels[static_cast<size_t>(bottom)]) bottom = i;
  int32_t strong = 0;
  int32_t dipped = 0;
  for (int32_t h = 0; h < partials; ++h) {
    if (before[h] < loudest - kSlowRestrikeStrongDb) continue;
    ++strong;
    float lowest = before[h];
    for (int32_t i = std::max(0, bottom - kSlowRestrikePartialFrames);
         i <= std::min(count - 1, bottom + kSlowRestrikePartialFrames); ++i)
      lowest = std::min(lowest, levelAt(h, i));
    if (lowest <= before[h] - kSlowRestrikePartialDipDb) ++dipped;
  }
  return strong > 0 && dipped >= (strong < 3 ? strong : strong - 1);
}

// The frame at which the note's opening comes back after a low at frame `low` of its levels
// (`levels`, dB; its fundamentals `frequencies`, Hz): the frame within the span searched whose
// partial levels and pitch over `span` frames from `skip` on lie nearest the note's own from its
// start, when near enough; -1 when none is.
int32_t OpeningReturn(const TLNoteAnalysis* a, const std::vector<float>& levels,
                      const std::vector<float>& frequencies, int32_t low, int32_t early, int32_t late,
                      int32_t skip, int32_t span, int32_t minimum) {
  const int32_t count = static_cast<int32_t>(levels.size());
  const int32_t partials = std::min<int32_t>(kReturnPartials, a->harmonicCount);
  if (partials == 0) return -1;
  const float floorDb = *std::max_element(levels.begin(), levels.end()) - kReturnFloorDb;
  const auto levelAt = [&](int32_t h, int32_t i) {
    return std::max(floorDb,
                    TLAmplitudeToDb(TLSumHarmonicLevels(a, a->firstFrame + i, -1, h, h + 1, nullptr)));
  };
  const auto centsAt = [&](int32_t i) {
    const float hz = frequencies[static_cast<size_t>(i)];
    return hz > 0.0f ? 1200.0f * std::log2(hz) : 0.0f;
  };
  // A note that opened at its full level has no opening to tell from its sustain.
  const auto opening = levels.begin() + std::min<int32_t>(count, skip + span);
  if (*std::max_element(levels.begin(), opening) - levels.front() < kReturnDipDb) return -1;
  if (skip + span > count) return -1;
  // The opening's partial levels, read once for every frame compared with it.
  std::vector<float> openingDb(static_cast<size_t>(span * partials));
  for (int32_t j = 0; j < span; ++j) {
    for (int32_t h = 0; h < partials; ++h)
      openingDb[static_cast<size_t>(j * partials + h)] = levelAt(h, skip + j);
  }
  int32_t best = -1;
  float nearest = kReturnLevelDb;
  for (int32_t y = std::max(minimum, low - early); y <= low + late && y + skip + span <= count; ++y) {
    if (count - y < minimum) break;
    float levelApart = 0.0f;
    float centsApart = 0.0f;
    for (int32_t j = skip; j < skip + span; ++j) {
      for (int32_t h = 0; h < partials; ++h)
        levelApart +=
            std::fabs(levelAt(h, y + j) - openingDb[static_cast<size_t>((j - skip) * partials + h)]);
      centsApart += std::fabs(centsAt(y + j) - centsAt(j));
    }
    levelApart /= static_cast<float>(span * partials);
    centsApart /= static_cast<float>(span);
    if (levelApart <= nearest && centsApart <= kReturnCents) {
      nearest = levelApart;
      best = y;
    }
  }
  return best;
}

// Whether the note's own partials show a key struck again where its level rises at frame `index`:
// its upper partials jump, its low ones rise within the `after` frames after it and hold there
// against their loudest over the `before` frames before it, and decay smoothly before it.
bool StruckAgain(const TLNoteAnalysis* a, int32_t index, int32_t before, int32_t after) {
  const int32_t count = a->endFrame - a->firstFrame;
  if (index < 1 || index + 1 >= count || a->harmonicCount <= kStruckLowPartials) return false;
  const auto band = [&](int32_t i, int32_t from, int32_t to) {
    return TLAmplitudeToDb(TLSumHarmonicLevels(a, a->firstFrame + i, -1, from, to, nullptr));
  };
  const auto upper = [&](int32_t i) { return band(i, kStruckLowPartials, a->harmonicCount); };
  if (std::max(upper(index), upper(index + 1)) < upper(index - 1) + kStruckUpperRiseDb) return false;
  std::vector<float> low;
  for (int32_t i = 0; i < index; ++i) low.push_back(band(i, 0, kStruckLowPartials));
  const float lowBefore = *std::max_element(low.end() - std::min(before, index), low.end());
  float lowRisen = -1e9f;
  for (int32_t i = index; i <= index + after && i < count; ++i) {
    const float level = band(i, 0, kStruckLowPartials);
    if (i > index && level < lowBefore - kStruckLowHoldDb) return false;
    lowRisen = std::max(lowRisen, level);
  }
  if (lowRisen < low.back() + kStruckLowRiseDb) return false;
  std::vector<float> steps;
  for (size_t i = 1; i < low.size(); ++i) steps.push_back(std::fabs(low[i] - low[i - 1]));
  return Median(&steps) <= kStruckSmoothStepDb;
}

// Whether note `k` of the list sounds alone at `time` (s): no other note of `shortest` seconds or
// more sounds across it (a short note found across it is let be).
bool SoundsAlone(const TLNoteList& list, uint32_t k, double time, double shortest) {
  for (uint32_t j = 0; j < list.count; ++j) {
    const TLNote& other = list.notes[j];
    if (j != k && other.start < time && other.end > time && other.end - other.start >= shortest) return false;
  }
  return true;
}

// A second attack of some note: its time (s) and the note's pitch (cents).
struct AttackAt {
  double time;
  float cents;
};

float CentsOf(const TLNote& note) {
  const float hz = NoteFrequencyAt(note.parts[0].analysis, note.parts[0].analysis->firstFrame);
  return hz > 0.0f ? 1200.0f * std::log2(hz) : 0.0f;
}

// Whether notes of two other pitches (each more than half a semitone from `cents` and from each
// other) have second attacks within `near` seconds of `time`: three notes of a chord struck
// again, where a held note's two voices may swell together by chance.
bool SharedAttack(const std::vector<AttackAt>& attacks, double time, float cents, double near) {
  auto at = std::lower_bound(attacks.begin(), attacks.end(), time - near,
                             [](const AttackAt& a, double t) { return a.time < t; });
  float other = 0.0f;
  bool one = false;
  for (; at != attacks.end() && at->time <= time + near; ++at) {
    if (std::fabs(at->cents - cents) <= 50.0f) continue;
    if (one && std::fabs(at->cents - other) > 50.0f) return true;
    if (!one) other = at->cents, one = true;
  }
  return false;
}

// Whether a note of another pitch (more than half a semitone from `cents`) starts within `near`
// seconds of `time`: the chord struck with it.
bool OtherNoteStarts(const TLNoteList& list, double time, float cents, double near) {
  for (uint32_t j = 0; j < list.count; ++j) {
    const TLNote& other = list.notes[j];
    if (std::fabs(other.start - time) <= near && other.partCount > 0 && other.parts[0].analysis != nullptr &&
        !NoteIsPercussive(&other) && std::fabs(CentsOf(other) - cents) > 50.0f)
      return true;
  }
  return false;
}

}  // namespace

void TLSplitNotesAtRestrikes() {
  const int32_t track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return;
  const double period = g_TLTracks[track].framePeriod;
  if (!(period > 0.0)) return;
  const int32_t rise = FramesNearestAtLeastOne(kRestrikeRiseSeconds, period);
  const int32_t reach = FramesNearestAtLeastOne(kRestrikeReachSeconds, period);
  const int32_t quick = FramesNearestAtLeastOne(kQuickDipSeconds, period);
  const int32_t slowRise = FramesNearestAtLeastOne(kSlowRestrikeRiseSeconds, period);
  const int32_t early = FramesNearestAtLeastOne(kReturnEarlySeconds, period);
  const int32_t late = FramesNearestAtLeastOne(kReturnLateSeconds, period);
  const int32_t skip = FramesNearestAtLeastOne(kReturnSkipSeconds, period);
  const int32_t span = FramesNearestAtLeastOne(kReturnSeconds, period);
  const int32_t lowHold = FramesNearestAtLeastOne(kStruckLowHoldSeconds, period);
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // Every note's second attacks of a chord's smaller rise, to tell a chord struck again.
  std::vector<AttackAt> attacks;
  NoteTrace trace;
  for (uint32_t k = 0; k < g_TLTracks[track].lists[0].count; ++k) {
    const TLNote& note = g_TLTracks[track].lists[0].notes[k];
    if (!TraceOf(note, period, &trace)) continue;
    const float cents = CentsOf(note);
    for (const TLRestrike& r : TLRestrikes(trace.levels.data(), static_cast<int32_t>(trace.levels.size()),
                                           trace.minimum, rise, reach, kChordRestrikeRiseDb)) {
      if (r.dipDb >= kChordRestrikeDipDb) attacks.push_back({note.start + r.index * period, cents});
    }
  }
  std::sort(attacks.begin(), attacks.end(),
            [](const AttackAt& a, const AttackAt& b) { return a.time < b.time; });
  for (uint32_t k = 0; k < g_TLTracks[track].lists[0].count; ++k) {
    const TLNote& note = g_TLTracks[track].lists[0].notes[k];
    if (!TraceOf(note, period, &trace)) continue;
    const int32_t count = static_cast<int32_t>(trace.levels.size());
    const int32_t minimum = trace.minimum;
    const float cents = CentsOf(note);
    int32_t at = -1;
    for (const TLRestrike& r :
         TLRestrikes(trace.levels.data(), count, minimum, rise, reach, kChordRestrikeRiseDb)) {
      if (r.riseDb >= kRestrikeRiseDb || FallBefore(trace.levels, r.index, quick) >= kQuickDipDb ||
          (r.dipDb >= kChordRestrikeDipDb &&
           SharedAttack(attacks, note.start + r.index * period, cents, kChordRestrikeFrames * period))) {
        at = r.index;
        break;
      }
    }
    // A key struck again inside a chord: a smaller rise still, told by the note's own partials.
    for (const TLRestrike& r :
         TLRestrikes(trace.levels.data(), count, minimum, rise, reach, kStruckRestrikeRiseDb, 0.0f)) {
      if (at >= 0 && r.index >= at) break;
      if (StruckAgain(note.parts[0].analysis, r.index, rise, lowHold) &&
          OtherNoteStarts(g_TLTracks[track].lists[0], note.start + r.index * period, cents, rise * period)) {
        at = r.index;
        break;
      }
    }
    for (const TLRestrike& r :
         TLRestrikes(trace.levels.data(), count, minimum, slowRise, reach, kSlowRestrikeRiseDb)) {
      if (at >= 0 && r.index >= at) break;
      if (FallBefore(trace.levels, r.index, reach) >= kSlowRestrikeDipDb &&
          SoundsAlone(g_TLTracks[track].lists[0], k, note.start + r.index * period,
                      2.0 * kRestrikeReachSeconds) &&
          PartialsDipTogether(note.parts[0].analysis, trace.levels, r.index, reach)) {
        at = r.index;
        break;
      }
    }
    // Only a dip that ends before the reach of an attack found above: that attack's own dip may
    // follow the note's opening too, a little before the attack begins.
    for (int32_t x = minimum; x + 1 < count && (at < 0 || x + late < at); ++x) {
      if (!(trace.levels[x] <= trace.levels[x - 1] && trace.levels[x] < trace.levels[x + 1]) ||
          FallBefore(trace.levels, x + 1, reach) < kReturnDipDb ||
          !SoundsAlone(g_TLTracks[track].lists[0], k, note.start + x * period, 2.0 * kRestrikeReachSeconds))
        continue;
      const int32_t back = OpeningReturn(note.parts[0].analysis, trace.levels, trace.frequencies, x, early,
                                         late, skip, span, minimum);
      if (back > 0 && (at < 0 || back < at)) {
        at = back;
        break;
      }
    }
    // The waver is read past the attack (its rise and glide would read as one on a short note),
    // leaving out the dip and the rise that look like a second attack.
    if (at > 0 && TLNoteWavers(trace.levels.data() + minimum, trace.frequencies.data() + minimum,
                               count - minimum, at - minimum - rise - 1, at - minimum + rise + 2)) {
      continue;
    }
    // The later piece is a note of its own, visited in its turn.
    if (at > 0) TLSplitNote(2, static_cast<int32_t>(k), 0, track, note.start + at * period);
  }
  TLSortTrackNotes(0, track, 0, 0, 0, 0);
  Mutex_Unlock(&g_TLTrackLock);
}

namespace {

// Whether the note has a pitch: not percussive, with a frequency.
bool IsPitched(const TLNote& note) {
  return note.partCount > 0 && !NoteIsPercussive(&note) && note.parts[0].frequency > 0.0f;
}

bool OneOrTwoOctaves(double semitones) {
  return std::fabs(semitones - 12.0) <= kGhostIntervalSemitones ||
         std::fabs(semitones - 24.0) <= kGhostIntervalSemitones;
}

}  // namespace

bool TLNoteIsRestrikeGhost(int32_t track, int32_t index) {
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return false;
  const TLNoteList& list = g_TLTracks[track].lists[0];
  if (index < 0 || static_cast<uint32_t>(index) >= list.count) return false;
  const TLNote& note = list.notes[index];
  if (!IsPitched(note) || note.end - note.start >= kGhostLongestSeconds) return false;
  // The ghost lies under the chord: a note of the chord struck under it is played with it.
  for (uint32_t k = 0; k < list.count && list.notes[k].start <= note.start + kGhostEdgeSeconds; ++k) {
    const TLNote& other = list.notes[k];
    if (IsPitched(other) && NoteSemitonesAbove(other, note) < -0.5 && other.end > note.start) return false;
  }
  for (int32_t k = index - 1; k >= 0 && list.notes[k].start >= note.start - 30.0f; --k) {
    const TLNote& earlier = list.notes[k];
    if (!IsPitched(earlier) || std::fabs(earlier.end - note.start) > kGhostEdgeSeconds ||
        !OneOrTwoOctaves(NoteSemitonesAbove(earlier, note)))
      continue;
    for (uint32_t j = static_cast<uint32_t>(index) + 1;
         j < list.count && list.notes[j].start <= note.start + kGhostStrikeSeconds; ++j) {
      const TLNote& again = list.notes[j];
      const float overlap = note.end - again.start;
      if (again.start > note.start && IsPitched(again) &&
          std::fabs(NoteSemitonesAbove(again, earlier)) <= 0.5 && overlap >= kGhostOverlapFromSeconds &&
          overlap <= kGhostOverlapToSeconds) {
        return true;
      }
    }
  }
  return false;
}
