// Phase continuation across joined notes: after a pitch edit the phases of a note's harmonic
// components are carried on from the note that ends where it starts, so that resynthesis stays
// continuous through the joint.
#include <algorithm>
#include <cmath>

#include "song/harmonic_math.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_selections.h"
#include "song/note_split.h"
#include "song/song_globals.h"

using melo::song::ResolveTrackIndex;

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// Notes of which one ends where the other starts within this many seconds are joined.
constexpr double kJoinTolerance = 0.001;
// A joint is accepted below max(kMinJoinGapHz, f / kJoinGapDivisor) Hz of fundamental gap.
constexpr double kMinJoinGapHz = 6.0;
constexpr double kJoinGapDivisor = 25.97573;
// The nearby search for a predecessor looks this far back.
constexpr double kPredecessorSearchSeconds = 30.0;
// Harmonics weighed by the inharmonicity re-estimate.
constexpr int32_t kEstimateHarmonics = 8;

// Into [0, 2 pi), at most 2 pi.
double WrapAngle(double angle) {
  if (!std::isfinite(angle)) {
    return 0.0;
  }
  double wrapped = std::fmod(angle, kTwoPi);
  // fmod keeps the sign of its dividend, so -1 stays -1 and needs a full turn added, giving about
  // 5.283.
  if (wrapped < 0.0) {
    wrapped += kTwoPi;
  }
  return std::min(wrapped, kTwoPi);
}

// Percussive analyses and those with flag bit 13 take no part in phase continuation.
const TLNoteAnalysis* JoinableAnalysis(const TLNote& note) {
  const TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
  // Shifted by 8, the mask 0xA0 tests bits 13 and 15 of the flags. Analyses without frames are
  // refused too, so callers may read the first and the last frame of what they get.
  if (a == nullptr || ((a->flags >> 8) & 0xA0) != 0 || a->endFrame <= a->firstFrame) {
    return nullptr;
  }
  return a;
}

// Seconds per frame, taken from the note's start and end, so a stretched note gets its own period:
// 0.5 s over 100 frames gives 0.005 s. Without frames or length the track's framePeriod stands in.
double NotePeriod(const TLNote* note, int32_t track) {
  if (note == nullptr) {
    return 0.0;
  }
  const TLNoteAnalysis* a = note->partCount > 0 ? note->parts[0].analysis : nullptr;
  const int32_t frames = a == nullptr ? 0 : a->endFrame - a->firstFrame;
  if (frames > 0 && note->end > note->start) {
    return (static_cast<double>(note->end) - note->start) / frames;
  }
  return g_TLTracks[track].framePeriod;
}

double FirstFundamental(const TLNoteAnalysis* a) { return NoteFrequencyAt(a, a->firstFrame); }
double LastFundamental(const TLNoteAnalysis* a) { return NoteFrequencyAt(a, a->endFrame - 1); }

// The gap between the earlier note's last and the later note's first fundamental, and whether
// the joint is accepted (the limit taken from the side being continued).
bool AcceptedGap(const TLNoteAnalysis* earlier, const TLNoteAnalysis* later, bool continueEarlier,
                 double* gap) {
  // The gap is stored even for a refused joint, because FindSuccessor ranks candidates before it
  // looks at acceptance.
  const double last = LastFundamental(earlier);
  const double first = FirstFundamental(later);
  *gap = std::fabs(last - first);
  const double side = continueEarlier ? last : first;
  // The relative limit takes over above about 156 Hz: at 440 Hz it allows a gap of about 16.9 Hz,
  // while at 100 Hz the fixed 6 Hz applies.
  return *gap < std::max(kMinJoinGapHz, side / kJoinGapDivisor);
}

bool InSelection(const NoteSelection* selection, uint32_t note, int32_t track) {
  return selection != nullptr && FindNoteInSelection(selection, note, track, nullptr);
}

// The best joined predecessor of note k (-1 when none).
int32_t FindPredecessor(const TLNoteList& list, int32_t k, int32_t track, uint8_t direction,
                        const NoteSelection* selection, int32_t limitIndex) {
  const TLNote& current = list.notes[k];
  // AcceptedGap reads this analysis without a null check, so note k must be joinable;
  // TLAdjustJoinedNotes tests that first.
  const TLNoteAnalysis* own = JoinableAnalysis(current);
  const int32_t last = static_cast<int32_t>(list.count) - 1;
  // A limitIndex of 0 or more narrows the search to that one note. Otherwise direction 0 looks at
  // the notes before k, and other values go through the whole list.
  const int32_t from = limitIndex >= 0 ? limitIndex : (direction == 0 ? k - 1 : last);
  const int32_t to = limitIndex >= 0 ? limitIndex : 0;
  int32_t best = -1;
  double bestGap = 0.0;
  bool bestInSelection = false;
  for (int32_t index = std::min(from, last); index >= to && index >= 0; --index) {
    if (index == k) {
      continue;
    }
    const TLNote& candidate = list.notes[index];
    // For direction 0 the walk ends here, which relies on the notes being ordered by start.
    // Otherwise the note is just passed over.
    if (candidate.start < current.start - kPredecessorSearchSeconds) {
      if (direction == 0) {
        break;
      }
      continue;
    }
    const TLNoteAnalysis* a = JoinableAnalysis(candidate);
    if (a == nullptr || std::fabs(static_cast<double>(candidate.end) - current.start) > kJoinTolerance) {
      continue;
    }
    double gap = 0.0;
    if (!AcceptedGap(a, own, true, &gap)) {
      continue;
    }
    const bool inSelection = InSelection(selection, static_cast<uint32_t>(index), track);
    // A selected candidate beats an unselected one whatever the gaps: 5 Hz inside the selection
    // wins over 1 Hz outside. Among equals the smaller gap wins, and a tie keeps the one found
    // first, which has the higher index.
    const bool better =
        best < 0 || (inSelection && !bestInSelection) || (inSelection == bestInSelection && gap < bestGap);
    if (better) {
      best = index;
      bestGap = gap;
      bestInSelection = inSelection;
    }
  }
  return best;
}

// The joined successor of note k outside the selection with the smallest accepted gap (-1: none).
int32_t FindSuccessor(const TLNoteList& list, int32_t k, int32_t track, uint8_t direction,
                      const NoteSelection* selection) {
  const TLNote& current = list.notes[k];
  const TLNoteAnalysis* own = JoinableAnalysis(current);
  if (own == nullptr) {
    return -1;
  }
  int32_t best = -1;
  double bestGap = 0.0;
  bool bestAccepted = false;
  const int32_t count = static_cast<int32_t>(list.count);
  for (int32_t index = direction == 0 ? k + 1 : 0; index < count; ++index) {
    if (index == k) {
      continue;
    }
    const TLNote& candidate = list.notes[index];
    if (direction == 0 && candidate.start > current.end + kJoinTolerance) {
      break;
    }
    if (std::fabs(static_cast<double>(candidate.start) - current.end) > kJoinTolerance ||
        InSelection(selection, static_cast<uint32_t>(index), track)) {
      continue;
    }
    const TLNoteAnalysis* a = JoinableAnalysis(candidate);
    if (a == nullptr) {
      continue;
    }
    double gap = 0.0;
    const bool accepted = AcceptedGap(own, a, true, &gap);
    if (best < 0 || gap < bestGap) {
      best = index;
      bestGap = gap;
      bestAccepted = accepted;
    }
  }
  // Looking at acceptance last loses no candidate: the limit depends on note k's last fundamental
  // alone, so if the smallest gap fails it, the larger ones fail too.
  return bestAccepted ? best : -1;
}

// Sets the analysis' inharmonicity from amplitude-weighted means over its voiced frames.
void ReestimateInharmonicity(TLNoteAnalysis* a) {
  const int32_t harmonics = std::min<int32_t>(a->harmonicCount, kEstimateHarmonics);
  if (harmonics == 0) {
    a->inharmonicity = 0.0f;
    return;
  }
  double weightSum = 0.0;
  double fundamentalSum = 0.0;
  double frequencySum[kEstimateHarmonics] = {};
  double squareSum[kEstimateHarmonics] = {};
  double harmonicWeight[kEstimateHarmonics] = {};
  for (int32_t frame = a->firstFrame; frame < a->endFrame; ++frame) {
    const double fundamental = NoteFrequencyAt(a, frame);
    if (fundamental == 0.0) {
      continue;
    }
    const double weight = TLSumHarmonicLevels(a, frame, -1, 0, harmonics, nullptr);
    if (weight <= 0.0) {
      continue;
    }
    // A frame's weight is the summed level of the harmonics considered, so loud frames dominate:
    // 440 Hz at weight 3 and 444 Hz at weight 1 average 441 Hz.
    weightSum += weight;
    fundamentalSum += weight * fundamental;
    for (int32_t h = 0; h < harmonics; ++h) {
      for (int32_t row = 0; row < a->componentCounts[h]; ++row) {
        const double frequency = TLGetHarmonicFrequency(a, h, frame, row);
        if (frequency > 0.0) {
          frequencySum[h] += weight * frequency;
          squareSum[h] += weight * frequency * frequency;
          // The weight is also summed per harmonic, since one that lacks a frequency in some
          // frames must be averaged over the others alone.
          harmonicWeight[h] += weight;
        }
      }
    }
  }
  if (weightSum <= 0.0) {
    a->inharmonicity = 0.0f;
    return;
  }
  float means[kEstimateHarmonics] = {};
  float squares[kEstimateHarmonics] = {};
  for (int32_t h = 0; h < harmonics; ++h) {
    if (harmonicWeight[h] > 0.0) {
      means[h] = static_cast<float>(frequencySum[h] / harmonicWeight[h]);
      squares[h] = static_cast<float>(squareSum[h] / harmonicWeight[h]);
    }
  }
  a->inharmonicity =
      TLEstimateInharmonicity(static_cast<float>(fundamentalSum / weightSum), means, squares, harmonics);
}

// One word holds the left and right phase of a frame, stored row after row: row 2, frame 5 of a
// 100-frame analysis that starts at 0 is element 205. Nothing is range-checked here, so
// HasComponent and the frame clamp must come first.
uint32_t* PhaseSlot(TLNoteAnalysis* a, int32_t harmonic, int32_t row, int32_t frame) {
  const int32_t n = a->endFrame - a->firstFrame;
  return &a->harmonics[harmonic]->phases[static_cast<size_t>(row) * n + (frame - a->firstFrame)];
}

bool HasComponent(const TLNoteAnalysis* a, int32_t harmonic, int32_t row) {
  return a != nullptr && harmonic >= 0 && harmonic < a->harmonicCount && row >= 0 &&
         row < a->componentCounts[harmonic] && a->harmonics[harmonic] != nullptr &&
         a->harmonics[harmonic]->phases != nullptr;
}

}  // namespace

// Rewrites one component's phases as stored phase plus a running offset. Without phaseSource the
// stored phases are the analysis' own and the offset stays what the joint with the predecessor
// set. With phaseSource they are read from there, and the offset also grows by the difference in
// turn between the edited and the source frequency.
void TLRephaseHarmonicComponent(TLNoteAnalysis* analysis, int32_t harmonic, int32_t component,
                                int32_t firstFrame, int32_t frameCount, const TLNoteAnalysis* phaseSource,
                                double ownPeriod, double sourcePeriod, double predecessorPeriod,
                                int32_t sourceFrame, const TLNoteAnalysis* predecessor, int32_t track) {
  if (analysis == nullptr || IsPercussive(analysis) ||
      (phaseSource != nullptr && analysis->firstFrame != 0) || !HasComponent(analysis, harmonic, component)) {
    return;
  }
  const int32_t first = std::max(firstFrame, analysis->firstFrame);
  const int32_t end = std::min<int64_t>(static_cast<int64_t>(firstFrame) + frameCount, analysis->endFrame);
  if (first >= end) {
    return;
  }
  const bool sourceUsable = phaseSource != nullptr && HasComponent(phaseSource, harmonic, component);
  // The source frame matching an own frame; -1 outside the source.
  auto sourceAt = [&](int32_t frame) {
    const int32_t matching = sourceFrame + (frame - first);
    return matching >= phaseSource->firstFrame && matching < phaseSource->endFrame ? matching : -1;
  };
  auto storedPhases = [&](int32_t frame, double* left, double* right) {
    uint32_t word = 0;
    if (phaseSource != nullptr) {
      const int32_t matching = sourceUsable ? sourceAt(frame) : -1;
      word = matching >= 0 ? TLGetHarmonicPhases(phaseSource, harmonic, matching, component) : 0;
    } else {
      word = *PhaseSlot(analysis, harmonic, component, frame);
    }
    float l = 0.0f;
    float r = 0.0f;
    TLUnpackPhasePair(word, &l, &r);
    *left = WrapAngle(l);
    *right = WrapAngle(r);
  };

  double offsetLeft = 0.0;
  double offsetRight = 0.0;
  // The joint applies only when the span begins at the note's first frame and, with a source, at
  // the source's first frame too. Otherwise both offsets start at 0.
  if (predecessor != nullptr && HasComponent(predecessor, harmonic, component) &&
      predecessor->endFrame > predecessor->firstFrame && first == analysis->firstFrame &&
      (phaseSource == nullptr || sourceFrame == phaseSource->firstFrame)) {
    const int32_t last = predecessor->endFrame - 1;
    float left = 0.0f;
    float right = 0.0f;
    TLUnpackPhasePair(TLGetHarmonicPhases(predecessor, harmonic, last, component), &left, &right);
    // The predecessor's last phase is carried one frame on, to where this note begins. At 210 Hz
    // and 0.005 s that is 1.05 turns, which wraps to a move of about 0.314 radians.
    const double advance =
        kTwoPi * TLGetHarmonicFrequency(predecessor, harmonic, last, component) * predecessorPeriod;
    const double newLeft = WrapAngle(left + advance);
    const double newRight = WrapAngle(right + advance);
    double baseLeft = 0.0;
    double baseRight = 0.0;
    // The stored phase must be read before the slot is overwritten, since without a source both
    // are the same word; the offsets are the difference between the two.
    storedPhases(first, &baseLeft, &baseRight);
    TLPackPhasePair(PhaseSlot(analysis, harmonic, component, first), newLeft, newRight);
    offsetLeft = newLeft - baseLeft;
    offsetRight = newRight - baseRight;
  }

  for (int32_t frame = first + 1; frame < end; ++frame) {
    const double previousOwn = TLGetHarmonicFrequency(analysis, harmonic, frame - 1, component);
    double previousSource = previousOwn;
    if (phaseSource != nullptr) {
      const int32_t matching = sourceUsable ? sourceAt(frame - 1) : -1;
      previousSource =
          matching >= 0 ? TLGetHarmonicFrequency(phaseSource, harmonic, matching, component) : 0.0;
      if (previousOwn != 0.0 && previousSource != 0.0) {
        // The offset grows by own turn minus source turn over the last frame. The two terms add up
        // to 2 pi * (own * ownPeriod - source * sourcePeriod); a sourcePeriod of 0 drops the
        // second, as if the periods were equal. For 220 against 200 Hz at 0.005 s the offset gains
        // 0.1 turn, about 0.628 radians.
        double advance = kTwoPi * (previousOwn - previousSource) * ownPeriod;
        if (sourcePeriod != 0.0) {
          advance += kTwoPi * previousSource * (ownPeriod - sourcePeriod);
        }
        offsetLeft += advance;
        offsetRight += advance;
      }
    }
    double own = TLGetHarmonicFrequency(analysis, harmonic, frame, component);
    // The first frame after the last sounding one can still be re-phased this way; own serves just
    // as this test. With both frequencies 0 the stored phase stays.
    if (own == 0.0) {
      own = previousOwn;
    }
    if (own == 0.0) {
      continue;
    }
    if (phaseSource != nullptr) {
      const int32_t matching = sourceUsable ? sourceAt(frame) : -1;
      const double sourceFrequency =
          matching >= 0 ? TLGetHarmonicFrequency(phaseSource, harmonic, matching, component) : 0.0;
      if (sourceFrequency == 0.0) {
        continue;
      }
    }
    double left = 0.0;
    double right = 0.0;
    storedPhases(frame, &left, &right);
    TLPackPhasePair(PhaseSlot(analysis, harmonic, component, frame), WrapAngle(left + offsetLeft),
                    WrapAngle(right + offsetRight));
  }
}

void TLRephaseNoteAnalysis(TLNoteAnalysis* analysis, uint8_t reestimate, const TLNoteAnalysis* phaseSource,
                           const TLNoteAnalysis* predecessor, int32_t track, double ownPeriod,
                           double sourcePeriod, double predecessorPeriod) {
  // The component pass makes the same tests, but they are needed here to keep a refused analysis
  // from having its inharmonicity changed.
  if (analysis == nullptr || IsPercussive(analysis) ||
      (phaseSource != nullptr && analysis->firstFrame != 0)) {
    return;
  }
  if (reestimate != 0) {
    ReestimateInharmonicity(analysis);
  }
  const int32_t frames = analysis->endFrame - analysis->firstFrame;
  const int32_t sourceFrame = phaseSource != nullptr ? phaseSource->firstFrame : 0;
  for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
    for (int32_t row = 0; row < analysis->componentCounts[h]; ++row) {
      TLRephaseHarmonicComponent(analysis, h, row, analysis->firstFrame, frames, phaseSource, ownPeriod,
                                 sourcePeriod, predecessorPeriod, sourceFrame, predecessor, track);
    }
  }
}

// Re-phases one note from its best joined predecessor and, with follow set, carries the change
// down the chain of notes joined after it. The note itself comes first, because a successor
// continues from the last phases just written before it.
void TLAdjustJoinedNotes(int32_t note, uint8_t reestimate, const TLNoteAnalysis* phaseSource,
                         const TLNote* sourceNote, uint8_t follow, int32_t track, uint8_t direction,
                         NoteSelection* selection, int32_t limitIndex) {
  if (selection == nullptr) {
    selection = g_NoteSelectionList;
  }
  const int32_t t = ResolveTrackIndex(track);
  if (t < 0) {
    return;
  }
  TLNoteList& list = g_TLTracks[t].lists[0];
  if (note < 0 || static_cast<uint32_t>(note) >= list.count) {
    return;
  }
  TLNoteAnalysis* own = list.notes[note].partCount > 0 ? list.notes[note].parts[0].analysis : nullptr;
  if (JoinableAnalysis(list.notes[note]) == nullptr) {
    return;
  }
  const int32_t predecessor = FindPredecessor(list, note, t, direction, selection, limitIndex);
  const TLNoteAnalysis* before = predecessor >= 0 ? list.notes[predecessor].parts[0].analysis : nullptr;
  TLRephaseNoteAnalysis(own, reestimate, phaseSource, before, t, NotePeriod(&list.notes[note], t),
                        sourceNote != nullptr ? NotePeriod(sourceNote, t) : 0.0,
                        predecessor >= 0 ? NotePeriod(&list.notes[predecessor], t) : 0.0);
  if (follow == 0) {
    return;
  }
  // Each successor is re-phased from the note before it; a chain visits each note at most once.
  int32_t current = note;
  // The step limit ends a chain that would loop among other notes; a return to the starting note
  // stops at once.
  for (uint32_t steps = 0; steps < list.count; ++steps) {
    const int32_t next = FindSuccessor(list, current, t, direction, selection);
    if (next < 0 || next == note) {
      break;
    }
    // Follow 0 keeps the recursion one level deep, and current as limitIndex makes the note just
    // re-phased the one predecessor considered. No source is passed, so a successor's own phases
    // shift by a constant offset.
    TLAdjustJoinedNotes(next, reestimate, nullptr, nullptr, 0, t, direction, selection, current);
    current = next;
  }
}
