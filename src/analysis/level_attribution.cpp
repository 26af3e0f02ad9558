// Shared-partial level attribution and the note models and coincidence tests it uses.
#include "analysis/level_attribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/amplitude_sharing.h"
#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidate_pitch.h"
#include "analysis/sinusoid_measure.h"
#include "analysis/spectra.h"

namespace {

// Moves level between notes whose partials coincide, so that a harmonic too strong for its own
// note's model hands the surplus to a higher note at the same pitch. TLAttributeSharedLevels
// drives the work: it builds the per-frame partial lists, moves the excess, clips what remains in
// high harmonics, prunes components and finally sets the pans. The passes edit the listed
// TLPartialFrame records in place, so each one sees the previous one's result. They treat a note
// as a run of adjacent list entries with equal noteId, and model arrays hold one entry per
// harmonic, index 0 being harmonic 1.
constexpr int kHarmonics = 48;

int32_t Frames(double seconds) { return TLFramesRounded(seconds); }

// Semitone scale on which 440 Hz is 69 and an octave is 12; a frequency of zero or less maps to 0.
float Pitch(float f) {
  return f > 0.0f ? static_cast<float>(std::log10(32.0 * f / 440.0) * 12.0 / 0.3010299956639812 + 9.0) : 0.0f;
}

float& Amplitude(TLPartialComponent& c, int ch) { return ch == 0 ? c.amplitude1 : c.amplitude2; }
float Amplitude(const TLPartialComponent& c, int ch) { return ch == 0 ? c.amplitude1 : c.amplitude2; }
float& Phase(TLPartialComponent& c, int ch) { return ch == 0 ? c.phase1 : c.phase2; }
float& Frequency(TLPartialComponent& c, int ch) { return ch == 0 ? c.frequency1 : c.frequency2; }

float ChannelSum(const TLPartialFrame* r, int ch) {
  float sum = 0.0f;
  for (int k = 0; k < r->componentCount; ++k) sum += Amplitude(r->components[k], ch);
  return sum;
}

// Counts the channels whose levels are moved separately. In the other modes only channel 0 is
// processed, and MergeChannels finishes the records afterwards.
int Channels() { return g_TLAnalysisChannels == 3 ? 2 : 1; }

// Measured channel sums of a note run by harmonic number and its model (the shared amplitudes).
void RunModel(TLPartialTrack* const* tracks, TLPartialFrame* const* records, int32_t lo, int32_t hi, int ch,
              double* measured, double* model) {
  // Harmonics the note does not list must read as zero, and several tracks with the same harmonic
  // add up, so the array is cleared before summing.
  std::fill(measured, measured + kHarmonics, 0.0);
  for (int32_t k = lo; k <= hi; ++k) {
    const int n = tracks[k]->harmonic;
    if (n >= 1 && n <= kHarmonics) measured[n - 1] += ChannelSum(records[k], ch);
  }
  TLShareHarmonicAmplitudes(measured, model, nullptr, kHarmonics, nullptr, tracks[lo]->f0, nullptr, nullptr,
                            2, kHarmonics);
}

// Drops components whose two-channel amplitude is below 1, but never component 0, so a record is
// not emptied completely. Going backwards means the entries shifted down have already been
// checked. With one channel the amplitude counts twice: 0.6 gives 1.2 and stays.
void PruneWeak(TLPartialFrame* r) {
  for (int k = r->componentCount - 1; k >= 1; --k) {
    const TLPartialComponent& c = r->components[k];
    const float sum = g_TLAnalysisChannels == 1 ? 2.0f * c.amplitude1 : c.amplitude1 + c.amplitude2;
    if (sum >= 1.0f) continue;
    for (int j = k; j + 1 < r->componentCount && j + 1 < kTLComponentSlots; ++j)
      r->components[j] = r->components[j + 1];
    --r->componentCount;
  }
}

// Brings both channel fields back in step after the moves. In single-channel mode channel 2
// becomes a copy of channel 1, which TLClipHighHarmonics relies on because it works on both.
void MergeChannels(TLPartialContext* pc, int32_t first, int32_t end) {
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) {
      TLPartialFrame* r = records[s];
      for (int k = 0; k < r->componentCount; ++k) {
        TLPartialComponent& c = r->components[k];
        if (g_TLAnalysisChannels < 2) {
          c.phase2 = c.phase1;
          c.amplitude2 = c.amplitude1;
        } else if (c.amplitude1 + c.amplitude2 > 0.0f) {
          // The louder channel dominates: 30 at 440 Hz and 10 at 444 Hz give 441 Hz. The guard
          // above avoids dividing by zero for silent components.
          c.frequency1 =
              (c.amplitude1 * c.frequency1 + c.amplitude2 * c.frequency2) / (c.amplitude1 + c.amplitude2);
        }
      }
    }
  }
}

// Gives channel 2 a frequency before any merge, since TLMergeIntoComponent compares and blends the
// frequency field of the channel being moved.
void PrepareChannels(TLPartialContext* pc, int32_t first, int32_t end) {
  if (g_TLAnalysisChannels == 1) return;
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) {
      for (int k = 0; k < records[s]->componentCount; ++k) {
        records[s]->components[k].frequency2 = records[s]->components[k].frequency1;
      }
    }
  }
}

int32_t ListEnd(const TLPartialContext* pc, int32_t end) { return std::min(end, pc->lists.frames); }

// Moves up to `amount` of F's level (channel ch) into O: returns what was moved.
float MovePieces(TLPartialFrame* from, TLPartialFrame* to, int ch, float amount, float threshold) {
  bool used[kTLComponentSlots] = {};
  float moved = 0.0f;
  while (amount >= threshold) {
    // Each pick marks its component in used, so every component is tried at most once and the loop
    // ends even when nothing can be moved.
    const int k = TLPickComponent(from, ch, used, amount);
    if (k < 0) break;
    const float x = std::min(Amplitude(from->components[k], ch), amount);
    if (x < threshold) continue;
    float newAmplitude = 0.0f;
    // The source is reduced only after the destination has accepted the piece, which keeps the
    // total level unchanged when there is no room.
    if (TLMergeIntoComponent(to, ch, from, k, x, threshold, false, &newAmplitude) == 255) continue;
    Amplitude(from->components[k], ch) -= x;
    amount -= x;
    moved += x;
  }
  return moved;
}

// Calls visit(frame, tracks, records, count, lo, hi) for every note run [lo, hi] of every frame
// of [first, end) that lists two or more partials.
template <typename Visit>
void ForEachNoteRun(TLPartialContext* pc, int32_t first, int32_t end, Visit visit) {
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    if (count < 2) continue;
    TLPartialTrack** tracks = pc->lists.TracksAt(f);
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t lo = 0; lo < count;) {
      int32_t runFirst = 0;
      int32_t hi = 0;
      // Starting at lo, the first entry of its run, makes runFirst equal lo; the next run begins
      // right after hi.
      TLNoteRange(tracks, count, lo, &runFirst, &hi);
      visit(f, tracks, records, count, lo, hi);
      lo = hi + 1;
    }
  }
}

}  // namespace

// Widens from slot in both directions while the noteId matches, giving inclusive bounds. It finds
// the whole note only if the list keeps the note's partials next to each other.
void TLNoteRange(TLPartialTrack* const* tracks, int32_t count, int32_t slot, int32_t* first, int32_t* last) {
  const uint32_t id = tracks[slot]->noteId;
  int32_t lo = slot;
  int32_t hi = slot;
  while (lo > 0 && tracks[lo - 1]->noteId == id) --lo;
  while (hi + 1 < count && tracks[hi + 1]->noteId == id) ++hi;
  *first = lo;
  *last = hi;
}

float TLHarmonicFrequencyAt(const TLPartialTrack* track, float fundamentalHz) {
  return static_cast<float>(
      HarmonicPartialFrequency(track->kind, track->harmonic, track->pooledInharmonicity, fundamentalHz));
}

// Lowest and highest frequency the partial reaches within 0.15 s either side of the frame, clipped
// to the track's own frames. This lets partials with vibrato or glides coincide even if they
// differ at the frame itself. If no frame of the track falls in the window, all four values are 0.
float TLPartialPitchRange(int32_t frame, const TLPartialTrack* track, TLPitchRange* range) {
  const int32_t j = frame - track->firstFrame;
  const int32_t w = Frames(0.15);
  float lo = 0.0f;
  float hi = 0.0f;
  for (int32_t k = std::max(0, j - w); k <= std::min<int32_t>(track->frameCount - 1, j + w); ++k) {
    const float f = TLHarmonicFrequencyAt(track, track->frames[k].fundamental);
    if (lo == 0.0f || f < lo) lo = f;
    hi = std::max(hi, f);
  }
  range->lowHz = lo;
  range->highHz = hi;
  range->lowPitch = Pitch(lo);
  range->highPitch = Pitch(hi);
  return range->highPitch;
}

// Resumes after *slot, so repeated calls with the same variable walk through the matches. Only
// notes with a higher f0 and a harmonic number no greater than the track's qualify, as when
// harmonic 3 of 110 Hz meets harmonic 1 of 330 Hz. On failure *slot becomes count and similarity
// is left alone.
bool TLNextCoincidingPartial(TLPartialTrack* const* tracks, int32_t count, int32_t frame,
                             const TLPartialTrack* track, int32_t* slot, float* similarity,
                             const TLPitchRange& range) {
  const float lo = range.lowPitch;
  const float hi = range.highPitch;
  // Tolerance in semitones, wider for low pitches: 1.5 from pitch 45 upwards, and 9 at pitch 34,
  // where (45 - 34) / 1.1 = 10 adds 7.5.
  const float d = 1.5f + 0.75f * std::max(0.0f, (45.0f - (lo + hi) / 2.0f) / 1.1f);
  for (int32_t s = *slot + 1; s < count; ++s) {
    const TLPartialTrack* o = tracks[s];
    int32_t runFirst = 0;
    int32_t runLast = 0;
    if (o->noteId == track->noteId) {
      TLNoteRange(tracks, count, s, &runFirst, &runLast);
      s = runLast;
      continue;
    }
    if (o->harmonic > track->harmonic) continue;
    if (o->f0 <= track->f0) {
      if (o->f0 >= 48.5f * track->f0) break;
      continue;
    }
    TLPitchRange other;
    TLPartialPitchRange(frame, o, &other);
    // Skipping the rest of the run assumes that a note's later entries lie no lower than this one.
    if (other.lowPitch > hi + d) {
      TLNoteRange(tracks, count, s, &runFirst, &runLast);
      s = runLast;
      continue;
    }
    if (other.highPitch < lo - d) continue;
    float sim = 0.0f;
    // Overlapping ranges count as a full match; otherwise the similarity depends on the gap
    // between the two nearest ends.
    if (other.lowPitch <= hi && other.highPitch >= lo) {
      sim = 1.0f;
    } else if (hi < other.lowPitch) {
      sim = TLPitchProximity(hi, other.lowPitch, d);
    } else {
      sim = TLPitchProximity(lo, other.highPitch, d);
    }
    if (sim > 0.0f) {
      *slot = s;
      *similarity = sim;
      return true;
    }
  }
  *slot = count;
  return false;
}

// Caps each harmonic by limits taken from its neighbours' original levels, so the order of
// evaluation does not matter. Levels 10, 50, 20 become 10, 20, 20: the second is cut to its
// stronger neighbour. The first harmonic is kept, a zero stays zero and nothing is raised. count
// must not exceed kHarmonics.
void TLHarmonicEnvelope(const double* levels, double* envelope, int count) {
  if (count <= 0) return;
  double limits[kHarmonics] = {};
  auto l = [&](int i) { return i >= 0 && i < count ? levels[i] : 0.0; };
  limits[0] = levels[0];
  for (int i = 1; i < count; ++i) {
    double limit = 0.0;
    if (i % 2 == 1) {
      limit = i + 1 < count ? std::max(l(i - 1), l(i + 1)) : l(i - 1);
      // Harmonic 12 may also reach the weaker of harmonics 9 and 1; harmonic 9 gets the matching
      // allowance from 12 further down.
      if (i == 11) limit = std::max(limit, std::min(l(8), limits[0]));
    } else {
      // Odd harmonics are compared with the odd ones on either side, so a note with weak even
      // harmonics is not cut down. An even neighbour counts only up to the harmonic's own level.
      limit = l(i - 2);
      limit = std::max(limit, std::min(l(i - 1), l(i)));
      if (i + 1 < count) limit = std::max(limit, std::min(l(i), l(i + 1)));
      if (i + 2 < count) limit = std::max(limit, l(i + 2));
      if (i == 8 && count > 11) limit = std::max(limit, std::min(limits[0], l(11)));
    }
    limits[i] = limit;
  }
  for (int i = 0; i < count; ++i) envelope[i] = levels[i] == 0.0 ? 0.0 : std::min(limits[i], levels[i]);
}

bool TLIsPhaseContinuous(float f1, float f2, float phase1, float phase2, float a, float b,
                         double framePeriod) {
  if (f1 == 0.0f || f2 == 0.0f) return false;
  const double p = framePeriod != 0.0 ? framePeriod : g_TLAnalysis.framePeriod;
  const double dp = static_cast<double>(phase2) - phase1;
  const double lhs = f1 * p * (std::fabs(2.0 * M_PI * p * (f2 - f1) + dp) + std::fabs(dp));
  // The permitted mismatch is pi / 4 while the amplitudes sum to at most 128 and shrinks for
  // louder pairs: a sum of 320 allows pi / 10.
  return lhs < M_PI / std::max(4.0, (static_cast<double>(a) + b) / 32.0);
}

// Adds amount to the first component that is nearly silent in this channel or continues the
// source's phase, and otherwise opens a new one. Returns the component index, or 255 with the
// destination unchanged. The source is not reduced here; the caller does that.
int TLMergeIntoComponent(TLPartialFrame* destination, int ch, const TLPartialFrame* source,
                         int sourceComponent, float amount, float threshold, bool measuredSlotsOnly,
                         float* newAmplitude) {
  const TLPartialComponent& src = source->components[sourceComponent];
  TLPartialComponent srcCopy = src;
  int found = -1;
  for (int k = 0; k < destination->componentCount; ++k) {
    TLPartialComponent& d = destination->components[k];
    if (Amplitude(d, ch) < 1.0f || TLIsPhaseContinuous(Frequency(d, ch), Frequency(srcCopy, ch), Phase(d, ch),
                                                       Phase(srcCopy, ch), Amplitude(d, ch), amount, 0.0)) {
      found = k;
      break;
    }
  }
  const int allowed =
      std::min(kTLComponentSlots,
               measuredSlotsOnly ? g_TLMeasuredComponents : g_TLMeasuredComponents + g_TLSharedComponents);
  if (found < 0) {
    const int room = allowed - destination->componentCount;
    if (room <= 0) return 255;
    float raised = threshold;
    // The last free slots are reserved for strong pieces. With a threshold of 1, three free slots
    // require 9, two require 129 and the last one 257.
    if (room == 3) raised += 8.0f;
    if (room == 2) raised += 128.0f;
    if (room == 1) raised += 256.0f;
    if (amount < raised) return 255;
    found = destination->componentCount;
    TLPartialComponent& d = destination->components[found];
    d = TLPartialComponent{};
    // The marker makes the code below take over the source's phase and frequency instead of
    // blending with the empty component.
    Phase(d, ch) = kTLNoPhase;
    if (g_TLAnalysisChannels > 1) Phase(d, 1 - ch) = kTLNoPhase;
    if (destination->componentCount == 0) destination->pan = source->pan;
    ++destination->componentCount;
  }
  TLPartialComponent& d = destination->components[found];
  const float a = Amplitude(d, ch);
  if (Phase(d, ch) != kTLNoPhase) {
    // Weight of the existing part: 60 joined by 20 gives m = 0.75, so the frequency moves a
    // quarter of the way to the source. amount must be positive when a is 0, or this divides zero
    // by zero.
    const double m = a / (a + amount);
    Phase(d, ch) = static_cast<float>(TLInterpolatePhase(Phase(d, ch), Phase(srcCopy, ch), m));
    Frequency(d, ch) = static_cast<float>((1.0 - m) * Frequency(srcCopy, ch) + m * Frequency(d, ch));
  } else {
    Phase(d, ch) = Phase(srcCopy, ch);
    Frequency(d, ch) = Frequency(srcCopy, ch);
  }
  Amplitude(d, ch) = a + amount;
  if (newAmplitude != nullptr) *newAmplitude = a + amount;
  return found;
}

// Prefers the smallest unused component that covers amount, else the largest one below it. From 5,
// 12 and 30, an amount of 10 picks 12 and an amount of 40 picks 30. Returns -1 once all are used.
int TLPickComponent(const TLPartialFrame* record, int ch, bool* used, float amount) {
  int above = -1;
  int below = -1;
  for (int k = 0; k < record->componentCount; ++k) {
    if (used[k]) continue;
    const float v = Amplitude(record->components[k], ch);
    if (v >= amount) {
      if (above < 0 || v < Amplitude(record->components[above], ch)) above = k;
    } else if (below < 0 || v > Amplitude(record->components[below], ch)) {
      below = k;
    }
  }
  const int pick = above >= 0 ? above : below;
  if (pick >= 0) used[pick] = true;
  return pick;
}

// Weighted least squares in closed form. Points (0, 1) and (1, 3) with equal weights give slope 2
// and intercept 1. When det is zero, as with equal x values or zero weights, both outputs stay 0
// and the result is false.
bool TLWeightedLineFit(const float* x, const float* y, const float* w, int n, float* slope,
                       float* intercept) {
  *slope = 0.0f;
  *intercept = 0.0f;
  if (n <= 0) return false;
  float sw = 0.0f, swx = 0.0f, swy = 0.0f, swxx = 0.0f, swxy = 0.0f;
  for (int i = 0; i < n; ++i) {
    sw += w[i];
    swx += w[i] * x[i];
    swy += w[i] * y[i];
    swxx += w[i] * x[i] * x[i];
    swxy += w[i] * x[i] * y[i];
  }
  const float det = sw * swxx - swx * swx;
  if (det == 0.0f) return false;
  *slope = (sw * swxy - swx * swy) / det;
  *intercept = (swxx * swy - swxy * swx) / det;
  return true;
}

// Partners are searched only after the note's own run, so a receiving note is visited later in the
// same frame and its model already includes what it was given.
void TLMoveModelExcess(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  PrepareChannels(pc, first, end);
  double measured[kHarmonics];
  double model[kHarmonics];
  ForEachNoteRun(
      pc, first, end,
      [&](int32_t f, TLPartialTrack** tracks, TLPartialFrame** records, int32_t count, int32_t lo,
          int32_t hi) {
        for (int ch = 0; ch < Channels(); ++ch) {
          RunModel(tracks, records, lo, hi, ch, measured, model);
          for (int32_t k = lo; k <= hi; ++k) {
            const int n = tracks[k]->harmonic;
            // The fundamental never gives level away, and harmonics beyond the model arrays have
            // no entry to compare with.
            if (n <= 1 || n > kHarmonics) continue;
            float t = static_cast<float>(std::max(0.0, measured[n - 1] - model[n - 1]));
            if (t < 1.0f) continue;
            TLPitchRange range;
            TLPartialPitchRange(f, tracks[k], &range);
            int32_t slot = hi;
            float sim = 0.0f;
            while (t >= 1.0f && TLNextCoincidingPartial(tracks, count, f, tracks[k], &slot, &sim, range)) {
              if (sim * t < 1.0f) continue;
              // Each partner is offered a share by similarity: an excess of 20 at similarity 0.5
              // offers 10, and the next partner sees what is left. Level nobody accepts stays in
              // the record.
              t -= MovePieces(records[k], records[slot], ch, sim * t, 1.0f);
            }
          }
        }
      });
  MergeChannels(pc, first, end);
}

// Here the excess over the model is discarded, not moved, so this must follow TLMoveModelExcess,
// which first offers it to other notes. Only harmonics above 16 at 3000 Hz or higher are affected.
void TLClipHighHarmonics(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  double measured[kHarmonics];
  double model[kHarmonics];
  ForEachNoteRun(
      pc, first, end,
      [&](int32_t, TLPartialTrack** tracks, TLPartialFrame** records, int32_t, int32_t lo, int32_t hi) {
        bool anyHigh = false;
        for (int32_t k = lo; k <= hi && !anyHigh; ++k) anyHigh = tracks[k]->harmonic > 16;
        for (int ch = 0; ch < 2 && anyHigh; ++ch) {
          RunModel(tracks, records, lo, hi, ch, measured, model);
          for (int32_t k = lo; k <= hi; ++k) {
            const int n = tracks[k]->harmonic;
            if (n <= 16 || n > kHarmonics) continue;
            if (TLHarmonicFrequencyAt(tracks[k], records[k]->fundamental) < 3000.0f) continue;
            float excess = static_cast<float>(std::max(0.0, measured[n - 1] - model[n - 1]));
            bool used[kTLComponentSlots] = {};
            while (excess >= 1.0f) {
              const int c = TLPickComponent(records[k], ch, used, excess);
              if (c < 0) break;
              float& a = Amplitude(records[k]->components[c], ch);
              const float x = std::min(a, excess);
              a -= x;
              excess -= x;
            }
          }
        }
      });
}

// Sorts each record's components by descending amplitude, then shortens the list. Records with
// fewer than two components are left as they are.
void TLPruneComponents(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) {
      TLPartialFrame* r = records[s];
      if (r->componentCount < 2) continue;
      for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k + 1 < r->componentCount; ++k) {
          if (TLComponentAmplitude(r, k + 1) > TLComponentAmplitude(r, k)) {
            std::swap(r->components[k], r->components[k + 1]);
            swapped = true;
          }
        }
      }
      // Relative limit with a floor of 1: a strongest component of 1000 gives about 17.8, while
      // one of 50 would give 0.89 and falls back to 1.
      const float limit = std::max(1.0f, TLComponentAmplitude(r, 0) * 0.0177827941f);
      for (int k = 1; k < r->componentCount; ++k) {
        // Thanks to the sort, everything after the first weak component is weak too, so cutting
        // the count is enough.
        if (TLComponentAmplitude(r, k) <= limit) {
          r->componentCount = static_cast<uint8_t>(k);
          break;
        }
      }
      r->componentCount = static_cast<uint8_t>(std::min<int>(r->componentCount, 5));
    }
  }
}

// The lists must be built first because every later step reads its records through them. Without
// shared component slots the moving and clipping are skipped and only the pruning and pans remain.
void TLAttributeSharedLevels(TLPartialContext* pc, int32_t first, int32_t end) {
  TLBuildFramePartialLists(pc, false);
  if (g_TLSharedComponents > 0) {
    TLMoveModelExcess(pc, first, end);
    TLClipHighHarmonics(pc, first, end);
  }
  TLPruneComponents(pc, first, end);
  // Records emptied by the moves drop their weak components.
  const int32_t listEnd = ListEnd(pc, end);
  for (int32_t f = first; f < listEnd; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) PruneWeak(records[s]);
  }
  // Runs last so that the pans are set after the component levels have stopped changing.
  TLSetNotePans(pc, first, end);
}
