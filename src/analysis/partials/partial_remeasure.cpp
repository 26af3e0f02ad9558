// Re-measurement of the block's harmonic partials with neighbours subtracted.
#include "analysis/partials/partial_remeasure.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/frame/sinusoid_measure.h"
#include "analysis/frame/spectra.h"
#include "analysis/frame/spectral_levels.h"

namespace {

// Measures the levels and phases of a block's harmonic partials from the strongest to the weakest,
// taking measured ones out of the signal before weaker neighbours are measured.
// TLRemeasurePartials drives it: tracks are smoothed and reset, their records enter a queue sorted
// by priority, and each round picks a component, subtracts waiting neighbours, measures, and puts
// the result in line for subtraction. A record with more components to measure goes back into the
// queue at a lower rank. The steps share the records' slotFlags and linkCost, the two queues and
// the working signal, so their order matters. Afterwards the block's records become final and
// short low peaks are cut.
constexpr uint32_t kFrameMask = 0x00FFFFFFu;

int32_t Frames(double seconds) { return TLFramesRounded(seconds); }

// Tracks that are closed, have no frames or are of another kind take no part in these passes.
bool IsHarmonicTrack(const TLPartialTrack& t) {
  return (t.flags & kTLTrackClosed) == 0 && t.frames != nullptr && t.kind == 1;
}

// A final record keeps its stored components. It still passes through the queue so that it can be
// subtracted, but it is never measured again.
bool IsFinal(const TLPartialFrame& r) { return (r.flags() & kTLFrameFinal) != 0; }

float Level(const TLPartialFrame& r, int k = 0) { return TLComponentAmplitude(&r, k); }

// Zero has no logarithm, so silence gets a fixed value far below any real level. Full scale 32767
// gives 0 dB, level 1 about -90.3 dB.
double Db(float level) { return level > 0.0f ? 20.0 * std::log10(level / 32767.0) : -193.0; }

// The low 24 bits hold the list position, the top 8 the component, so component 2 adds 0x02000000.
// The slot must be below kTLFrameListSlots and the position below 16777216, or Resolve gets
// another record back.
uint32_t Pack(int32_t frame, int32_t slot, int component = 0) {
  return (static_cast<uint32_t>(frame * kTLFrameListSlots + slot) & kFrameMask) |
         (static_cast<uint32_t>(component) << 24);
}
int ComponentOf(uint32_t e) { return static_cast<int>(e >> 24); }

// The handled flag is kept per component in slotFlags[h], while the closed flag applies to the
// whole record and sits in slotFlags[0] only.
bool Handled(const TLPartialFrame& r, int h) { return (r.slotFlags[h] & kTLFrameHandled) != 0; }
bool Closed(const TLPartialFrame& r) { return (r.slotFlags[0] & kTLFrameClosed) != 0; }

// Iterative quicksort of packed entries by the records' priorities, largest first (first element
// as pivot, explicit stacks).
void SortQueue(TLPartialContext* pc, uint32_t* queue, int32_t count) {
  if (count < 2) return;
  // Reads linkCost through the frame lists, so both must be ready before sorting and stay
  // unchanged during it.
  auto priority = [&](uint32_t e) {
    const int32_t frame = static_cast<int32_t>((e & kFrameMask) / kTLFrameListSlots);
    const int32_t slot = static_cast<int32_t>((e & kFrameMask) % kTLFrameListSlots);
    return pc->lists.RecordsAt(frame)[slot]->linkCost;
  };
  int32_t* lowStack = pc->sortLow.data();
  int32_t* highStack = pc->sortHigh.data();
  const int32_t capacity = static_cast<int32_t>(pc->sortLow.size());
  int32_t top = 0;
  lowStack[top] = 0;
  highStack[top] = count - 1;
  ++top;
  while (top > 0) {
    --top;
    int32_t lo = lowStack[top];
    int32_t hi = highStack[top];
    // The loop carries on with the smaller part and stacks the larger one, so the stacks hold only
    // about log2(count) ranges at a time, some 20 for a million entries.
    while (lo < hi) {
      const float pivot = priority(queue[lo]);
      int32_t i = lo;
      for (int32_t j = lo + 1; j <= hi; ++j) {
        // Larger priorities gather at the front. With 5, 8, 3, 9 the pivot is 5; 8 stays, 9
        // changes places with 3, and the final swap gives 9, 8, 5, 3 with the pivot at its final
        // place. Equal priorities go behind the pivot, so ties keep no fixed order.
        if (priority(queue[j]) > pivot) std::swap(queue[++i], queue[j]);
      }
      std::swap(queue[lo], queue[i]);
      // Recurse into the smaller part by pushing the larger one.
      if (i - lo < hi - i) {
        if (top < capacity) {
          lowStack[top] = i + 1;
          highStack[top] = hi;
          ++top;
        }
        hi = i - 1;
      } else {
        if (top < capacity) {
          lowStack[top] = lo;
          highStack[top] = i - 1;
          ++top;
        }
        lo = i + 1;
      }
    }
  }
}

// A queue entry with its pointers looked up. The frame is a job frame; the index into
// track->frames is frame - track->firstFrame.
struct Entry {
  TLPartialTrack* track = nullptr;
  TLPartialFrame* record = nullptr;
  int32_t frame = 0;
  int32_t slot = 0;
  int component = 0;
};

// Undoes Pack by division and remainder. The result depends on the current frame lists, so packed
// entries lose their meaning once the lists are rebuilt.
Entry Resolve(TLPartialContext* pc, uint32_t e) {
  const int32_t frame = static_cast<int32_t>((e & kFrameMask) / kTLFrameListSlots);
  const int32_t slot = static_cast<int32_t>((e & kFrameMask) % kTLFrameListSlots);
  return Entry{pc->lists.TracksAt(frame)[slot], pc->lists.RecordsAt(frame)[slot], frame, slot,
               ComponentOf(e)};
}

// The level of component h (0 when the record has fewer components).
float ComponentLevel(const TLPartialFrame& r, int h) { return h < r.componentCount ? Level(r, h) : 0.0f; }

// Priority of a queue entry: the sorted priority for component 0; for a later component of a
// final record its level, else the level of the component before it lowered by 10 dB.
float EntryPriority(TLPartialContext* pc, uint32_t e) {
  const Entry entry = Resolve(pc, e);
  if (entry.component == 0) return entry.record->linkCost;
  if (IsFinal(*entry.record)) return ComponentLevel(*entry.record, entry.component);
  // The component is not measured yet, so its rank is an estimate: after a level of 1000 the next
  // one ranks at 316. TLRemeasurePartials passes the same value to Requeue, which keeps the queue
  // order consistent.
  return TLMeasurePriority(ComponentLevel(*entry.record, entry.component - 1) * 0.316227766f,
                           entry.track->harmonic);
}

// Re-queues the record's entry (searched from the queue position on) for component h with
// priority p: the entries behind it that rank at least as high move up one place.
void Requeue(TLPartialContext* pc, int32_t position, int32_t queued, int32_t frame, int32_t slot, int h,
             float p) {
  uint32_t* queue = pc->measureQueue.data();
  // The key leaves out the component, because a record has one entry in the queue whichever
  // component it is waiting for.
  const uint32_t key = Pack(frame, slot) & kFrameMask;
  int32_t i = position;
  while (i < queued && (queue[i] & kFrameMask) != key) ++i;
  if (i >= queued) return;
  // With p = 316 and 400, 350, 200 behind the entry, 400 and 350 move up and the entry lands in
  // front of 200. Entries of equal rank go first.
  while (i + 1 < queued && EntryPriority(pc, queue[i + 1]) >= p) {
    queue[i] = queue[i + 1];
    ++i;
  }
  queue[i] = Pack(frame, slot, h);
}

// Subtracts the queued components that lie within an octave of fc (3 Hz inside each bound) in
// the frames of fc's measurement segment around `frame`, except the track's own.
void TLSubtractQueuedNeighbours(TLPartialContext* pc, int32_t* subtractCount, const TLPartialTrack* own,
                                int32_t frame, float fc, int h) {
  const TLSegmentFrames seg = TLMeasureSegmentFrames(nullptr, frame, 0, false, fc);
  // Starts one frame before the segment. TLRemeasurePartials allows for the same extra frame when
  // it queues records from before the block.
  const int32_t first = seg.frames.first - 1;
  const int32_t end = seg.frames.end;
  int32_t kept = 0;
  for (int32_t i = 0; i < *subtractCount; ++i) {
    const uint32_t e = pc->subtractQueue[static_cast<size_t>(i)];
    const Entry entry = Resolve(pc, e);
    const float f = entry.record->components[entry.component].frequency1;
    // Taking out the track's own component h or higher in nearby frames would remove the very
    // sinusoid to be measured. Its components below h do go, so that component h is measured on
    // what they leave over.
    const bool ownHigher = entry.track == own && entry.component >= h;
    // For fc = 440 Hz this takes frequencies between 223 and 877 Hz.
    if (entry.frame >= first && entry.frame < end && !ownHigher && f > 0.5f * fc + 3.0f &&
        f < 2.0f * fc - 3.0f) {
      TLSubtractPartialFrame(pc, entry.track, entry.frame - entry.track->firstFrame, entry.component);
      continue;
    }
    // Entries out of reach stay in order for a later measurement; subtracted ones leave the queue,
    // so none is subtracted twice.
    pc->subtractQueue[static_cast<size_t>(kept++)] = e;
  }
  *subtractCount = kept;
}

// Measures component e.component of the record on the working signal (with neighbours already
// subtracted) and writes it back.
// Frequency step of a component's relocation: the same fraction of the frequency as the search
// that creates the frame's sinusoids.
constexpr float kRelocateResolutionDivisor = 17732.766f;

// Moves a further component onto the strongest sinusoid within 7 Hz of its guide in the signal
// left after the components before it (the trajectory from the target frame on moves with it).
// Returns the new guide, or the old one when the search finds nothing.
float RelocateComponent(const TLAnalysisContext* ctx, int32_t frame, const TLSegmentFrames& seg,
                        double* track, float guide) {
  const TLAnalysisParams& a = g_TLAnalysis;
  const float low = std::max(guide - 7.0f, a.minAnalysisFrequency);
  const float high = std::min(guide + 7.0f, a.maxAnalysisFrequency);
  // The range is empty when the guide lies 7 Hz or more outside the analysis limits.
  if (!(high > low)) return guide;
  TLSinusoidProbe probe;
  probe.band = TLChooseDecimationBand(false, guide);
  probe.segmentStart = seg.segment.start;
  probe.segmentEnd = seg.segment.end;
  std::copy(track, track + kTLChirpFrames, probe.chirp);
  // The step grows with frequency: a guide of 440 Hz is searched from 433 to 447 Hz in steps of
  // about 0.024 Hz.
  TLRefineFrequency(ctx->bank, frame, probe, 1, low, high, low / kRelocateResolutionDivisor, 0.0);
  if (!(probe.amplitude > 0.0) || !(probe.frequency > 0.0f)) return guide;
  const double shift = probe.frequency - guide;
  for (int32_t i = std::max(0, frame - seg.frames.first); i < kTLChirpFrames; ++i) {
    // Zero marks a frame without a known frequency and must stay zero, since
    // TLMeasurePartialComponent tests for it.
    if (track[i] != 0.0) track[i] += shift;
  }
  return probe.frequency;
}

// Builds the frequency path of the partial over the segment, passes it to the probe as one chirp
// per frame and stores the measured level and phase in component h. Earlier components must
// already be subtracted, which TLSubtractQueuedNeighbours sees to.
void TLMeasurePartialComponent(TLPartialContext* pc, const Entry& e) {
  TLAnalysisContext* ctx = pc->spectral;
  const TLAnalysisParams& a = g_TLAnalysis;
  TLPartialTrack* t = e.track;
  TLPartialFrame& r = *e.record;
  const int h = e.component;
  const int32_t g = e.frame - t->firstFrame;
  float guide = r.components[h].frequency1;
  const TLSegmentFrames seg = TLMeasureSegmentFrames(ctx, e.frame, TLPanGroup(r.pan), false, guide);
  // The frequency trajectory over the segment's frames, from the track, stopping before the
  // first attack after g.
  double track[kTLChirpFrames] = {};
  const int32_t jobFrames = 2 * a.extraFrames + a.framesPerBlock;
  // Reaches two frames past the segment, because each chirp needs the frequency of the following
  // frame too. It ends earlier where the track or the job ends.
  const int32_t last = std::min({seg.frames.end + 2, t->endFrame(), jobFrames});
  for (int32_t f = seg.frames.first; f < last && f - seg.frames.first < kTLChirpFrames; ++f) {
    const int32_t idx = f - t->firstFrame;
    // Frames before the track starts stay zero, meaning unknown.
    if (idx < 0) continue;
    if (idx > g && (t->frames[idx].flags() & kTLFrameAttack) != 0) break;
    // The component's own frequencies before this frame, the partial's from here on.
    track[f - seg.frames.first] = t->frames[idx].components[idx < g ? h : 0].frequency1;
  }
  // In the worker's build a further component is first moved onto the sinusoid that the earlier
  // ones left over (they have been subtracted from the working copy by now). A plain `if`: the
  // application's copy still names the function, so both copies compile it alike.
  if (melo::kWorkerBuild && h > 0 && ComponentLevel(r, h - 1) > 1.0f) {
    guide = RelocateComponent(ctx, e.frame, seg, track, guide);
  }
  // The probe's segment is the short form, its reference (the range measured) the normal segment;
  // its starting frequency and chirps come from the trajectory over the short form's frames.
  const TLSegmentFrames brief = TLMeasureSegmentFrames(ctx, e.frame, TLPanGroup(r.pan), true, guide);
  TLSinusoidProbe probe;
  probe.band = TLChooseDecimationBand(false, guide);
  probe.segmentStart = brief.segment.start;
  probe.segmentEnd = brief.segment.end;
  probe.referenceStart = seg.segment.start;
  probe.referenceEnd = seg.segment.end;
  // Turns a change in Hz per frame into radians per sample squared. At 44100 Hz and a hop of 441,
  // for example, 1 Hz per frame becomes about 3.2e-7.
  const double scale = 2.0 * M_PI / a.sampleRate / a.hop;
  // The short segment need not begin where the normal one does, so frames are converted to indices
  // here and anything outside the path reads as unknown.
  const auto at = [&](int32_t f) {
    const int32_t i = f - seg.frames.first;
    return i >= 0 && i < kTLChirpFrames ? track[i] : 0.0;
  };
  probe.frequency = guide;
  bool started = false;
  for (int32_t f = brief.frames.first; f < brief.frames.end && f - brief.frames.first < kTLChirpFrames; ++f) {
    // Both ends must be known; a step from 0 to 440 Hz would otherwise count as a huge chirp.
    if (at(f) == 0.0 || at(f + 1) == 0.0) continue;
    if (!started) {
      // The path's first usable point replaces the guide as starting frequency, since the chirps
      // are counted from there. Without such a point the guide stays.
      probe.frequency = static_cast<float>(at(f));
      started = true;
    }
    probe.chirp[f - brief.frames.first] = (at(f + 1) - at(f)) * scale;
  }
  TLMeasureSinusoid(ctx->bank, e.frame, probe, true, true, true);
  TLPartialComponent& c = r.components[h];
  // The stored frequency is the guide; only level and phase come from the measurement. Both
  // channels get the same values here.
  c.frequency1 = c.frequency2 = guide;
  c.amplitude1 = c.amplitude2 = static_cast<float>(probe.amplitude);
  c.phase1 = c.phase2 = probe.phase;
  // Below level 1 the count stays at h, so the component reads as level 0, is not queued for
  // subtraction, and the record closes.
  if (probe.amplitude >= 1.0) r.componentCount = static_cast<uint8_t>(h + 1);
}

// True when the track's fundamental stays within 15 Hz of frame j's over 0.05 s either side.
bool SteadyFundamental(const TLPartialTrack* t, int32_t j) {
  // The window is cut at the track's ends. Around 440 Hz a single frame at 456 Hz makes the result
  // false, as 16 Hz is over the limit.
  const int32_t w = Frames(0.05);
  const float fj = t->frames[j].fundamental;
  for (int32_t k = std::max(0, j - w); k <= std::min<int32_t>(t->frameCount - 1, j + w); ++k) {
    if (std::fabs(t->frames[k].fundamental - fj) > 15.0f) return false;
  }
  return true;
}

// The next (record, component) to measure: the strongest outstanding entry from the queue
// position on, measured forward in time from the track's last attack, the block start or its
// last measured frame. False when the queue is done.
bool TLNextMeasurement(TLPartialContext* pc, int32_t* position, int32_t queued, int32_t blockFirst,
                       float lowHz, float highHz, Entry* out) {
  // The entry at the position decides which track is due, but an earlier record of that track may
  // be returned first. The position moves on only when the entry has nothing left to do.
  while (*position < queued) {
    const Entry entry = Resolve(pc, pc->measureQueue[static_cast<size_t>(*position)]);
    TLPartialFrame& r = *entry.record;
    const int h = entry.component;
    if (Closed(r) || Handled(r, h)) {
      ++*position;
      continue;
    }
    const float f = r.components[h].frequency1;
    if (f < lowHz || f > highHz) {
      // Outside the analysis range a record gets level zero instead of a measurement, except that
      // final records keep their values. Either way it is closed, so that no further component is
      // tried.
      if (!IsFinal(r)) {
        TLPartialComponent& c = r.components[h];
        c.phase1 = c.phase2 = 0.0f;
        c.amplitude1 = c.amplitude2 = 0.0f;
        if (h == 0) r.componentCount = 0;
      }
      r.slotFlags[h] |= kTLFrameHandled;
      r.slotFlags[0] |= kTLFrameClosed;
      ++*position;
      continue;
    }
    const TLPartialTrack* t = entry.track;
    const int32_t j0 = entry.frame - t->firstFrame;
    const int32_t lowest = std::max(0, blockFirst - t->firstFrame);
    int32_t top = j0;
    for (;;) {
      // Walks back to the start of the unmeasured stretch, stopping at an attack, the block start
      // or just after a frame already handled. With an attack at index 10 and the entry at 14,
      // successive calls return 10, 11, 12, 13 and 14, unless a stronger entry moves ahead in the
      // queue.
      int32_t start = top;
      while (start > lowest && (t->frames[start].flags() & kTLFrameAttack) == 0 &&
             !Handled(t->frames[start - 1], h))
        --start;
      for (int32_t j = start; j <= j0; ++j) {
        const TLPartialFrame& c = t->frames[j];
        if (Closed(c) || (IsFinal(c) && c.componentCount == 0)) continue;
        // Earlier records may lag behind, so their lowest open component comes first. Components
        // of a record have to be measured in order, because each works on what the one before left
        // over.
        int component = 0;
        while (component < h && Handled(c, component)) ++component;
        if (Handled(c, component)) continue;
        const int32_t frame = t->firstFrame + j;
        // Only the entry's own slot is known; the track may sit at a different slot in other
        // frames.
        const int32_t slot = j == j0 ? entry.slot : TLFindListSlot(pc, frame, t);
        if (slot < 0) {
          // Not listed (a full frame): neither measured nor subtracted.
          t->frames[j].slotFlags[0] |= kTLFrameClosed;
          continue;
        }
        *out = Entry{entry.track, &t->frames[j], frame, slot, component};
        // The position is left alone, so the next call looks at the same entry again until its own
        // record is handled.
        return true;
      }
      // Everything from start to the entry is done, so the search goes on in the stretch before
      // it, as far back as the block start.
      if (start <= lowest) break;
      top = start - 1;
    }
    ++*position;
  }
  return false;
}

}  // namespace

// The lower bound keeps silent partials in order of harmonic number: harmonic 1 ranks at 0.5,
// harmonic 4 at 0.125. The inner maximum prevents division by zero.
float TLMeasurePriority(float level, int harmonic) { return std::max(level, 0.5f / std::max(1, harmonic)); }

void TLSubtractPartialFrame(TLPartialContext* pc, const TLPartialTrack* track, int32_t frameIndex,
                            int component) {
  // The frame index counts from the track's start, not from the job's. Indices outside the track
  // or its measured components do nothing.
  if (track == nullptr || track->frames == nullptr || frameIndex < 0 || frameIndex >= track->frameCount)
    return;
  const TLPartialFrame& r = track->frames[frameIndex];
  if (component < 0 || component >= r.componentCount) return;
  const TLPartialComponent& c = r.components[component];
  // Without a phase there is no waveform to subtract.
  if (c.phase1 == kTLNoPhase) return;
  TLSubtractSinusoidFrame(pc->spectral->bank, track->firstFrame + frameIndex, c.frequency1, c.phase1,
                          TLComponentAmplitude(&r, component));
}

// Works in two passes over each track: smoothed values go to scratch arrays first and are written
// back afterwards, so every mean is taken from unsmoothed neighbours. Final records are not
// changed but still count as neighbours.
void TLSmoothPartialTracks(TLPartialTrack* tracks, uint32_t count, bool withLevels) {
  const int32_t levelHalf = Frames(0.35);
  std::vector<float> fund;
  std::vector<float> level;
  for (uint32_t i = 0; i < count; ++i) {
    TLPartialTrack& t = tracks[i];
    if (!IsHarmonicTrack(t) || t.frameCount == 0) continue;
    const int32_t n = t.frameCount;
    fund.assign(static_cast<size_t>(n), 0.0f);
    level.assign(static_cast<size_t>(n), 0.0f);
    for (int32_t j = 0; j < n; ++j) {
      if (IsFinal(t.frames[j])) continue;
      // Near the track's start the window shrinks on both sides, which keeps it symmetrical there.
      // Low fundamentals get a longer one.
      const int32_t half = std::min(j, Frames(t.frames[j].fundamental < 100.0f ? 0.035 : 0.025));
      double sum = 0.0;
      double weights = 0.0;
      for (int32_t k = j - half; k <= std::min(n - 1, j + half); ++k) {
        // Triangular weights: a half width of 2 gives 1/3, 2/3, 1, 2/3, 1/3. The sum is divided by
        // the weights actually used, so a window cut at the track's end still yields a true mean.
        const double w = 1.0 - std::abs(k - j) / static_cast<double>(half + 1);
        sum += w * t.frames[k].fundamental;
        weights += w;
      }
      fund[static_cast<size_t>(j)] =
          static_cast<float>(weights > 0.0 ? sum / weights : t.frames[j].fundamental);
      double levels = 0.0;
      int32_t used = 0;
      // Levels get a plain mean over a much longer window, about 0.35 s either side, cut at the
      // track's ends.
      for (int32_t k = std::max(0, j - levelHalf - 1); k <= std::min(n - 1, j + levelHalf - 1); ++k) {
        levels += Level(t.frames[k]);
        ++used;
      }
      level[static_cast<size_t>(j)] = used > 0 ? static_cast<float>(levels / used) : 0.0f;
    }
    for (int32_t j = 0; j < n; ++j) {
      TLPartialFrame& r = t.frames[j];
      if (IsFinal(r)) continue;
      r.fundamental = fund[static_cast<size_t>(j)];
      if (withLevels) r.components[0].amplitude1 = r.components[0].amplitude2 = level[static_cast<size_t>(j)];
      r.components[0].phase1 = r.components[0].phase2 = 0.0f;
      // Further components are cleared because their old values do not belong to the smoothed
      // partial.
      for (int k = 1; k < g_TLMeasuredComponents && k < kTLComponentSlots; ++k) {
        r.components[k].phase1 = r.components[k].phase2 = 0.0f;
        r.components[k].amplitude1 = r.components[k].amplitude2 = 0.0f;
      }
    }
  }
}

// On entry each track's inharmonicity holds a weighted sum and pooledInharmonicity its weight; on
// return both hold the note's common value. Those sums must be filled in anew before each call,
// since a second run would divide the pooled values by themselves. Tracks starting before the
// block are left as they are.
void TLPoolNoteInharmonicity(TLPartialContext* pc, bool resetFrequencies) {
  const int32_t s = pc->spectral->firstFrame;
  const double threshold = 1.0 / (1108.2979 * 575.0);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t) || t.inharmonicity < 0.0f || t.firstFrame < s) continue;
    double weighted = 0.0;
    double levels = 0.0;
    for (uint32_t j = i; j < pc->trackCount; ++j) {
      const TLPartialTrack& o = pc->tracks[j];
      if (!IsHarmonicTrack(o) || o.noteId != t.noteId || o.firstFrame < s) continue;
      weighted += o.inharmonicity;
      levels += o.pooledInharmonicity;
    }
    // Tracks with sums 0.0006 and 0.0002 and weights 2 and 2 give 0.0008 / 4 = 0.0002. With no
    // weight at all the sum itself is taken.
    double b = levels != 0.0 ? weighted / levels : weighted;
    // Values below about 1.57e-6 count as no inharmonicity.
    if (b < threshold) b = 0.0;
    for (uint32_t j = i; j < pc->trackCount; ++j) {
      TLPartialTrack& o = pc->tracks[j];
      if (!IsHarmonicTrack(o) || o.noteId != t.noteId || o.firstFrame < s) continue;
      o.pooledInharmonicity = static_cast<float>(b);
      // The negative value marks the track as done, so the outer loop does not pool the same note
      // again from overwritten fields. The loop below replaces it with the result.
      o.inharmonicity = -1.0f;
    }
  }
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t) || t.firstFrame < s) continue;
    t.inharmonicity = t.pooledInharmonicity;
  }
  if (!resetFrequencies) return;
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    for (int32_t j = std::max(0, s - t.firstFrame); j < t.frameCount; ++j) {
      TLPartialFrame& r = t.frames[j];
      if (IsFinal(r)) continue;
      // Uses the fundamental stored in the record, so smoothing has to come before this call.
      r.components[0].frequency1 = static_cast<float>(
          HarmonicPartialFrequency(t.kind, t.harmonic, t.pooledInharmonicity, r.fundamental));
    }
  }
}

void TLMarkPartialAttacks(TLPartialContext* pc) {
  const int32_t skip = Frames(0.2);
  const int32_t back = Frames(0.05);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    const int32_t n = t.frameCount;
    for (int32_t j = 0; j < n; ++j) t.frames[j].slotFlags[0] &= static_cast<uint8_t>(~kTLFrameAttack);
    if (n == 0) continue;
    // The first frame always counts as an attack, which gives the search in TLNextMeasurement a
    // place to start in every track.
    t.frames[0].slotFlags[0] |= kTLFrameAttack;
    int32_t j = 1 + skip;
    while (j < n) {
      float lowest = Level(t.frames[j]);
      // The rise is taken from the lowest level of the last 0.05 s, so a climb spread over several
      // frames is found as well.
      for (int32_t k = std::max(0, j - back); k <= j; ++k) lowest = std::min(lowest, Level(t.frames[k]));
      const double rise = Db(Level(t.frames[j])) - Db(lowest);
      // 7 dB is a factor of about 2.24: going from 100 to 230 is an attack, from 100 to 220 is
      // not. A rise out of silence passes easily, as zero counts as -193 dB.
      if (rise <= 7.0) {
        ++j;
        continue;
      }
      while (j + 1 < n && Level(t.frames[j + 1]) > Level(t.frames[j])) ++j;
      t.frames[j].slotFlags[0] |= kTLFrameAttack;
      // The mark sits on the peak of the climb, and the search resumes more than 0.2 s later, so
      // one onset is not marked twice.
      j += 1 + skip;
    }
  }
}

void TLFinalizeBlockFrames(TLPartialContext* pc, TLPartialTrack* tracks, uint32_t count) {
  const int32_t s = pc->spectral->firstFrame;
  const int32_t limit = pc->spectral->endFrame + g_TLAnalysis.lookBackFrames;
  for (uint32_t i = 0; i < count; ++i) {
    TLPartialTrack& t = tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    // With a limit of 500, a track starting at frame 420 keeps at most 80 frames, and one starting
    // at 510 is left with none.
    if (t.endFrame() > limit) t.frameCount = static_cast<uint16_t>(std::max(0, limit - t.firstFrame));
    for (int32_t j = std::max(0, s - t.firstFrame); j < t.frameCount; ++j) {
      t.frames[j].slotFlags[0] |= kTLFrameFinal;
      t.frames[j].pan = 0;
    }
  }
}

// Looks in low partials for peaks that rise quickly and have fallen again after a short hold time,
// and lowers them to the level that follows. Partials that keep sounding have a high later level
// and are not touched.
void TLLimitLowPartialDecays(TLPartialContext* pc, TLPartialTrack* tracks, uint32_t count) {
  const TLAnalysisContext* ctx = pc->spectral;
  const int32_t s = ctx->firstFrame;
  const int32_t end = ctx->endFrame + g_TLAnalysis.lookAheadFrames;
  const int32_t k35 = Frames(0.035);
  const int channels = g_TLAnalysisChannels == 3 ? 2 : 1;
  for (uint32_t i = 0; i < count; ++i) {
    TLPartialTrack& t = tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    const int32_t first = std::max(0, s - t.firstFrame);
    const int32_t last = std::min<int32_t>(t.frameCount, end - t.firstFrame);  // exclusive
    if (first >= last) continue;
    double weighted = 0.0;
    double levels = 0.0;
    for (int32_t j = first; j < last; ++j) {
      const TLPartialFrame& r = t.frames[j];
      if (r.componentCount == 0) continue;
      // The mean frequency is weighted by level, so quiet frames hardly affect which hold time is
      // chosen.
      weighted += Level(r) * r.components[0].frequency1;
      levels += Level(r);
    }
    const double b = levels > 0.0 ? weighted / levels : 0.0;
    // Zero means nothing was measured; above 500 Hz the pass does not apply.
    if (b == 0.0 || b > 500.0) continue;
    const int32_t hold = Frames(b < 100.0 ? 0.15 : b < 300.0 ? 0.05 : 0.025);
    for (int k = 0; k < std::min(g_TLMeasuredComponents, kTLComponentSlots); ++k) {
      for (int ch = 0; ch < channels; ++ch) {
        auto amp = [&](int32_t j) -> float& {
          TLPartialComponent& c = t.frames[j].components[k];
          return ch == 0 ? c.amplitude1 : c.amplitude2;
        };
        auto has = [&](int32_t j) { return t.frames[j].componentCount > k; };
        // The scratch copy lives in the records' first model-level field.
        for (int32_t j = first; j < last; ++j) t.frames[j].linkCost = has(j) ? amp(j) : 0.0f;
        // Limits collect in linkCost while the amplitudes stay as they were, so each peak is
        // judged by unlimited levels.
        for (int32_t l = first; l < last; ++l) {
          if (!has(l) || amp(l) == 0.0f) continue;
          const float fk = t.frames[l].components[k].frequency1;
          if (TLNeighbourLevel(ctx, t.firstFrame + l, 0, 3, fk) < 8.0f) continue;
          double later = 0.0;
          for (int32_t m = l + hold + 1; m <= l + hold + 3 && m < t.frameCount; ++m) {
            if (has(m)) later += amp(m);
          }
          // Always divides by three, so frames past the track's end or without this component
          // count as silence. One remaining frame at 300 gives 100.
          const float m3 = static_cast<float>(later / 3.0);
          const float a = amp(l);
          // Takes the fall 1 dB down. A peak of 1000 followed by 200 gives a drop of 713, so a
          // frame below 287 must lie within the 35 ms before it; then everything from that frame
          // to the end of the hold is limited to 200.
          const float drop = (a - m3) * 0.891250938f;
          if (drop <= 64.0f) continue;
          int32_t from = -1;
          for (int32_t m = l - 1; m >= std::max(0, l - k35); --m) {
            if (has(m) && amp(m) < a - drop) {
              from = m;
              break;
            }
          }
          if (from < 0) continue;
          // The rise may begin in frames before the block, but only the block's own frames are
          // limited.
          for (int32_t m = std::max(from, first); m <= std::min(l + hold, last - 1); ++m) {
            t.frames[m].linkCost = std::min(t.frames[m].linkCost, m3);
          }
        }
        // This overwrites the priorities in linkCost, so the pass can run only after the
        // measurement loop has finished.
        for (int32_t j = first; j < last; ++j) {
          if (has(j)) amp(j) = t.frames[j].linkCost;
        }
      }
      if (channels == 1) {
        // With one channel only the first amplitude was limited; the copy keeps both equal.
        for (int32_t j = first; j < last; ++j) {
          if (t.frames[j].componentCount > k)
            t.frames[j].components[k].amplitude2 = t.frames[j].components[k].amplitude1;
        }
      }
    }
  }
}

void TLRemeasurePartials(TLPartialContext* pc) {
  TLAnalysisContext* ctx = pc->spectral;
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t s = ctx->firstFrame;
  const int32_t end = ctx->endFrame + a.lookAheadFrames;
  // Smoothing comes first because pooling derives the partials' frequencies from the smoothed
  // fundamentals. Lists and pans follow, since the queue refers to list slots and the measurement
  // reads the pan.
  TLSmoothPartialTracks(pc->tracks.data(), pc->trackCount, true);
  TLPoolNoteInharmonicity(pc, true);
  TLBuildFramePartialLists(pc, false);
  TLSetNotePans(pc, s, end);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    for (int32_t j = 0; j < t.frameCount; ++j) {
      TLPartialFrame& r = t.frames[j];
      // Before anything is measured, the smoothed level is the best available guess at the order.
      // It has to be read before the reset below.
      r.linkCost = TLMeasurePriority(Level(r), t.harmonic);
      for (int k = 0; k < g_TLMeasuredComponents && k < kTLComponentSlots; ++k) {
        r.slotFlags[k] &= static_cast<uint8_t>(~kTLFrameHandled);
      }
      r.slotFlags[0] &= static_cast<uint8_t>(~kTLFrameClosed);
      if (IsFinal(r)) continue;
      r.componentCount = 0;
      // The further measured components start from nothing at the partial's frequency.
      for (int k = 1; k < g_TLMeasuredComponents && k < kTLComponentSlots; ++k) {
        TLPartialComponent& c = r.components[k];
        c.phase1 = c.phase2 = 0.0f;
        c.amplitude1 = c.amplitude2 = 0.0f;
        c.frequency1 = r.components[0].frequency1;
      }
    }
  }
  // Needs the smoothed levels and must precede the loop, which starts at attacks and ends
  // frequency paths at them.
  TLMarkPartialAttacks(pc);

  int32_t queued = 0;
  const int32_t capacity = static_cast<int32_t>(pc->measureQueue.size());
  const int32_t listEnd = std::min(end, pc->lists.frames);
  for (int32_t f = std::max(0, s); f < listEnd; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t slot = 0; slot < count && queued < capacity; ++slot) {
      TLPartialFrame& r = *records[slot];
      // Final records without components have nothing to subtract, so they stay out of the queue.
      if (IsFinal(r) && r.componentCount == 0) {
        r.components[0].phase1 = r.components[0].phase2 = 0.0f;
        r.components[0].amplitude1 = r.components[0].amplitude2 = 0.0f;
        continue;
      }
      // Final records rank by their stored level alone, without the lower bound by harmonic
      // number.
      if (IsFinal(r)) r.linkCost = Level(r);
      pc->measureQueue[static_cast<size_t>(queued++)] = Pack(f, slot);
    }
  }
  SortQueue(pc, pc->measureQueue.data(), queued);

  const float lowHz = a.minAnalysisFrequency;
  const float highHz = std::min(a.maxAnalysisFrequency, 16000.0f);
  int32_t subtractCount = 0;
  const int32_t subtractCapacity = static_cast<int32_t>(pc->subtractQueue.size());
  auto TLQueueForSubtraction = [&](int32_t frame, int32_t slot, int h) {
    if (subtractCount < subtractCapacity)
      pc->subtractQueue[static_cast<size_t>(subtractCount++)] = Pack(frame, slot, h);
  };
  int32_t position = 0;
  Entry e;
  while (TLNextMeasurement(pc, &position, queued, s, lowHz, highHz, &e)) {
    TLPartialFrame& r = *e.record;
    TLPartialTrack* t = e.track;
    const int h = e.component;
    const float fc = r.components[h].frequency1;
    // Subtraction is put off until a measurement nearby needs it, and must come before the
    // measurement below.
    TLSubtractQueuedNeighbours(pc, &subtractCount, t, e.frame, fc, h);
    const bool final = IsFinal(r);
    // The floor: 16, or the strongest level measured in this frame 40 dB down (0 dB for high
    // harmonics).
    float floorLevel = 16.0f;
    if (!final) {
      float strongest = 0.0f;
      const int32_t count = pc->lists.counts[static_cast<size_t>(e.frame)];
      TLPartialFrame** records = pc->lists.RecordsAt(e.frame);
      for (int32_t k = 0; k < count; ++k) {
        // Only records already handled count, as the others hold no measured level yet.
        if (Handled(*records[k], 0)) strongest = std::max(strongest, Level(*records[k]));
      }
      const bool high = t->harmonic > 32 || (t->harmonic > 16 && fc >= 3000.0f);
      // With a strongest level of 8000 the floor is 80 for ordinary partials but 8000 for high
      // harmonics, which therefore go on to a further component only if they match the strongest.
      floorLevel = std::max(16.0f, strongest * (high ? 1.0f : 0.01f));
      TLMeasurePartialComponent(pc, e);
    }
    r.slotFlags[h] |= kTLFrameHandled;
    // Measured components wait to be subtracted before weaker neighbours are measured; at the
    // block start the track's earlier records reaching into the window are queued first.
    if (h < r.componentCount) {
      if (e.frame == s && e.frame != t->firstFrame) {
        // A neighbour subtracts only components less than an octave above it, so half of fc is the
        // lowest partial that can need this one. Its window decides how far back to go.
        const float low = std::max(0.5f * fc, lowHz);
        const int32_t w = TLMeasureSegmentFrames(nullptr, e.frame, 0, false, low).frames.first;
        // Records from before the block are not in the measurement queue, so this is where they
        // get in line for subtraction.
        for (int32_t f = std::max<int32_t>(t->firstFrame, w - 1); f < s; ++f) {
          if (t->frames[f - t->firstFrame].componentCount <= h) continue;
          const int32_t slot = TLFindListSlot(pc, f, t);
          if (slot >= 0) TLQueueForSubtraction(f, slot, h);
        }
      }
      TLQueueForSubtraction(e.frame, e.slot, h);
    }
    // Advance to the record's next component or close it.
    const int next = h + 1;
    if (final) {
      if (next >= r.componentCount) {
        r.slotFlags[0] |= kTLFrameClosed;
      } else {
        // A final record returns to the queue once per stored component, each time at that
        // component's known level.
        Requeue(pc, position, queued, e.frame, e.slot, next, Level(r, next));
      }
      continue;
    }
    int limit = std::min(g_TLMeasuredComponents, kTLComponentSlots);
    // A steady pitch needs no third measured sinusoid.
    if (next > 1 && next < limit && SteadyFundamental(t, e.frame - t->firstFrame)) limit = 2;
    // A component under the floor ends the record, since whatever is left after it would be weaker
    // still in rank.
    if (next >= limit || ComponentLevel(r, h) < floorLevel) {
      r.slotFlags[0] |= kTLFrameClosed;
    } else {
      // Going back into the queue lets louder partials elsewhere be measured and subtracted before
      // this record's next component.
      Requeue(pc, position, queued, e.frame, e.slot, next,
              TLMeasurePriority(ComponentLevel(r, h) * 0.316227766f, t->harmonic));
    }
  }
  // Finalizing cuts the tracks to their kept length first, so the decay pass sees the true ends.
  // The lists are rebuilt last because shortened tracks may have left some frames.
  TLFinalizeBlockFrames(pc, pc->tracks.data(), pc->trackCount);
  TLLimitLowPartialDecays(pc, pc->tracks.data(), pc->trackCount);
  TLBuildFramePartialLists(pc, false);
}
