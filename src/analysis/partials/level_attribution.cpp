// Shared-partial level attribution and the note models and coincidence tests it uses.
#include "analysis/partials/level_attribution.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/amplitude_sharing.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"
#include "song/unit_conversion.h"

namespace {

// Harmonic n sits at index n - 1 in the per-note arrays, and harmonics outside 1..48 are skipped
// wherever these arrays are filled or read.
constexpr int kHarmonics = 48;

int32_t Frames(double seconds) { return TLFramesRounded(seconds); }

// The pitch of a fundamental; 0 for silence.
float Pitch(float f) { return f > 0.0f ? FrequencyToPitch(f, 440.0) : 0.0f; }

// Any channel other than 0 selects the second set of fields, so the code below can be written once
// and run per channel.
float& Amplitude(TLPartialComponent& c, int ch) { return ch == 0 ? c.amplitude1 : c.amplitude2; }
float Amplitude(const TLPartialComponent& c, int ch) { return ch == 0 ? c.amplitude1 : c.amplitude2; }
float& Phase(TLPartialComponent& c, int ch) { return ch == 0 ? c.phase1 : c.phase2; }
float& Frequency(TLPartialComponent& c, int ch) { return ch == 0 ? c.frequency1 : c.frequency2; }
float Frequency(const TLPartialComponent& c, int ch) { return ch == 0 ? c.frequency1 : c.frequency2; }
// The model level cache of a channel: channel 0 lives in the link-cost field.
float& ModelLevel(TLPartialFrame* r, int ch) { return ch == 0 ? r->linkCost : r->modelLevel2; }

// Invalidates the model caches that a change of the record at `slot` affects.
void InvalidateNote(TLPartialFrame* const* records, int32_t slot, int32_t first, int32_t last, int ch) {
  // Without a record list there are no cached values to clear, so a null list is accepted.
  if (records == nullptr) return;
  for (int32_t s = first; s <= last; ++s) {
    // Most limits in TLHarmonicEnvelope look at most two harmonics to either side, so only the
    // level model and own share of slots that close are cleared.
    if (std::abs(s - slot) <= 2) {
      ModelLevel(records[s], ch) = -1.0f;
      records[s]->ownShare[ch] = -1.0f;
    }
    // Room comes from a model fitted over the whole run, so a change at one slot makes it stale
    // for every slot of the note.
    records[s]->room[ch] = -1.0f;
  }
}

// After level was added to r: the explained level of every record within a semitone is stale.
void InvalidateWithinSemitone(TLPartialFrame* const* records, int32_t count, const TLPartialFrame* r,
                              int ch) {
  // The divisor is 12 / ln 2, which turns the frequency into the width of a semitone in Hz there:
  // about 25.4 Hz at 440 Hz.
  const float fr = Frequency(r->components[0], ch);
  for (int32_t s = 0; s < count; ++s) {
    if (std::fabs(Frequency(records[s]->components[0], ch) - fr) < fr / 17.3171539f)
      records[s]->explained[ch] = -1.0f;
  }
}

// Sets every cached model value in the frame range to -1, the mark for "not computed yet". Readers
// test for a negative value and compute on demand, so a real result must never be negative. The
// range must lie within the lists.
void ResetModelFields(TLPartialContext* pc, int32_t first, int32_t end) {
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) {
      TLPartialFrame* r = records[s];
      r->linkCost = r->modelLevel2 = -1.0f;
      for (int ch = 0; ch < 2; ++ch) r->ownShare[ch] = r->room[ch] = r->explained[ch] = -1.0f;
    }
  }
}

// The first list slot of note `id` at job frame f, or -1.
int32_t FindNote(TLPartialContext* pc, int32_t f, uint32_t id) {
  // Windows around a frame can reach past either end of the lists, so such frames answer "not
  // found" instead of indexing outside them.
  if (f < 0 || f >= pc->lists.frames) return -1;
  const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
  TLPartialTrack** tracks = pc->lists.TracksAt(f);
  for (int32_t s = 0; s < count; ++s) {
    if (tracks[s]->noteId == id) return s;
  }
  return -1;
}

// Frames past the block's end still have partials up to the look-ahead, and windows may read them,
// but never beyond the lists.
int32_t AnalysedEnd(const TLPartialContext* pc) {
  return std::min(pc->lists.frames, pc->spectral->endFrame + g_TLAnalysis.lookAheadFrames);
}

// The level of a partial in one channel is the plain sum over its components, since sharing may
// have split one partial over several of them.
float ChannelSum(const TLPartialFrame* r, int ch) {
  float sum = 0.0f;
  for (int k = 0; k < r->componentCount; ++k) sum += Amplitude(r->components[k], ch);
  return sum;
}

// Only the value 3 makes the sweeps handle two channels separately. For any other value they work
// on channel 0 alone.
int Channels() { return g_TLAnalysisChannels == 3 ? 2 : 1; }

// Measured channel sums of a note run by harmonic number and its model (the shared amplitudes).
void RunModel(const TLAnalysisSettings& settings, TLPartialTrack* const* tracks,
              TLPartialFrame* const* records, int32_t lo, int32_t hi, int ch, double* measured,
              double* model) {
  // Levels are added rather than assigned, so two partials of the run with the same harmonic
  // number count together. The model is then fitted to all 48 harmonics with the f0 of the run's
  // first track.
  std::fill(measured, measured + kHarmonics, 0.0);
  for (int32_t k = lo; k <= hi; ++k) {
    const int n = tracks[k]->harmonic;
    if (n >= 1 && n <= kHarmonics) measured[n - 1] += ChannelSum(records[k], ch);
  }
  TLShareHarmonicAmplitudes(settings, measured, model, nullptr, kHarmonics, nullptr, tracks[lo]->f0, nullptr,
                            nullptr, 2, kHarmonics);
}

// Drops components whose level over both channels is below 1. It walks from the last one down, so
// shifting the rest forward skips none, and it stops at index 1, so component 0 stays even when
// silent. Levels 100, 0.4, 30 become 100, 30. With one channel, amplitude1 is doubled to stand for
// both.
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

// Ends the separate treatment of the channels that TLPrepareChannels began. With one channel the
// second set of fields becomes a copy of the first; otherwise frequency1 becomes the mean of both
// frequencies weighted by amplitude. Levels 300 at 440 Hz and 100 at 444 Hz give 441 Hz.
void TLMergeChannels(TLPartialContext* pc, int32_t first, int32_t end) {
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
          // The test above keeps a silent component from dividing by zero; its frequency stays as
          // it was.
          c.frequency1 =
              (c.amplitude1 * c.frequency1 + c.amplitude2 * c.frequency2) / (c.amplitude1 + c.amplitude2);
        }
      }
    }
  }
}

// Gives both channels the same starting frequency, so that merges can then shift each one on its
// own. It must run before any level is moved per channel, and TLMergeChannels afterwards. The
// caller has to clamp the range to the lists.
void TLPrepareChannels(TLPartialContext* pc, int32_t first, int32_t end) {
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

// Moves up to `amount` of the level of the partial at slot `from` (channel ch) into the one at
// slot `to`: returns what was moved.
float MovePieces(TLPartialTrack* const* tracks, TLPartialFrame* const* records, int32_t count, int32_t from,
                 int32_t to, int ch, float amount, float threshold) {
  // The destination's note range is needed only to clear the right caches when a piece is merged
  // in.
  int32_t first = 0;
  int32_t last = 0;
  TLNoteRange(tracks, count, to, &first, &last);
  TLPartialFrame* source = records[from];
  bool used[kTLComponentSlots] = {};
  float moved = 0.0f;
  // The loop ends even when pieces are refused: TLPickComponent marks each component it returns as
  // used and gives -1 once none is left.
  while (amount >= threshold) {
    const int k = TLPickComponent(source, ch, used, amount);
    if (k < 0) break;
    const float x = std::min(Amplitude(source->components[k], ch), amount);
    if (x < threshold) continue;
    float newAmplitude = 0.0f;
    if (TLMergeIntoComponent(records[to], ch, source, k, records, to, x, threshold, first, last, false,
                             &newAmplitude) == 255)
      continue;
    // The source loses the piece only after the destination has accepted it, so a refused merge
    // changes neither side and the total level is kept.
    Amplitude(source->components[k], ch) -= x;
    amount -= x;
    moved += x;
  }
  return moved;
}

// Calls visit(frame, tracks, records, count, lo, hi) for every note run [lo, hi] of every frame
// of [first, end) that lists two or more partials.
template <typename Visit>
void ForEachNoteRun(TLPartialContext* pc, int32_t first, int32_t end, Visit visit) {
  // Relies on the lists keeping the partials of a note next to each other. The step to hi + 1
  // lands on the first partial of the next note, so each run is visited once.
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    // A lone partial has no other note to share with, so the frame is skipped.
    if (count < 2) continue;
    TLPartialTrack** tracks = pc->lists.TracksAt(f);
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t lo = 0; lo < count;) {
      int32_t runFirst = 0;
      int32_t hi = 0;
      TLNoteRange(tracks, count, lo, &runFirst, &hi);
      visit(f, tracks, records, count, lo, hi);
      lo = hi + 1;
    }
  }
}

}  // namespace

// Widens from the slot in both directions while the note id stays the same, which finds the whole
// note only if its partials are adjacent in the list. The slot must be a valid index. Both results
// are inclusive.
void TLNoteRange(TLPartialTrack* const* tracks, int32_t count, int32_t slot, int32_t* first, int32_t* last) {
  const uint32_t id = tracks[slot]->noteId;
  int32_t lo = slot;
  int32_t hi = slot;
  while (lo > 0 && tracks[lo - 1]->noteId == id) --lo;
  while (hi + 1 < count && tracks[hi + 1]->noteId == id) ++hi;
  *first = lo;
  *last = hi;
}

// Uses the track's pooled inharmonicity, so the result can differ from a plain multiple of the
// fundamental.
float TLHarmonicFrequencyAt(const TLPartialTrack* track, float fundamentalHz) {
  return static_cast<float>(
      HarmonicPartialFrequency(track->kind, track->harmonic, track->pooledInharmonicity, fundamentalHz));
}

// Gathers the lowest and highest frequency the partial reaches within 0.15 s on either side of the
// frame, so vibrato or a glide widens the range that coincidence is tested against. The
// frequencies follow from the fundamental of each frame, not from measured components. If the
// window holds no frame of the track, all four values are 0.
float TLPartialPitchRange(int32_t frame, const TLPartialTrack* track, TLPitchRange* range) {
  const int32_t j = frame - track->firstFrame;
  const int32_t w = Frames(0.15);
  float lo = 0.0f;
  float hi = 0.0f;
  for (int32_t k = std::max(0, j - w); k <= std::min<int32_t>(track->frameCount - 1, j + w); ++k) {
    const float f = TLHarmonicFrequencyAt(track, track->frames[k].fundamental);
    // A low bound of 0 means that no frame has been taken yet.
    if (lo == 0.0f || f < lo) lo = f;
    hi = std::max(hi, f);
  }
  range->lowHz = lo;
  range->highHz = hi;
  range->lowPitch = Pitch(lo);
  range->highPitch = Pitch(hi);
  return range->highPitch;
}

// Works as an iterator: the search begins after *slot and leaves the match there, so calling again
// with the same variable gives the next match. When nothing is left it sets *slot to count and
// returns false. Only notes with a higher f0 qualify, so each pair of notes is seen from the lower
// one.
bool TLNextCoincidingPartial(TLPartialTrack* const* tracks, int32_t count, int32_t frame,
                             const TLPartialTrack* track, int32_t* slot, float* similarity,
                             const TLPitchRange& range) {
  const float lo = range.lowPitch;
  const float hi = range.highPitch;
  // The allowed pitch distance is 1.5 and grows for low partials, below a mean pitch of 45. At a
  // mean pitch of 34 it is 1.5 + 0.75 * 10 = 9.
  const float d = 1.5f + 0.75f * std::max(0.0f, (45.0f - (lo + hi) / 2.0f) / 1.1f);
  for (int32_t s = *slot + 1; s < count; ++s) {
    const TLPartialTrack* o = tracks[s];
    int32_t runFirst = 0;
    int32_t runLast = 0;
    // Partials of the same note never coincide with each other, so the whole run is jumped over.
    if (o->noteId == track->noteId) {
      TLNoteRange(tracks, count, s, &runFirst, &runLast);
      s = runLast;
      continue;
    }
    // A higher note reaches the same frequency with a smaller harmonic number: harmonic 3 of 110
    // Hz meets harmonic 2 of 165 Hz, both at 330 Hz.
    if (o->harmonic > track->harmonic) continue;
    if (o->f0 <= track->f0) {
      if (o->f0 >= 48.5f * track->f0) break;
      continue;
    }
    TLPitchRange other;
    TLPartialPitchRange(frame, o, &other);
    // Once a partial lies too far above, the rest of its note is skipped. This relies on the
    // harmonics of a run being in ascending order.
    if (other.lowPitch > hi + d) {
      TLNoteRange(tracks, count, s, &runFirst, &runLast);
      s = runLast;
      continue;
    }
    if (other.highPitch < lo - d) continue;
    float sim = 0.0f;
    // Overlapping ranges count as full similarity. Otherwise the gap between the nearest edges is
    // rated against d, and a rating of 0 lets the search go on.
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

// Limits each harmonic to what its neighbours support, so a single harmonic that sticks out is cut
// down. The first harmonic is its own limit. Levels 10, 50, 20, 0 give 10, 20, 20, 0: the second
// harmonic may reach only the larger of 10 and 20, and the excess of 30 is what sharing tries to
// explain. The count must not exceed 48.
void TLHarmonicEnvelope(const double* levels, double* envelope, int count) {
  if (count <= 0) return;
  double limits[kHarmonics] = {};
  auto l = [&](int i) { return i >= 0 && i < count ? levels[i] : 0.0; };
  limits[0] = levels[0];
  for (int i = 1; i < count; ++i) {
    double limit = 0.0;
    // Odd indices are the even harmonics, and these are held to the larger of the two adjacent
    // levels.
    if (i % 2 == 1) {
      limit = i + 1 < count ? std::max(l(i - 1), l(i + 1)) : l(i - 1);
      // Harmonics 12 and 9 (indices 11 and 8) can also support each other, but only up to the
      // level of the first harmonic.
      if (i == 11) limit = std::max(limit, std::min(l(8), limits[0]));
    } else {
      // Odd harmonics take support from the odd harmonics on both sides, and from an adjacent even
      // one only up to their own level.
      limit = l(i - 2);
      limit = std::max(limit, std::min(l(i - 1), l(i)));
      if (i + 1 < count) limit = std::max(limit, std::min(l(i), l(i + 1)));
      if (i + 2 < count) limit = std::max(limit, l(i + 2));
      if (i == 8 && count > 11) limit = std::max(limit, std::min(limits[0], l(11)));
    }
    limits[i] = limit;
  }
  // The envelope never exceeds the measured level, so measured minus envelope is never negative.
  for (int i = 0; i < count; ++i) envelope[i] = levels[i] == 0.0 ? 0.0 : std::min(limits[i], levels[i]);
}

// Decides whether two components can be one sinusoid: the phase difference, with the drift their
// frequency difference causes over one frame, must stay under a bound that tightens with level.
// Levels summing to 128 or less allow pi / 4, a sum of 1024 allows pi / 32. A frame period of 0
// selects the global one.
bool TLIsPhaseContinuous(float f1, float f2, float phase1, float phase2, float a, float b,
                         double framePeriod) {
  if (f1 == 0.0f || f2 == 0.0f) return false;
  const double p = framePeriod != 0.0 ? framePeriod : g_TLAnalysis.framePeriod;
  const double dp = static_cast<double>(phase2) - phase1;
  const double lhs = f1 * p * (std::fabs(2.0 * M_PI * p * (f2 - f1) + dp) + std::fabs(dp));
  return lhs < M_PI / std::max(4.0, (static_cast<double>(a) + b) / 32.0);
}

// Adds `amount` of a source component to the destination, in an existing component that fits or in
// a new one. Returns the component index, or 255 with the destination unchanged. The source is not
// reduced: that is the caller's task, as is clearing the explained levels of other notes nearby.
int TLMergeIntoComponent(TLPartialFrame* destination, int ch, const TLPartialFrame* source,
                         int sourceComponent, TLPartialFrame* const* records, int32_t destinationSlot,
                         float amount, float threshold, int32_t first, int32_t last, bool measuredSlotsOnly,
                         float* newAmplitude) {
  const TLPartialComponent& src = source->components[sourceComponent];
  // A copy is needed because the accessors for phase exist only for components that can be
  // written.
  TLPartialComponent srcCopy = src;
  int found = -1;
  for (int k = 0; k < destination->componentCount; ++k) {
    TLPartialComponent& d = destination->components[k];
    // A component below level 1 in this channel counts as empty and takes any source; a louder one
    // must continue the same phase.
    if (Amplitude(d, ch) < 1.0f || TLIsPhaseContinuous(Frequency(d, ch), Frequency(srcCopy, ch), Phase(d, ch),
                                                       Phase(srcCopy, ch), Amplitude(d, ch), amount, 0.0)) {
      found = k;
      break;
    }
  }
  // A caller can confine the merge to the slots meant for measured components, leaving the extra
  // slots for shared level free.
  const int allowed =
      std::min(kTLComponentSlots,
               measuredSlotsOnly ? g_TLMeasuredComponents : g_TLMeasuredComponents + g_TLSharedComponents);
  if (found < 0) {
    const int room = allowed - destination->componentCount;
    if (room <= 0) return 255;
    // The fewer slots are left, the more level a new component needs. With a threshold of 64,
    // three free slots require 72, two require 192 and the last one 320.
    float raised = threshold;
    if (room == 3) raised += 8.0f;
    if (room == 2) raised += 128.0f;
    if (room == 1) raised += 256.0f;
    if (amount < raised) return 255;
    found = destination->componentCount;
    TLPartialComponent& d = destination->components[found];
    d = TLPartialComponent{};
    // Marks the new component as having no phase, so the code below copies the source's phase and
    // frequency instead of averaging with empty values.
    Phase(d, ch) = kTLNoPhase;
    if (g_TLAnalysisChannels > 1) Phase(d, 1 - ch) = kTLNoPhase;
    // An empty record has no pan of its own and takes over that of the source.
    if (destination->componentCount == 0) destination->pan = source->pan;
    ++destination->componentCount;
  }
  TLPartialComponent& d = destination->components[found];
  const float a = Amplitude(d, ch);
  if (Phase(d, ch) != kTLNoPhase) {
    // Phase and frequency are averaged by level. With 300 present at 440 Hz and 100 added at 444
    // Hz, m is 0.75 and the result 441 Hz. A silent component gives m = 0 and takes the source's
    // values.
    const double m = a / (a + amount);
    Phase(d, ch) = static_cast<float>(TLInterpolatePhase(Phase(d, ch), Phase(srcCopy, ch), m));
    Frequency(d, ch) = static_cast<float>((1.0 - m) * Frequency(srcCopy, ch) + m * Frequency(d, ch));
  } else {
    Phase(d, ch) = Phase(srcCopy, ch);
    Frequency(d, ch) = Frequency(srcCopy, ch);
  }
  Amplitude(d, ch) = a + amount;
  if (newAmplitude != nullptr) *newAmplitude = a + amount;
  // The added level changes the destination note's model, so its cached values are cleared here,
  // for this channel only.
  InvalidateNote(records, destinationSlot, first, last, ch);
  return found;
}

// Prefers the smallest unused component that can supply the whole amount, and otherwise the
// largest one below it, which keeps the number of pieces low. From levels 500, 120 and 40, an
// amount of 100 picks 120, while 600 picks 500 first. The pick is marked as used even if the
// caller then rejects it.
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

// Returns 0 for a fundamental that stays constant within 0.15 s around the frame and rises to 1 as
// its pitch range reaches the tolerance, so a larger value means more movement. A track without
// frames gives 0.
float TLNoteSteadiness(int32_t frame, const TLPartialTrack* track, float* tolerance) {
  const int32_t n = track->frameCount;
  const int32_t j = std::clamp(frame - track->firstFrame, 0, std::max(0, n - 1));
  const int32_t w = Frames(0.15);
  float lo = 0.0f;
  float hi = 0.0f;
  for (int32_t k = std::max(0, j - w); k <= std::min(n - 1, j + w); ++k) {
    const float f = track->frames[k].fundamental;
    if (k == std::max(0, j - w) || f < lo) lo = f;
    hi = std::max(hi, f);
  }
  const float fj = n > 0 ? track->frames[j].fundamental : 0.0f;
  // Low notes are allowed more pitch movement: the tolerance is 2 from pitch 45 upwards and 12 at
  // pitch 34.
  const float t = std::max((45.0f - Pitch(fj)) / 1.1f, 0.0f) + 2.0f;
  if (tolerance != nullptr) *tolerance = t;
  return std::min(1.0f, (Pitch(hi) - Pitch(lo)) / t);
}

void TLRecordChannelTotals(const TLPartialFrame* record, float totals[2]) {
  totals[0] = ChannelSum(record, 0);
  totals[1] = ChannelSum(record, 1);
}

// Fills two caches for every partial of the note at once: the model level, which is the
// neighbour-limited envelope, and the room, which is how far the measured level lies below the
// limit of the shared model.
void TLNoteHarmonicModel(const TLAnalysisSettings& settings, TLPartialTrack* const* tracks,
                         TLPartialFrame* const* records, int32_t count, int32_t slot, int ch) {
  int32_t lo = 0;
  int32_t hi = 0;
  TLNoteRange(tracks, count, slot, &lo, &hi);
  double measured[kHarmonics] = {};
  for (int32_t k = lo; k <= hi; ++k) {
    const int n = tracks[k]->harmonic;
    if (n >= 1 && n <= kHarmonics) measured[n - 1] += ChannelSum(records[k], ch);
  }
  double shared[kHarmonics];
  double limits[kHarmonics + 2] = {};
  TLShareHarmonicAmplitudes(settings, measured, shared, nullptr, kHarmonics, nullptr, tracks[slot]->f0,
                            nullptr, limits, 2, kHarmonics);
  double envelope[kHarmonics];
  TLHarmonicEnvelope(measured, envelope, kHarmonics);
  for (int32_t k = lo; k <= hi; ++k) {
    const int n = tracks[k]->harmonic;
    if (n < 1 || n > kHarmonics) continue;
    ModelLevel(records[k], ch) = static_cast<float>(envelope[n - 1]);
    // A harmonic already above its limit has no room; the floor at 0 also keeps the value apart
    // from the -1 that means "not computed".
    records[k]->room[ch] = static_cast<float>(std::max(0.0, limits[n - 1] - measured[n - 1]));
  }
}

// Averages the partial's room over the window, weighted by its level, so loud frames decide. Room
// 10 at level 300 and room 40 at level 100 give 7000 / 400 = 17.5.
float TLWindowDeficit(TLPartialContext* pc, int32_t frame, int32_t slot, int ch, int32_t halfWidth) {
  TLPartialTrack* track = pc->lists.TracksAt(frame)[slot];
  const int32_t j = frame - track->firstFrame;
  double weighted = 0.0;
  double levels = 0.0;
  for (int32_t k = std::max(0, j - halfWidth); k <= std::min<int32_t>(track->frameCount - 1, j + halfWidth);
       ++k) {
    TLPartialFrame* r = &track->frames[k];
    // Room is computed on demand, and one call fills it for the whole note in that frame.
    if (r->room[ch] < 0.0f) {
      const int32_t f = track->firstFrame + k;
      const int32_t s = f == frame ? slot : TLFindListSlot(pc, f, track);
      // Frames in which the partial is not listed, or the list points to another record, are left
      // out of the average.
      if (s < 0 || pc->lists.RecordsAt(f)[s] != r) continue;
      TLNoteHarmonicModel(pc->spectral->settings, pc->lists.TracksAt(f), pc->lists.RecordsAt(f),
                          pc->lists.counts[static_cast<size_t>(f)], s, ch);
    }
    const double a = ChannelSum(r, ch);
    weighted += r->room[ch] * a;
    levels += a;
  }
  // With no level in the window the weighted sum is 0 as well, so it is returned without dividing.
  return static_cast<float>(levels != 0.0 ? weighted / levels : weighted);
}

// Tells where the partial's level stands between a floor and the level expected of it, as a
// fraction from 0. With level 200, a floor of 150 and a window deficit of 100, the expected level
// is 300 and the share 50 / 150 = 1/3. If the expected level is not above the floor, the share is
// 0.
float TLPartialShare(TLPartialContext* pc, int32_t frame, int32_t slot, int ch, int32_t halfWidth,
                     float amount, float* floorLevel, float* expected) {
  const float d = TLWindowDeficit(pc, frame, slot, ch, halfWidth);
  TLPartialFrame* r = pc->lists.RecordsAt(frame)[slot];
  if (ModelLevel(r, ch) < 0.0f) {
    TLNoteHarmonicModel(pc->spectral->settings, pc->lists.TracksAt(frame), pc->lists.RecordsAt(frame),
                        pc->lists.counts[static_cast<size_t>(frame)], slot, ch);
  }
  const float e = ModelLevel(r, ch);
  const float s = ChannelSum(r, ch);
  // For fundamentals below 125 Hz the envelope is a weaker guide, so the lower bound shrinks in
  // proportion: at 62.5 Hz it is half the envelope.
  const float low = r->fundamental < 125.0f ? e * r->fundamental / 125.0f : e;
  // A giver passes the amount it would lose, and its floor is the level left afterwards. A
  // negative amount asks for a receiver's floor, which is the envelope itself.
  const float fl = amount >= 0.0f ? std::max(s - amount, low) : e;
  const float ex = d + s;
  if (floorLevel != nullptr) *floorLevel = fl;
  if (expected != nullptr) *expected = ex;
  return ex - fl > 0.0f ? std::max(s - fl, 0.0f) / (ex - fl) : 0.0f;
}

// Compares a note in one frame with its average over the window. `measured` receives the levels of
// this frame; `result` receives the average level when useLevels is set, and otherwise the excess
// over the average model level. Frames where another note explains the excess weigh less. Returns
// the last slot of the note, so the caller can go on with the next one.
int32_t TLNoteModelOverWindow(TLPartialContext* pc, int32_t frame, int32_t slot, double measured[2][48],
                              double result[2][48], int32_t halfWidth, bool useLevels) {
  TLPartialTrack** tracks = pc->lists.TracksAt(frame);
  TLPartialFrame** records = pc->lists.RecordsAt(frame);
  const int32_t count = pc->lists.counts[static_cast<size_t>(frame)];
  int32_t lo = 0;
  int32_t hi = 0;
  TLNoteRange(tracks, count, slot, &lo, &hi);
  const int channels = Channels();
  int hmax = 1;
  // Both channels are cleared although only the channels in use are filled, so the second one
  // reads as 0 otherwise.
  for (int ch = 0; ch < 2; ++ch) {
    std::fill(measured[ch], measured[ch] + kHarmonics, 0.0);
    std::fill(result[ch], result[ch] + kHarmonics, 0.0);
  }
  for (int32_t k = lo; k <= hi; ++k) {
    const int n = tracks[k]->harmonic;
    if (n < 1 || n > kHarmonics) continue;
    hmax = std::max(hmax, n);
    for (int ch = 0; ch < channels; ++ch) measured[ch][n - 1] += ChannelSum(records[k], ch);
  }
  const TLPartialTrack* note = tracks[slot];
  const uint32_t id = note->noteId;
  const int32_t first = std::max(frame - halfWidth, static_cast<int32_t>(note->firstFrame));
  const int32_t end = std::min({note->endFrame(), frame + halfWidth + 1, AnalysedEnd(pc)});
  for (int ch = 0; ch < channels; ++ch) {
    for (int32_t f = first; f < end; ++f) {
      const int32_t any = f == frame ? lo : FindNote(pc, f, id);
      if (any < 0) continue;
      TLPartialTrack** ft = pc->lists.TracksAt(f);
      TLPartialFrame** fr = pc->lists.RecordsAt(f);
      const int32_t fcount = pc->lists.counts[static_cast<size_t>(f)];
      int32_t flo = 0;
      int32_t fhi = 0;
      TLNoteRange(ft, fcount, any, &flo, &fhi);
      bool missing = false;
      int top = hmax;
      for (int32_t k = flo; k <= fhi; ++k) {
        // One stale record is enough to recompute the whole run, because each envelope value
        // depends on its neighbours. Frames with complete caches are reused.
        missing = missing || ModelLevel(fr[k], ch) < 0.0f || fr[k]->ownShare[ch] < 0.0f;
        top = std::max(top, std::min<int>(kHarmonics, ft[k]->harmonic));
      }
      if (!missing) continue;
      double levels[kHarmonics] = {};
      for (int32_t k = flo; k <= fhi; ++k) {
        const int n = ft[k]->harmonic;
        if (n >= 1 && n <= kHarmonics) levels[n - 1] += ChannelSum(fr[k], ch);
      }
      double envelope[kHarmonics] = {};
      TLHarmonicEnvelope(levels, envelope, top);
      for (int32_t k = flo; k <= fhi; ++k) {
        const int n = ft[k]->harmonic;
        if (n < 1 || n > kHarmonics) continue;
        TLPartialFrame* r = fr[k];
        ModelLevel(r, ch) = static_cast<float>(envelope[n - 1]);
        const double x = levels[n - 1] - envelope[n - 1];
        // A level within the envelope needs no explanation by other notes, so the note owns it
        // fully.
        if (x == 0.0) {
          r->ownShare[ch] = 1.0f;
          continue;
        }
        if (r->explained[ch] < 0.0f) {
          r->explained[ch] = 0.0f;
          TLPitchRange range;
          TLPartialPitchRange(f, ft[k], &range);
          // In the current frame the search can start after the note's own run. In other frames it
          // starts at the top of the list, and the note's own partials are skipped on the way.
          int32_t other = f == frame ? hi : -1;
          float sim = 0.0f;
          while (TLNextCoincidingPartial(ft, fcount, f, ft[k], &other, &sim, range)) {
            // What the coinciding partials of higher notes lack, scaled by how well they coincide,
            // could account for this excess.
            r->explained[ch] += TLWindowDeficit(pc, f, other, ch, halfWidth) * sim;
          }
        }
        // The own share is the part of the excess that stays unexplained: an excess of 80 with 20
        // explained gives 0.75, and with 80 or more explained it gives 0.
        r->ownShare[ch] = static_cast<float>(1.0 - std::min(1.0, r->explained[ch] / x));
      }
    }
    for (int32_t k = lo; k <= hi; ++k) {
      const TLPartialTrack* t = tracks[k];
      const int n = t->harmonic;
      if (n < 1 || n > kHarmonics) continue;
      double sum = 0.0;
      double weights = 0.0;
      double plain = 0.0;
      int32_t counted = 0;
      for (int32_t f = std::max<int32_t>(first, t->firstFrame); f < std::min(end, t->endFrame()); ++f) {
        TLPartialFrame* r = &t->frames[f - t->firstFrame];
        const double v = useLevels ? ChannelSum(r, ch) : ModelLevel(r, ch);
        const double share = r->ownShare[ch];
        // Records whose caches were never filled still hold -1 and must not enter the average.
        if (v < 0.0 || share < 0.0) continue;
        sum += v * share;
        weights += share;
        plain += v;
        ++counted;
      }
      // Where the note owns none of the level in any frame, every frame counts alike.
      const double average = weights > 0.0 ? sum / weights : counted > 0 ? plain / counted : 0.0;
      // Model levels 100 and 50 with shares 1 and 0.25 average to 112.5 / 1.25 = 90, so a measured
      // level of 120 leaves an excess of 30.
      result[ch][n - 1] = useLevels ? std::max(0.0, average) : std::max(0.0, measured[ch][n - 1] - average);
    }
  }
  return hi;
}

// When a note starts at this frame, some of its onset may already sit in the source partial one
// frame earlier. This moves that part into a new first frame of the destination note, or into the
// one an earlier call prepended. It applies only if the destination starts here without a
// prepended frame, or one frame before with one.
void TLExtendNoteBackward(TLPartialContext* pc, int32_t frame, int32_t sourceSlot, int32_t destinationSlot,
                          int ch, int component, float moved, float threshold) {
  if (moved < threshold) return;
  TLPartialTrack** tracks = pc->lists.TracksAt(frame);
  TLPartialFrame** records = pc->lists.RecordsAt(frame);
  const int32_t count = pc->lists.counts[static_cast<size_t>(frame)];
  const TLPartialTrack* p = tracks[sourceSlot];
  TLPartialTrack* q = tracks[destinationSlot];
  const int32_t a = frame - p->firstFrame;
  if (a < 1 || a >= p->frameCount) return;
  TLPartialFrame& before = p->frames[a - 1];
  if (before.componentCount <= component) return;
  const bool prepended = (q->frames[0].flags() & kTLFramePrepended) != 0;
  const bool startsHere = q->firstFrame == frame && !prepended;
  const bool startsBefore = q->firstFrame == frame - 1 && prepended;
  if (!startsHere && !startsBefore) return;
  // Only what rises above the source's own neighbouring frames is taken. With 300 in the frame
  // before, 120 left in this one and 100 two frames back, 180 is moved.
  float l = Amplitude(p->frames[a].components[component], ch);
  if (a >= 2 && p->frames[a - 2].componentCount > component)
    l = std::max(l, Amplitude(p->frames[a - 2].components[component], ch));
  const float u = std::max(0.0f, Amplitude(before.components[component], ch) - l);
  if (u < threshold) return;
  int32_t first = 0;
  int32_t last = 0;
  TLNoteRange(tracks, count, destinationSlot, &first, &last);
  if (startsBefore) {
    if (TLMergeIntoComponent(&q->frames[0], ch, &before, component, records, destinationSlot, u, threshold,
                             first, last, true, nullptr) != 255) {
      Amplitude(before.components[component], ch) -= u;
      InvalidateWithinSemitone(records, count, &q->frames[0], ch);
    }
    return;
  }
  Amplitude(before.components[component], ch) -= u;
  if (q->frameCount > kTLShortSlotFrames - 1 && !TLInLongPool(pc, q->frames) &&
      !TLHasFreeLongSlots(pc, last - first + 1))
    return;
  // Every partial of the note must have room for one more frame before any of them moves.
  for (int32_t s = first; s <= last; ++s) {
    const TLPartialTrack* t = tracks[s];
    // Partials of the note that start at another frame keep their start.
    if (t->firstFrame != frame) continue;
    const bool moves = TLInShortPool(pc, t->frames) && t->frameCount > kTLShortSlotFrames - 1;
    const int32_t capacity = moves ? pc->longSlotFrames : TLTrackFrameCapacity(pc, t->frames);
    if (t->frameCount + 1 > capacity) return;
  }
  for (int32_t s = first; s <= last; ++s) {
    TLPartialTrack* t = tracks[s];
    if (t->firstFrame != frame) continue;
    if (TLInShortPool(pc, t->frames) && t->frameCount > kTLShortSlotFrames - 1 && !TLMoveToLongPool(pc, t))
      return;
    // Shifts the frames up by one, starting at the end because the ranges overlap. Slot 0 then
    // still holds a copy of the old first frame, which serves as the base for the new one.
    std::copy_backward(t->frames, t->frames + t->frameCount, t->frames + t->frameCount + 1);
    TLPartialFrame& r = t->frames[0];
    // The copied cache values belong to the frame after this one, so they are cleared.
    r.linkCost = r.modelLevel2 = -1.0f;
    for (int c = 0; c < 2; ++c) r.ownShare[c] = r.room[c] = r.explained[c] = -1.0f;
    r.slotFlags[0] |= kTLFramePrepended;
    if (t == q) {
      r.componentCount = 1;
      r.components[0] = before.components[component];
      r.pan = before.pan;
      Amplitude(r.components[0], ch) = u;
      // Only one channel was moved, so the other starts silent; its own pass can add to it later
      // through the prepended flag.
      if (g_TLAnalysisChannels > 1) {
        Amplitude(r.components[0], 1 - ch) = 0.0f;
        Phase(r.components[0], 1 - ch) = 0.0f;
      }
    } else {
      // The other partials of the note get an empty frame, so the whole note starts together.
      r.componentCount = 0;
    }
    t->firstFrame = static_cast<int16_t>(t->firstFrame - 1);
    t->frameCount = static_cast<uint16_t>(t->frameCount + 1);
    // The shift, and a possible move to the long pool, left the lists pointing at the wrong
    // records, so they are redirected from this frame on. The new frame gets no list entry here;
    // that waits until the lists are rebuilt.
    for (int32_t f = frame; f < std::min(t->endFrame(), pc->lists.frames); ++f) {
      const int32_t at = TLFindListSlot(pc, f, t);
      if (at >= 0) pc->lists.RecordsAt(f)[at] = &t->frames[f - t->firstFrame];
    }
  }
}

namespace {

// One pass of the coincidence sweep. Returns the level moved.
float ShareCoincidingPass(TLPartialContext* pc, int32_t first, int32_t end, int32_t halfWidth,
                          float threshold, bool longForm, bool extend) {
  const int channels = Channels();
  // The model averages look halfWidth frames to either side, so channels and caches are prepared
  // beyond the range being swept.
  const int32_t modelFirst = std::max(0, first - halfWidth);
  const int32_t modelEnd = std::min(AnalysedEnd(pc), end + halfWidth);
  TLPrepareChannels(pc, modelFirst, modelEnd);
  ResetModelFields(pc, modelFirst, modelEnd);
  float moved = 0.0f;
  double measured[2][kHarmonics];
  double result[2][kHarmonics];
  for (int32_t b = first; b < std::min(end, pc->lists.frames); ++b) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(b)];
    if (count < 2) continue;
    TLPartialTrack** tracks = pc->lists.TracksAt(b);
    TLPartialFrame** records = pc->lists.RecordsAt(b);
    for (int32_t lo = 0; lo < count;) {
      const int32_t hi = TLNoteModelOverWindow(pc, b, lo, measured, result, halfWidth, longForm);
      const float u0 = TLNoteSteadiness(b, tracks[lo], nullptr);
      for (int32_t k = lo; k <= hi; ++k) {
        TLPartialTrack* from = tracks[k];
        const int n = from->harmonic;
        // The first harmonic keeps its level; only higher ones can be covering a partial of a
        // higher note.
        if (n <= 1 || n > kHarmonics) continue;
        float give[2] = {};
        for (int ch = 0; ch < 2; ++ch) {
          // With one channel, both entries take its value, so the sum tested against the threshold
          // has the same scale as with two.
          const int c = channels == 1 ? 0 : ch;
          // In the long form the surplus is the level above the partial's own average over the
          // window; otherwise the model call already returned the excess.
          give[ch] = static_cast<float>(longForm ? measured[c][n - 1] - result[c][n - 1] : result[c][n - 1]);
        }
        if (give[0] + give[1] < threshold) continue;
        TLPitchRange range;
        TLPartialPitchRange(b, from, &range);
        int32_t slot = hi;
        float sim = 0.0f;
        while (TLNextCoincidingPartial(tracks, count, b, from, &slot, &sim, range)) {
          const float u1 = TLNoteSteadiness(b, tracks[slot], nullptr);
          // Ranges from -1 to 1 and is positive when the receiving note's pitch moves more than
          // the giver's.
          const float d = u1 - u0;
          int32_t oFirst = 0;
          int32_t oLast = 0;
          TLNoteRange(tracks, count, slot, &oFirst, &oLast);
          float totals[2];
          TLRecordChannelTotals(records[slot], totals);
          for (int ch = 0; ch < channels; ++ch) {
            const float amount = give[ch];
            if (longForm && amount < 1.0f) continue;
            const float s1 = TLPartialShare(pc, b, k, ch, halfWidth, amount, nullptr, nullptr);
            float floorO = 0.0f;
            float expectedO = 0.0f;
            const float s2 = TLPartialShare(pc, b, slot, ch, halfWidth, -1.0f, &floorO, &expectedO);
            // Sets how far the receiver is filled between its floor and its expected level. Equal
            // movement gives the mean of both shares. With a mean of 0.4, d = -0.5 lowers it to
            // 0.2 and d = 0.5 raises it to 0.7.
            const float a =
                d < 0.0f ? (s1 + s2) * (d + 1.0f) / 2.0f : 1.0f - (1.0f - (s1 + s2) / 2.0f) * (1.0f - d);
            // The distance from the receiver's present level to that target. A floor of 100, an
            // expected level of 300 and a = 0.5 make the target 200, so a level of 120 leaves room
            // for 80.
            const float room = (expectedO - floorO) * a + floorO - totals[ch];
            // The similarity scales the room in the long form and the capped amount otherwise.
            // Room 100, amount 60 and similarity 0.5 give 50 in the long form and 30 in the other.
            float v = longForm ? std::min(room * sim, amount) : std::min(room, amount) * sim;
            if (v < threshold) continue;
            bool used[kTLComponentSlots] = {};
            for (;;) {
              const int c = TLPickComponent(records[k], ch, used, v);
              if (c < 0) break;
              const float x = std::min(Amplitude(records[k]->components[c], ch), v);
              if (x < threshold) continue;
              if (TLMergeIntoComponent(records[slot], ch, records[k], c, records, slot, x, threshold, oFirst,
                                       oLast, !longForm, nullptr) == 255)
                continue;
              // The merge cleared only the receiver's own note; other notes that counted on the
              // room of this partial are cleared here.
              InvalidateWithinSemitone(records, count, records[slot], ch);
              Amplitude(records[k]->components[c], ch) -= x;
              v -= x;
              // In the long form the surplus is used up from one receiver to the next.
              if (longForm) give[ch] -= x;
              // Comes after the subtraction, because the extension compares the frame before with
              // what the source still holds here. It may relocate records, which is why records[k]
              // and records[slot] are read anew on each use.
              if (extend) TLExtendNoteBackward(pc, b, k, slot, ch, c, x, threshold);
              moved += x;
              if (v < threshold) break;
            }
          }
          PruneWeak(records[k]);
        }
      }
      lo = hi + 1;
    }
  }
  TLMergeChannels(pc, modelFirst, modelEnd);
  return moved;
}

}  // namespace

// Sweeps from coarse to fine: large pieces are placed first with a threshold of 64, then 16, then
// 1. From the third pass on it stops once a pass moves less than 256, and after six passes at the
// latest. Only the first pass extends notes backwards.
void TLShareCoincidingLevels(TLPartialContext* pc, int32_t first, int32_t end, bool singlePass) {
  const int32_t v = Frames(0.025);
  for (int pass = 1; pass <= (singlePass ? 1 : 6); ++pass) {
    const float threshold = pass == 1 ? 64.0f : pass == 2 ? 16.0f : 1.0f;
    const float moved = ShareCoincidingPass(pc, first, end, v, threshold, false, pass == 1);
    if (pass >= 3 && moved < 256.0f) break;
  }
}

// A single sweep with a wide window of 0.15 s to either side. It compares a partial with its own
// average level instead of the harmonic model, which catches short swells caused by another note.
void TLShareCoincidingLevelsLong(TLPartialContext* pc, int32_t first, int32_t end) {
  ShareCoincidingPass(pc, first, end, Frames(0.15), 1.0f, true, false);
}

// Hands the level above the shared harmonic model to coinciding partials of higher notes, within
// each frame alone and without a window.
void TLMoveModelExcess(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  TLPrepareChannels(pc, first, end);
  double measured[kHarmonics];
  double model[kHarmonics];
  ForEachNoteRun(
      pc, first, end,
      [&](int32_t f, TLPartialTrack** tracks, TLPartialFrame** records, int32_t count, int32_t lo,
          int32_t hi) {
        for (int ch = 0; ch < Channels(); ++ch) {
          RunModel(pc->spectral->settings, tracks, records, lo, hi, ch, measured, model);
          for (int32_t k = lo; k <= hi; ++k) {
            const int n = tracks[k]->harmonic;
            if (n <= 1 || n > kHarmonics) continue;
            float t = static_cast<float>(std::max(0.0, measured[n - 1] - model[n - 1]));
            if (t < 1.0f) continue;
            TLPitchRange range;
            TLPartialPitchRange(f, tracks[k], &range);
            int32_t slot = hi;
            float sim = 0.0f;
            // Each partner is offered the remaining excess scaled by similarity: with 80 left and
            // a similarity of 0.5 it is offered 40, and only what it accepts is deducted before
            // the next partner.
            while (t >= 1.0f && TLNextCoincidingPartial(tracks, count, f, tracks[k], &slot, &sim, range)) {
              if (sim * t < 1.0f) continue;
              t -= MovePieces(tracks, records, count, k, slot, ch, sim * t, 1.0f);
            }
          }
        }
      });
  TLMergeChannels(pc, first, end);
}

// Removes level instead of moving it: above harmonic 16 and from 3000 Hz up, whatever exceeds the
// model is discarded. It runs after the sharing steps, so other notes have had their chance to
// take the excess.
void TLClipHighHarmonics(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  double measured[kHarmonics];
  double model[kHarmonics];
  ForEachNoteRun(
      pc, first, end,
      [&](int32_t, TLPartialTrack** tracks, TLPartialFrame** records, int32_t, int32_t lo, int32_t hi) {
        bool anyHigh = false;
        for (int32_t k = lo; k <= hi && !anyHigh; ++k) anyHigh = tracks[k]->harmonic > 16;
        // Both channels are clipped even with one channel in use, because the second set of fields
        // then holds a copy that must stay in step.
        for (int ch = 0; ch < 2 && anyHigh; ++ch) {
          RunModel(pc->spectral->settings, tracks, records, lo, hi, ch, measured, model);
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
              // The amplitude is reduced through the reference, so the record itself changes; the
              // component stays in place even at 0 and is pruned later.
              a -= x;
              excess -= x;
            }
          }
        }
      });
}

void TLPruneComponents(TLPartialContext* pc, int32_t first, int32_t end) {
  end = ListEnd(pc, end);
  for (int32_t f = first; f < end; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t s = 0; s < count; ++s) {
      TLPartialFrame* r = records[s];
      if (r->componentCount < 2) continue;
      // Sorts the components by falling level, so that the cut below can simply shorten the count.
      for (bool swapped = true; swapped;) {
        swapped = false;
        for (int k = 0; k + 1 < r->componentCount; ++k) {
          if (TLComponentAmplitude(r, k + 1) > TLComponentAmplitude(r, k)) {
            std::swap(r->components[k], r->components[k + 1]);
            swapped = true;
          }
        }
      }
      // With a strongest component of 1000, everything at or below about 17.8 goes; the limit
      // never drops below 1.
      const float limit = std::max(1.0f, TLComponentAmplitude(r, 0) * 0.0177827941f);
      for (int k = 1; k < r->componentCount; ++k) {
        if (TLComponentAmplitude(r, k) <= limit) {
          r->componentCount = static_cast<uint8_t>(k);
          break;
        }
      }
      r->componentCount = static_cast<uint8_t>(std::min<int>(r->componentCount, 5));
    }
  }
}

// Runs the steps in the order they depend on: lists first, then the short sweep, the model excess,
// the long sweep, the clipping, and finally pruning and pans, which need the final levels. Without
// slots for shared components only the pruning and the pans remain.
void TLAttributeSharedLevels(TLPartialContext* pc, int32_t first, int32_t end) {
  TLBuildFramePartialLists(pc, false);
  if (g_TLSharedComponents > 0) {
    TLShareCoincidingLevels(pc, first, end, false);
    // The first sweep may have started notes a frame earlier.
    TLBuildFramePartialLists(pc, false);
    TLMoveModelExcess(pc, first, end);
    TLShareCoincidingLevelsLong(pc, first, end);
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
  TLSetNotePans(pc, first, end);
}
