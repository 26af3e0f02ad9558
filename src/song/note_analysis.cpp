// Allocation, reshaping, copying, joining and reading of note analyses.
//
// Every component is reached through its harmonic's slice pointers and the component counts, never
// through offsets recomputed from the counts: removing harmonics and compacting frames leave the
// blocks with gaps, and the pointers stay right through both.
#include "song/note_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "song/song_globals.h"
#include "song/time_base.h"

// Builds, reshapes and reads the per-frame tables of a note analysis. An analysis owns one block
// each for harmonic records, amplitudes, phases and frequencies; a harmonic record points at its
// slices, in which component j starts at j * n for n frames. The stride n is not stored but
// follows from firstFrame and endFrame, so tables and frame range must change together. Percussive
// analyses keep one fundamental and one frequency per component for the whole note. The id counter
// and the two array switches are shared atomics.
std::atomic<int32_t> g_TLNextAnalysisId{1};
// When off, the next allocation or resize leaves the phase block null, and a resize drops the
// phases held so far; TLGetHarmonicPhases then answers 0.
std::atomic<uint8_t> g_TLPhaseArraysOn{1};
std::atomic<uint8_t> g_TLFrequencyArraysOn{1};

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

// Countdown for forced allocation failures: -1 is off, and 2 lets two allocations succeed and
// fails the third and all later ones, since the count stays at 0.
std::atomic<int32_t> g_allocFailAfter{-1};

// calloc of at least one element, so that a block of zero frames still exists (a null block means
// "absent" to the readers and "no tables" to the free functions).
template <typename T>
T* AllocZeroed(size_t count) {
  int32_t left = g_allocFailAfter.load();
  // A failed exchange reloads `left`, so the loop tests the fresh count again before it takes one
  // off.
  while (left >= 0) {
    if (left == 0) return nullptr;
    if (g_allocFailAfter.compare_exchange_weak(left, left - 1)) break;
  }
  return static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T)));
}

int32_t FrameCountOf(const TLNoteAnalysis* a) { return a->endFrame - a->firstFrame; }

// Length of the fundamental arrays and frequency stride for n frames.
int32_t ValueFrames(bool percussive, int32_t frames) {
  // 40 frames need one value in a percussive analysis and 40 in any other.
  if (percussive) return frames > 0 ? 1 : 0;
  return frames;
}

// Counts of 2, 1 and 3 give 6 component slices. The floor of 1 keeps the sizes above zero when
// there are no components.
size_t ComponentSum(const uint8_t* counts, int32_t harmonicCount) {
  size_t sum = 0;
  for (int32_t h = 0; h < harmonicCount; ++h) sum += counts[h];
  return std::max<size_t>(sum, 1);
}

// Index of `frame` clamped into the analysis, relative to its first frame; -1 without frames.
int32_t ClampedIndex(const TLNoteAnalysis* a, int32_t frame) {
  const int32_t n = FrameCountOf(a);
  if (n <= 0) return -1;
  // For an analysis of frames 100 to 109, frame 95 reads index 0, frame 104 index 4 and frame 200
  // index 9.
  if (frame < a->firstFrame) return 0;
  if (frame >= a->endFrame) return n - 1;
  return frame - a->firstFrame;
}

// Tests against harmonicCount, not the array size, and covers a null analysis, so the readers need
// only one null check on the result.
const TLHarmonic* HarmonicAt(const TLNoteAnalysis* a, int32_t harmonic) {
  if (a == nullptr || harmonic < 0 || harmonic >= a->harmonicCount) return nullptr;
  return a->harmonics[harmonic];
}

// The stretch grows with the square of the harmonic number and is zero for number 1. Number 2 at
// 100 Hz with inharmonicity 0.01 gives 200 * (1 + 0.01 * 3) = 206 Hz.
float IdealFrequency(int32_t number, float fundamental, float inharmonicity) {
  const float k = static_cast<float>(number);
  if (inharmonicity > 0.0f) return k * fundamental * (1.0f + inharmonicity * (k * k - 1.0f));
  return k * fundamental;
}

// Allocates exactly `harmonicCount` harmonic records (0 allowed) and the per-frame arrays.
bool AllocExact(TLNoteAnalysis* a, int32_t frameCount, int32_t harmonicCount) {
  // The record's present array pointers are overwritten without being freed, and the failure path
  // frees what the record points at, so the record must own no arrays on entry.
  const int32_t m = ValueFrames(IsPercussive(a), frameCount);
  a->fundamental = AllocZeroed<float>(static_cast<size_t>(m));
  a->detectedFundamental = AllocZeroed<float>(static_cast<size_t>(m));
  a->pan = AllocZeroed<int16_t>(static_cast<size_t>(frameCount));
  if (a->fundamental == nullptr || a->detectedFundamental == nullptr || a->pan == nullptr) {
    TLFreeNoteAnalysisArrays(a);
    return false;
  }
  // The same m serves as frequency stride, so a frequency and its fundamental share one frame
  // index.
  return TLAllocHarmonicTables(a, harmonicCount, frameCount, m);
}

}  // namespace

// Ids start again at 1, so an analysis made before the reset can share its id with a later one. A
// pending forced allocation failure is switched off too.
void TLResetNoteAnalysisGlobals() {
  g_TLNextAnalysisId.store(1);
  g_TLPhaseArraysOn.store(1);
  g_TLFrequencyArraysOn.store(1);
  g_allocFailAfter.store(-1);
}

int32_t TLTakeAnalysisId() {
  int32_t id = g_TLNextAnalysisId.load();
  for (;;) {
    // 0 terminates the undo store's id lists and negative ids mean "none": restart at 1.
    const int32_t taken = id > 0 ? id : 1;
    // Wraps before INT32_MAX + 1 could overflow; the id after 2147483647 is 1.
    const int32_t next = taken == INT32_MAX ? 1 : taken + 1;
    // When another thread took an id first, the exchange fails and reloads `id`, and the loop
    // works out a new one; two callers therefore do not get the same id from one counter value.
    if (g_TLNextAnalysisId.compare_exchange_weak(id, next)) return taken;
  }
}

void TLSetAnalysisAllocFailAfter(int32_t count) { g_allocFailAfter.store(count < 0 ? -1 : count); }

// Lays out zeroed tables but does not set harmonicCount; the caller sets it once this succeeds,
// and until then the readers see no new harmonics.
bool TLAllocNoteAnalysis(TLNoteAnalysis* analysis, int32_t frameCount, int32_t harmonicCount,
                         const uint8_t* componentCounts) {
  if (analysis == nullptr) return false;
  // -1 takes the frame count from the record's own range, and harmonic count 0 stands for the
  // maximum, so zero harmonics cannot be asked for here.
  if (frameCount == -1) frameCount = FrameCountOf(analysis);
  if (harmonicCount == 0) harmonicCount = kTLMaxHarmonics;
  if (frameCount < 0 || harmonicCount < 0 || harmonicCount > kTLMaxHarmonics) return false;
  if (componentCounts != nullptr) {
    // memmove because the caller may pass the record's own counts. The source must hold
    // kTLMaxHarmonics bytes even when fewer harmonics are used.
    std::memmove(analysis->componentCounts, componentCounts, kTLMaxHarmonics);
  } else {
    std::memset(analysis->componentCounts, 1, kTLMaxHarmonics);
  }
  return AllocExact(analysis, frameCount, harmonicCount);
}

bool TLAllocHarmonicTables(TLNoteAnalysis* analysis, int32_t harmonicCount, int32_t frameCount,
                           int32_t frequencyFrames) {
  if (analysis == nullptr) return false;
  if (frameCount == -1) frameCount = FrameCountOf(analysis);
  if (frameCount < 0 || frequencyFrames < 0 || harmonicCount < 0 || harmonicCount > kTLMaxHarmonics) {
    // Bad sizes end like a failed allocation: the fundamentals and pan that AllocExact has just
    // made are freed as well.
    TLFreeNoteAnalysisArrays(analysis);
    return false;
  }
  // Block sizes and slice starts both come from componentCounts, so the counts must be in place
  // before this call.
  const size_t q = ComponentSum(analysis->componentCounts, harmonicCount);
  const size_t n = static_cast<size_t>(frameCount);
  const size_t m = static_cast<size_t>(frequencyFrames);
  analysis->harmonicBlock = AllocZeroed<TLHarmonic>(static_cast<size_t>(harmonicCount));
  analysis->amplitudeBlock = AllocZeroed<uint16_t>(q * n);
  analysis->phaseBlock = g_TLPhaseArraysOn.load() ? AllocZeroed<uint32_t>(q * n) : nullptr;
  analysis->frequencyBlock = g_TLFrequencyArraysOn.load() ? AllocZeroed<float>(q * m) : nullptr;
  if (analysis->harmonicBlock == nullptr || analysis->amplitudeBlock == nullptr ||
      (g_TLPhaseArraysOn.load() && analysis->phaseBlock == nullptr) ||
      (g_TLFrequencyArraysOn.load() && analysis->frequencyBlock == nullptr)) {
    TLFreeNoteAnalysisArrays(analysis);
    return false;
  }
  // Slices lie one after another: with counts 2, 1 and 3 and 10 frames, the amplitudes of the
  // three harmonics start at 0, 20 and 30.
  size_t offset = 0;
  for (int32_t h = 0; h < kTLMaxHarmonics; ++h) {
    if (h >= harmonicCount) {
      analysis->harmonics[h] = nullptr;
      continue;
    }
    // The record's number stays 0 from the zeroed block; the caller numbers the harmonics.
    TLHarmonic* harmonic = &analysis->harmonicBlock[h];
    harmonic->amplitudes = analysis->amplitudeBlock + offset * n;
    harmonic->phases = analysis->phaseBlock ? analysis->phaseBlock + offset * n : nullptr;
    harmonic->frequencies = analysis->frequencyBlock ? analysis->frequencyBlock + offset * m : nullptr;
    analysis->harmonics[h] = harmonic;
    offset += analysis->componentCounts[h];
  }
  return true;
}

void TLFreeHarmonicTables(TLNoteAnalysis* analysis) {
  if (analysis == nullptr || analysis->harmonicBlock == nullptr) return;
  std::free(analysis->harmonicBlock);
  std::free(analysis->frequencyBlock);
  std::free(analysis->phaseBlock);
  std::free(analysis->amplitudeBlock);
  analysis->harmonicBlock = nullptr;
  analysis->frequencyBlock = nullptr;
  analysis->phaseBlock = nullptr;
  analysis->amplitudeBlock = nullptr;
  // These entries point into the harmonic block just freed, so they must not outlive it.
  std::fill(std::begin(analysis->harmonics), std::end(analysis->harmonics), nullptr);
  // Without tables no harmonic can be in use: a count left standing would send readers and
  // callers' loops through null slices.
  analysis->harmonicCount = 0;
}

// Frees the arrays but not the record. The pointers are cleared, so a second call finds nothing to
// free.
void TLFreeNoteAnalysisArrays(TLNoteAnalysis* analysis) {
  if (analysis == nullptr) return;
  std::free(analysis->fundamental);
  std::free(analysis->detectedFundamental);
  std::free(analysis->pan);
  analysis->fundamental = nullptr;
  analysis->detectedFundamental = nullptr;
  analysis->pan = nullptr;
  TLFreeHarmonicTables(analysis);
}

// Closes the gap in the pointer list only; the blocks keep their size and the removed slice stays
// unused until they are freed. Removing index 1 of 4 moves entries 2 and 3 to 1 and 2 and clears
// entry 3.
void TLRemoveHarmonic(TLNoteAnalysis* analysis, int32_t index) {
  if (analysis == nullptr || index < 0 || index >= analysis->harmonicCount) return;
  const int32_t count = analysis->harmonicCount;
  // The component counts move down with the pointers: a harmonic keeps its own count, so no reader
  // runs past the end of a smaller slice.
  for (int32_t h = index; h + 1 < count; ++h) {
    analysis->harmonics[h] = analysis->harmonics[h + 1];
    analysis->componentCounts[h] = analysis->componentCounts[h + 1];
  }
  analysis->harmonics[count - 1] = nullptr;
  analysis->componentCounts[count - 1] = 0;
  analysis->harmonicCount = static_cast<uint8_t>(count - 1);
}

// Empties the record without deleting it, so the caller still owns the record itself. Removing the
// harmonics first also zeroes their component counts, which freeing the arrays alone would leave
// standing.
void TLReleaseNoteAnalysis(TLNoteAnalysis* analysis) {
  if (analysis == nullptr) return;
  while (analysis->harmonicCount != 0) TLRemoveHarmonic(analysis, 0);
  TLFreeNoteAnalysisArrays(analysis);
}

// Moves the contents into new blocks and leaves firstFrame and endFrame alone: the caller must set
// the range to the new frame count afterwards, since the readers take their stride from it.
// Invalid sizes leave the record untouched; a failed allocation frees its arrays. Both answer
// false.
bool TLResizeNoteAnalysis(TLNoteAnalysis* analysis, int32_t newFrameCount, int32_t newHarmonicCount,
                          const uint8_t* componentCounts, double framePeriodSeconds) {
  if (analysis == nullptr) return false;
  TLNoteAnalysis* a = analysis;
  const bool percussive = IsPercussive(a);
  const int32_t oldN = std::max(0, FrameCountOf(a));
  const int32_t newN = newFrameCount == -1 ? oldN : newFrameCount;
  const int32_t oldH = a->harmonicCount;
  // Only the low byte is tested, so -1 and 255 both keep the present harmonic count.
  const int32_t newH = (newHarmonicCount & 0xFF) == 0xFF ? oldH : newHarmonicCount;
  if (newN < 0 || newH < 0 || newH > kTLMaxHarmonics) return false;

  uint8_t oldCounts[kTLMaxHarmonics];
  uint8_t newCounts[kTLMaxHarmonics];
  std::memcpy(oldCounts, a->componentCounts, kTLMaxHarmonics);
  std::memcpy(newCounts, componentCounts ? componentCounts : a->componentCounts, kTLMaxHarmonics);

  const int32_t oldM = ValueFrames(percussive, oldN);
  const int32_t newM = ValueFrames(percussive, newN);
  const bool phasesOn = g_TLPhaseArraysOn.load() != 0;
  const bool frequenciesOn = g_TLFrequencyArraysOn.load() != 0;
  const size_t q = ComponentSum(newCounts, newH);

  // Everything new is allocated before the record changes.
  float* fundamental = AllocZeroed<float>(static_cast<size_t>(newM));
  // Detected fundamentals and pan stay absent when the record has none, while the fundamentals are
  // created in any case.
  float* detected = a->detectedFundamental ? AllocZeroed<float>(static_cast<size_t>(newM)) : nullptr;
  int16_t* pan = a->pan ? AllocZeroed<int16_t>(static_cast<size_t>(newN)) : nullptr;
  // An unchanged harmonic count reuses the record block; TLRemoveHarmonic lowers the count without
  // shrinking the block, so it still has room.
  const bool newHarmonicBlock = newH != oldH || a->harmonicBlock == nullptr;
  TLHarmonic* harmonicBlock =
      newHarmonicBlock ? AllocZeroed<TLHarmonic>(static_cast<size_t>(newH)) : a->harmonicBlock;
  uint16_t* amplitudes = AllocZeroed<uint16_t>(q * static_cast<size_t>(newN));
  uint32_t* phases = phasesOn ? AllocZeroed<uint32_t>(q * static_cast<size_t>(newN)) : nullptr;
  float* frequencies = frequenciesOn ? AllocZeroed<float>(q * static_cast<size_t>(newM)) : nullptr;
  if (fundamental == nullptr || (a->detectedFundamental && detected == nullptr) ||
      (a->pan && pan == nullptr) || harmonicBlock == nullptr || amplitudes == nullptr ||
      (phasesOn && phases == nullptr) || (frequenciesOn && frequencies == nullptr)) {
    std::free(fundamental);
    std::free(detected);
    std::free(pan);
    // A reused block still belongs to the record and is freed with it just below; freeing it here
    // too would free it twice.
    if (newHarmonicBlock) std::free(harmonicBlock);
    std::free(amplitudes);
    std::free(phases);
    std::free(frequencies);
    TLFreeNoteAnalysisArrays(a);
    return false;
  }

  // Per-frame series.
  const int32_t keptValues = std::min(oldM, newM);
  if (a->fundamental && keptValues > 0) std::memcpy(fundamental, a->fundamental, keptValues * sizeof(float));
  if (a->detectedFundamental && keptValues > 0) {
    std::memcpy(detected, a->detectedFundamental, keptValues * sizeof(float));
  }
  const int32_t keptFrames = std::min(oldN, newN);
  if (a->pan && keptFrames > 0) std::memcpy(pan, a->pan, keptFrames * sizeof(int16_t));

  // The old slices, kept aside before the harmonic records are rewritten.
  TLHarmonic oldSlices[kTLMaxHarmonics] = {};
  for (int32_t h = 0; h < oldH; ++h) {
    // Copied by value: in a reused block, writing the new slice pointers would destroy the old
    // ones, and after a removal the records no longer stand in index order.
    if (a->harmonics[h] != nullptr) oldSlices[h] = *a->harmonics[h];
  }

  TLHarmonic* newSlices[kTLMaxHarmonics] = {};
  size_t offset = 0;
  for (int32_t h = 0; h < newH; ++h) {
    TLHarmonic* harmonic = &harmonicBlock[h];
    harmonic->amplitudes = amplitudes + offset * newN;
    harmonic->phases = phases ? phases + offset * newN : nullptr;
    harmonic->frequencies = frequencies ? frequencies + offset * newM : nullptr;
    // A harmonic kept through the resize keeps its number (0 in a percussive analysis, whose
    // harmonics are bands, not orders of a series); a new one is numbered by its place.
    if (h < oldH && a->harmonics[h] != nullptr) {
      harmonic->number = oldSlices[h].number;
    } else {
      harmonic->number = percussive ? 0 : static_cast<uint8_t>(h + 1);
    }
    newSlices[h] = harmonic;
    offset += newCounts[h];
  }

  // Components present before and after keep their values.
  const int32_t keptFrequencyFrames = std::min(oldM, newM);
  for (int32_t h = 0; h < std::min(oldH, newH); ++h) {
    const TLHarmonic& from = oldSlices[h];
    TLHarmonic* to = newSlices[h];
    if (from.amplitudes == nullptr) continue;
    const int32_t components = std::min(oldCounts[h], newCounts[h]);
    for (int32_t j = 0; j < components; ++j) {
      for (int32_t f = 0; f < keptFrames; ++f) {
        // Each component moves to the new stride: going from 10 to 15 frames, frame 3 of component
        // 1 moves from element 13 to element 18.
        to->amplitudes[j * newN + f] = from.amplitudes[j * oldN + f];
        if (to->phases && from.phases) to->phases[j * newN + f] = from.phases[j * oldN + f];
      }
      if (to->frequencies && from.frequencies) {
        for (int32_t f = 0; f < keptFrequencyFrames; ++f) {
          to->frequencies[j * newM + f] = from.frequencies[j * oldM + f];
        }
      }
    }
  }

  // Phase continuation of the components the resize added.
  if (framePeriodSeconds != 0.0 && newN == oldN && newH > 0) {
    for (int32_t h = 0; h < newH; ++h) {
      TLHarmonic* to = newSlices[h];
      const bool newHarmonic = h >= oldH;
      // A kept harmonic is continued only from its first added component: growing from 1 to 3
      // components fills 1 and 2. A new harmonic is filled from component 0.
      const int32_t firstAdded = newHarmonic ? 0 : std::min(oldCounts[h], newCounts[h]);
      for (int32_t j = firstAdded; j < newCounts[h]; ++j) {
        double left = 0.0;
        double right = 0.0;
        for (int32_t f = 0; f < newN; ++f) {
          float frequency = 0.0f;
          if (!newHarmonic && to->frequencies && newM > 0) {
            // This reads component 0, so a component added to a kept harmonic follows that
            // harmonic's first frequency; 0 there falls back to the ideal frequency.
            frequency = to->frequencies[std::min(f, newM - 1)];
          }
          if (frequency == 0.0f) {
            const float f0 = newM > 0 ? fundamental[std::min(f, newM - 1)] : 0.0f;
            // The order of the series is taken from the place h, so index 2 gets three times the
            // fundamental, before any inharmonicity.
            frequency = IdealFrequency(h + 1, f0, a->inharmonicity);
          }
          if (to->frequencies && f < newM) to->frequencies[j * newM + f] = frequency;
          // Stored before the step is added, so the first frame has phase 0.
          if (to->phases) TLPackPhasePair(&to->phases[j * newN + f], left, right);
          // Radians gained in one frame: 100 Hz at a period of 0.005 s is half a turn, or pi. Both
          // phases start at 0 and take the same step, so they stay equal.
          const double step = kTwoPi * frequency * framePeriodSeconds;
          left = std::fmod(left + step, kTwoPi);
          right = std::fmod(right + step, kTwoPi);
        }
      }
    }
  }

  // Install the new layout and free the old one.
  std::free(a->fundamental);
  std::free(a->detectedFundamental);
  std::free(a->pan);
  std::free(a->amplitudeBlock);
  std::free(a->phaseBlock);
  std::free(a->frequencyBlock);
  // A reused block now carries the new slices and must stay.
  if (newHarmonicBlock) std::free(a->harmonicBlock);
  a->fundamental = fundamental;
  a->detectedFundamental = detected;
  a->pan = pan;
  a->harmonicBlock = harmonicBlock;
  a->amplitudeBlock = amplitudes;
  a->phaseBlock = phases;
  a->frequencyBlock = frequencies;
  for (int32_t h = 0; h < kTLMaxHarmonics; ++h) a->harmonics[h] = h < newH ? newSlices[h] : nullptr;
  a->harmonicCount = static_cast<uint8_t>(newH);
  std::memcpy(a->componentCounts, newCounts, kTLMaxHarmonics);
  return true;
}

// Once the record itself is allocated, `*out` is set, even if the arrays then fail: the caller
// gets false together with an emptied record that it has to delete. If the record cannot be
// allocated, `*out` is not touched.
bool TLCloneNoteAnalysis(const TLNoteAnalysis* source, TLNoteAnalysis** out, bool expand, bool newId) {
  if (source == nullptr || out == nullptr) return false;
  auto* clone = new (std::nothrow) TLNoteAnalysis;
  if (clone == nullptr) return false;
  std::memcpy(clone, source, sizeof(TLNoteAnalysis));
  // The copied pointers belong to the source.
  clone->fundamental = nullptr;
  clone->detectedFundamental = nullptr;
  clone->pan = nullptr;
  // These pointers must be null before AllocExact, whose failure path would otherwise free the
  // source's tables.
  clone->harmonicBlock = nullptr;
  clone->frequencyBlock = nullptr;
  clone->amplitudeBlock = nullptr;
  clone->phaseBlock = nullptr;
  std::fill(std::begin(clone->harmonics), std::end(clone->harmonics), nullptr);
  *out = clone;
  // Without `newId` the clone carries the same id as its source.
  if (newId) clone->id = TLTakeAnalysisId();

  const int32_t sourceH = source->harmonicCount;
  const bool percussive = IsPercussive(source);
  int32_t cloneH = sourceH;
  if (expand && !percussive) {
    cloneH = kTLMaxHarmonics;
    for (int32_t i = 0; i < kTLMaxHarmonics; ++i) {
      uint8_t widest = 0;
      // An expanded harmonic takes the widest count within two places of it. With source counts 1,
      // 1 and 3, index 0 gets 3, index 4 still gets 3 from index 2, and index 5 reaches no source
      // harmonic and gets 0.
      for (int32_t s = std::max(0, i - 2); s <= std::min(i + 2, sourceH - 1); ++s) {
        widest = std::max(widest, source->componentCounts[s]);
      }
      clone->componentCounts[i] = widest;
    }
  }
  const int32_t n = std::max(0, FrameCountOf(source));
  // Freeing leaves the count alone when there is no harmonic block, so it is zeroed first; a
  // failed clone then claims no harmonics.
  clone->harmonicCount = 0;
  if (!AllocExact(clone, n, cloneH)) return false;
  clone->harmonicCount = static_cast<uint8_t>(cloneH);

  // Copied harmonics keep the source's number, including the 0 of percussive bands; added ones are
  // numbered by place, so index 3 becomes 4.
  for (int32_t i = 0; i < cloneH; ++i) {
    const TLHarmonic* from = HarmonicAt(source, i);
    if (i == 0) {
      clone->harmonics[0]->number = sourceH > 0 && from ? from->number : 1;
    } else {
      clone->harmonics[i]->number = i < sourceH && from ? from->number : static_cast<uint8_t>(i + 1);
    }
  }
  if (n == 0) return true;

  const int32_t m = ValueFrames(percussive, n);
  if (source->fundamental) std::memcpy(clone->fundamental, source->fundamental, m * sizeof(float));
  if (source->detectedFundamental) {
    std::memcpy(clone->detectedFundamental, source->detectedFundamental, m * sizeof(float));
  }
  if (source->pan) std::memcpy(clone->pan, source->pan, n * sizeof(int16_t));
  for (int32_t h = 0; h < std::min(cloneH, sourceH); ++h) {
    const TLHarmonic* from = source->harmonics[h];
    TLHarmonic* to = clone->harmonics[h];
    if (from == nullptr || from->amplitudes == nullptr) continue;
    // Expansion looks at the harmonic's own count too, so the clone never has fewer components and
    // nothing of the source is lost.
    const int32_t components = std::min(source->componentCounts[h], clone->componentCounts[h]);
    for (int32_t j = 0; j < components; ++j) {
      // Source and clone share the stride n, so whole components can be copied at once.
      std::memcpy(to->amplitudes + j * n, from->amplitudes + j * n, n * sizeof(uint16_t));
      if (to->phases && from->phases) {
        std::memcpy(to->phases + j * n, from->phases + j * n, n * sizeof(uint32_t));
      }
      if (to->frequencies && from->frequencies) {
        std::memcpy(to->frequencies + j * m, from->frequencies + j * m, m * sizeof(float));
      }
    }
  }
  return true;
}

// Keeps the first frames of each component and packs them to the smaller stride. The blocks are
// not shrunk, and the caller must adjust the frame range afterwards. Fundamentals and pan need no
// move, as their first values already lie in place.
void TLCompactNoteAnalysisFrames(TLNoteAnalysis* analysis, int32_t newFrameCount) {
  if (analysis == nullptr) return;
  const int32_t n = FrameCountOf(analysis);
  if (newFrameCount < 0 || newFrameCount >= n) return;
  const int32_t k = newFrameCount;
  const bool percussive = IsPercussive(analysis);
  for (int32_t h = 0; h < analysis->harmonicCount; ++h) {
    TLHarmonic* harmonic = analysis->harmonics[h];
    if (harmonic == nullptr) continue;
    // Component j moves from j * n to j * k <= j * n: walking j upwards never overwrites a
    // component still to be moved.
    for (int32_t j = 1; j < analysis->componentCounts[h]; ++j) {
      if (harmonic->amplitudes) {
        // Going from 10 to 6 frames, component 1 moves from 10..15 to 6..11. The two ranges can
        // overlap, which is why this is memmove.
        std::memmove(harmonic->amplitudes + j * k, harmonic->amplitudes + j * n, k * sizeof(uint16_t));
      }
      if (harmonic->phases) {
        std::memmove(harmonic->phases + j * k, harmonic->phases + j * n, k * sizeof(uint32_t));
      }
      // Percussive frequencies have one value per component, so their stride does not depend on
      // the frame count.
      if (harmonic->frequencies && !percussive) {
        std::memmove(harmonic->frequencies + j * k, harmonic->frequencies + j * n, k * sizeof(float));
      }
    }
  }
}

// Closes the gap by shifting later frames down, then packs the components. In frames 100 to 109,
// cutting 4 at 103 copies indexes 7..9 to 3..5 and leaves 6 frames. A start outside the analysis
// does nothing.
void TLCutNoteAnalysisFrames(TLNoteAnalysis* analysis, int32_t frame, int32_t count) {
  if (analysis == nullptr || count <= 0) return;
  TLNoteAnalysis* a = analysis;
  if (frame < a->firstFrame || frame >= a->endFrame) return;
  const int32_t n = FrameCountOf(a);
  // A cut reaching past the end is shortened to the frames that exist.
  const int32_t r = std::min(count, a->endFrame - frame);
  const bool percussive = IsPercussive(a);
  const int32_t from = frame - a->firstFrame;
  for (int32_t i = from; i < n - r; ++i) {
    if (!percussive) {
      if (a->fundamental) a->fundamental[i] = a->fundamental[i + r];
      if (a->detectedFundamental) a->detectedFundamental[i] = a->detectedFundamental[i + r];
    }
    if (a->pan) a->pan[i] = a->pan[i + r];
    for (int32_t h = 0; h < a->harmonicCount; ++h) {
      TLHarmonic* harmonic = a->harmonics[h];
      if (harmonic == nullptr) continue;
      for (int32_t j = 0; j < a->componentCounts[h]; ++j) {
        if (harmonic->amplitudes) harmonic->amplitudes[j * n + i] = harmonic->amplitudes[j * n + i + r];
        if (harmonic->phases) harmonic->phases[j * n + i] = harmonic->phases[j * n + i + r];
        if (harmonic->frequencies && !percussive) {
          harmonic->frequencies[j * n + i] = harmonic->frequencies[j * n + i + r];
        }
      }
    }
  }
  // Must come before the range changes, because the compaction derives the old stride from
  // firstFrame and endFrame.
  TLCompactNoteAnalysisFrames(a, n - r);
  // A cut at the start moves firstFrame up, so the remaining frames keep their positions; any
  // other cut moves endFrame back, and the frames behind it come earlier.
  if (frame == a->firstFrame) {
    a->firstFrame = frame + r;
  } else {
    a->endFrame -= r;
  }
}

// The analysis that starts first receives the result, `a` on a tie, and the other is emptied but
// not deleted; the caller must check which one survived. If the resize cannot allocate, both end
// up empty.
bool TLJoinNoteAnalyses(TLNoteAnalysis* a, TLNoteAnalysis* b) {
  if (a == nullptr || b == nullptr || a == b) return false;
  TLNoteAnalysis* early = b->firstFrame < a->firstFrame ? b : a;
  TLNoteAnalysis* late = early == a ? b : a;
  // The later analysis lies wholly inside the earlier one, whose values win; nothing is copied.
  if (early->endFrame >= late->endFrame) {
    TLReleaseNoteAnalysis(late);
    return true;
  }

  uint8_t counts[kTLMaxHarmonics];
  for (int32_t k = 0; k < kTLMaxHarmonics; ++k) {
    const uint8_t e = k < early->harmonicCount ? early->componentCounts[k] : 0;
    const uint8_t l = k < late->harmonicCount ? late->componentCounts[k] : 0;
    // Each harmonic gets room for the wider of the two; a harmonic that one side lacks counts as 0
    // there.
    counts[k] = std::max(e, l);
  }
  const int32_t joinedH = std::max(early->harmonicCount, late->harmonicCount);
  const int32_t oldEnd = early->endFrame;
  if (!TLResizeNoteAnalysis(early, late->endFrame - early->firstFrame, joinedH, counts, 0.0)) {
    TLReleaseNoteAnalysis(late);
    return false;
  }

  const bool earlyPercussive = IsPercussive(early);
  const bool latePercussive = IsPercussive(late);
  // The resize left early->endFrame at the old end, so the new stride is worked out here;
  // FrameCountOf(early) would be wrong until the range is set at the end.
  const int32_t n = late->endFrame - early->firstFrame;
  const int32_t lateN = FrameCountOf(late);
  float lastFundamental = 0.0f;
  if (!earlyPercussive && early->fundamental) {
    // Finds the last non-zero fundamental of the earlier part, which is held through a gap between
    // the two.
    for (int32_t i = oldEnd - early->firstFrame - 1; i >= 0; --i) {
      if (early->fundamental[i] != 0.0f) {
        lastFundamental = early->fundamental[i];
        break;
      }
    }
  }

  const int32_t overlap = g_TLExtraFrames / 2;
  // The later analysis replaces at most `overlap` frames of the earlier one. With overlap 4 and an
  // old end of 110, a late start at 100 takes over from 106 and one at 108 from 108; a start at
  // 115 leaves 110 to 114 as a gap.
  const int32_t start = std::max(std::min(late->firstFrame, oldEnd), oldEnd - overlap);
  for (int32_t t = std::max(start, early->firstFrame); t < late->endFrame; ++t) {
    const int32_t i = t - early->firstFrame;
    if (t < late->firstFrame && t < oldEnd) continue;
    const bool gap = t < late->firstFrame;
    // Negative inside a gap; the uses below are guarded by `gap` or by the null `from`.
    const int32_t li = t - late->firstFrame;
    // A percussive analysis keeps one fundamental and one frequency per component: only the
    // per-frame series are rewritten for it.
    if (!earlyPercussive) {
      if (early->fundamental) {
        if (gap) {
          early->fundamental[i] = lastFundamental;
        } else if (late->fundamental && lateN > 0) {
          early->fundamental[i] = late->fundamental[latePercussive ? 0 : li];
        } else {
          early->fundamental[i] = 0.0f;
        }
      }
      if (early->detectedFundamental) {
        early->detectedFundamental[i] =
            !gap && late->detectedFundamental ? late->detectedFundamental[latePercussive ? 0 : li] : 0.0f;
      }
    }
    if (early->pan) early->pan[i] = !gap && late->pan ? late->pan[li] : 0;
    for (int32_t h = 0; h < joinedH; ++h) {
      TLHarmonic* to = early->harmonics[h];
      const TLHarmonic* from = gap ? nullptr : HarmonicAt(late, h);
      for (int32_t j = 0; j < early->componentCounts[h]; ++j) {
        // What the later analysis lacks is written as 0, so in the overlap the earlier values do
        // not linger beside the later ones.
        const bool present = from != nullptr && j < late->componentCounts[h];
        // The two sides have different strides, n for the joined tables and lateN for the later
        // analysis.
        to->amplitudes[j * n + i] = present && from->amplitudes ? from->amplitudes[j * lateN + li] : 0;
        if (to->phases) to->phases[j * n + i] = present && from->phases ? from->phases[j * lateN + li] : 0;
        if (to->frequencies && !earlyPercussive) {
          float value = 0.0f;
          if (present && from->frequencies) {
            value = latePercussive ? from->frequencies[j] : from->frequencies[j * lateN + li];
          }
          to->frequencies[j * n + i] = value;
        }
      }
    }
  }
  early->endFrame = late->endFrame;
  TLReleaseNoteAnalysis(late);
  return true;
}

// A frame outside the analysis reads the nearest end. Component -1 adds up all components; any
// other component out of range gives 0.
float TLGetHarmonicLevel(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame, int32_t component) {
  const TLHarmonic* h = HarmonicAt(analysis, harmonic);
  if (h == nullptr || h->amplitudes == nullptr) return 0.0f;
  const int32_t i = ClampedIndex(analysis, frame);
  if (i < 0) return 0.0f;
  const int32_t n = FrameCountOf(analysis);
  const int32_t components = analysis->componentCounts[harmonic];
  if (component == -1) {
    float sum = 0.0f;
    for (int32_t j = 0; j < components; ++j) sum += h->amplitudes[j * n + i];
    return sum;
  }
  if (component < 0 || component >= components) return 0.0f;
  return h->amplitudes[component * n + i];
}

float TLGetHarmonicFrequency(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                             int32_t component) {
  const TLHarmonic* h = HarmonicAt(analysis, harmonic);
  if (h == nullptr) return 0.0f;
  const int32_t i = ClampedIndex(analysis, frame);
  if (i < 0) return 0.0f;
  const bool percussive = IsPercussive(analysis);
  const int32_t valueIndex = percussive ? 0 : i;
  // Component -1 on a numbered harmonic answers the ideal frequency, worked out from the
  // fundamental and the number, not a stored value. A band with number 0 has no such series and
  // falls through to its stored component 0.
  if (component == -1 && h->number != 0) {
    const float f0 = analysis->fundamental ? analysis->fundamental[valueIndex] : 0.0f;
    return IdealFrequency(h->number, f0, analysis->inharmonicity);
  }
  if (component == -1) component = 0;
  if (component < 0 || component >= analysis->componentCounts[harmonic] || h->frequencies == nullptr) {
    return 0.0f;
  }
  // For a percussive analysis the stride is 1, so component j is simply element j.
  const int32_t m = ValueFrames(percussive, FrameCountOf(analysis));
  return h->frequencies[component * m + valueIndex];
}

uint32_t TLGetHarmonicPhases(const TLNoteAnalysis* analysis, int32_t harmonic, int32_t frame,
                             int32_t component) {
  const TLHarmonic* h = HarmonicAt(analysis, harmonic);
  if (h == nullptr || h->phases == nullptr) return 0;
  // Unlike levels and frequencies, phases are not taken from the nearest frame: a frame outside
  // the range gives 0.
  if (frame < analysis->firstFrame || frame >= analysis->endFrame) return 0;
  if (component < 0 || component >= analysis->componentCounts[harmonic]) return 0;
  return h->phases[component * FrameCountOf(analysis) + (frame - analysis->firstFrame)];
}

int16_t TLGetNoteFramePan(const TLNoteAnalysis* analysis, int32_t frame) {
  if (analysis == nullptr || analysis->pan == nullptr) return 0;
  const int32_t i = ClampedIndex(analysis, frame);
  return i < 0 ? 0 : analysis->pan[i];
}

float TLGetDetectedFundamental(const TLNoteAnalysis* analysis, int32_t frame) {
  if (analysis == nullptr || analysis->detectedFundamental == nullptr) return 0.0f;
  const int32_t i = ClampedIndex(analysis, frame);
  if (i < 0) return 0.0f;
  // The percussive array has a single element, so no other index may be used.
  return analysis->detectedFundamental[IsPercussive(analysis) ? 0 : i];
}

// Harmonics run from firstHarmonic up to but not including endHarmonic; an end of 0 or less means
// all. The shares are added to perHarmonic, not stored, so the caller must clear it first if it
// wants one frame's values.
float TLSumHarmonicLevels(const TLNoteAnalysis* analysis, int32_t frame, int32_t component,
                          int32_t firstHarmonic, int32_t endHarmonic, float* perHarmonic) {
  if (analysis == nullptr || component < -1) return 0.0f;
  const int32_t i = ClampedIndex(analysis, frame);
  if (i < 0) return 0.0f;
  const int32_t n = FrameCountOf(analysis);
  int32_t end = analysis->harmonicCount;
  if (endHarmonic > 0 && endHarmonic < end) end = endHarmonic;
  float total = 0.0f;
  for (int32_t h = std::max(0, firstHarmonic); h < end; ++h) {
    const TLHarmonic* harmonic = analysis->harmonics[h];
    const int32_t components = analysis->componentCounts[h];
    // For component -1 the limit is 0, so no count is refused; for component 2 a harmonic needs at
    // least 3 components.
    if (harmonic == nullptr || harmonic->amplitudes == nullptr || components < component + 1) continue;
    float share = 0.0f;
    if (component == -1) {
      for (int32_t j = 0; j < components; ++j) share += harmonic->amplitudes[j * n + i];
    } else {
      share = harmonic->amplitudes[component * n + i];
    }
    total += share;
    if (perHarmonic != nullptr) perHarmonic[h] += share;
  }
  return total;
}

// Amplitude decibels: +20 dB multiplies by 10, so a level of 1000 at -20 dB becomes 100.
float TLScaleByDecibels(float level, float gainDb) {
  if (level == 0.0f || gainDb == 0.0f) return level;
  return level * std::pow(10.0f, gainDb / 20.0f);
}
