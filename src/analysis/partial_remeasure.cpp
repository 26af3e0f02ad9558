// Re-measurement of the block's harmonic partials with neighbours subtracted.
#include "analysis/partial_remeasure.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidate_pitch.h"
#include "analysis/sinusoid_measure.h"
#include "analysis/spectra.h"

namespace {

// Works through a block's partial frames from the strongest to the weakest, so that a faint
// partial is measured after louder ones near it have left the signal. TLRemeasurePartials drives
// the pass: it smooths the tracks, pools inharmonicity per note, builds the frame lists, marks
// attacks, then sorts a queue of packed frame and slot numbers. For each queue entry the stronger
// neighbours still waiting are subtracted, the amplitude and phase are measured, and the entry
// joins the subtract queue. The packed numbers index the frame lists, so those lists must not be
// rebuilt between filling the queue and its last use. At the end the frames are marked final,
// which makes later passes keep their values.
constexpr uint32_t kFrameMask = 0x00FFFFFFu;

int32_t Frames(double seconds) { return TLFramesRounded(seconds); }

// Closed tracks, tracks without a frame array and kinds other than 1 are passed over, so callers
// may read frames without a null test of their own.
bool IsHarmonicTrack(const TLPartialTrack& t) {
  return (t.flags & kTLTrackClosed) == 0 && t.frames != nullptr && t.kind == 1;
}

bool IsFinal(const TLPartialFrame& r) { return (r.flags() & kTLFrameFinal) != 0; }

float Level(const TLPartialFrame& r, int k = 0) { return TLComponentAmplitude(&r, k); }

// Decibels relative to 32767, so a level of 1 gives about -90.3. Zero gets a fixed -193 instead of
// minus infinity, which keeps differences finite: a rise from silence to 1 counts as about 103 dB.
double Db(float level) { return level > 0.0f ? 20.0 * std::log10(level / 32767.0) : -193.0; }

// The slot must stay below kTLFrameListSlots and the result must fit in 24 bits, or unpacking by
// division and remainder yields another frame or slot.
uint32_t Pack(int32_t frame, int32_t slot) {
  return static_cast<uint32_t>(frame * kTLFrameListSlots + slot) & kFrameMask;
}

// Iterative quicksort of packed entries by the records' priorities, largest first (first element
// as pivot, explicit stacks).
void SortQueue(TLPartialContext* pc, uint32_t* queue, int32_t count) {
  if (count < 2) return;
  // Priorities are looked up through the frame lists at each comparison, not stored in the queue,
  // so linkCost must not change during the sort.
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
    while (lo < hi) {
      // Larger entries gather to the left of the pivot. Priorities 5, 9, 2, 7 become 5, 9, 7, 2 in
      // the scan, and the last swap gives 7, 9, 5, 2 with the pivot 5 in its final place. Equal
      // priorities stay to its right, and their order is not preserved.
      const float pivot = priority(queue[lo]);
      int32_t i = lo;
      for (int32_t j = lo + 1; j <= hi; ++j) {
        if (priority(queue[j]) > pivot) std::swap(queue[++i], queue[j]);
      }
      std::swap(queue[lo], queue[i]);
      // Recurse into the smaller part by pushing the larger one.
      if (i - lo < hi - i) {
        // The part that is kept holds at most half of the range, so the stack grows with the
        // logarithm of the count: about 10 ranges for 1000 entries.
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

struct Entry {
  TLPartialTrack* track = nullptr;
  TLPartialFrame* record = nullptr;
  int32_t frame = 0;
};

// Reverses Pack. The pointers come from the current frame lists and go stale when these are
// rebuilt.
Entry Resolve(TLPartialContext* pc, uint32_t e) {
  const int32_t frame = static_cast<int32_t>((e & kFrameMask) / kTLFrameListSlots);
  const int32_t slot = static_cast<int32_t>((e & kFrameMask) % kTLFrameListSlots);
  return Entry{pc->lists.TracksAt(frame)[slot], pc->lists.RecordsAt(frame)[slot], frame};
}

// Subtracts the queued components that lie within an octave of fc (3 Hz inside each bound) in
// the frames of fc's measurement segment around `frame`, except the track's own.
void SubtractQueuedNeighbours(TLPartialContext* pc, int32_t* subtractCount, const TLPartialTrack* own,
                              int32_t frame, float fc) {
  // The range begins one frame before the segment's first frame, so a neighbour just ahead of it
  // is also removed.
  const TLSegmentFrames seg = TLMeasureSegmentFrames(nullptr, frame, 0, false, fc);
  const int32_t first = seg.frames.first - 1;
  const int32_t end = seg.frames.end;
  int32_t kept = 0;
  // Subtracted entries leave the queue and the rest move up in order. This keeps a queued
  // component from being subtracted twice, which would add it back with inverted sign.
  for (int32_t i = 0; i < *subtractCount; ++i) {
    const uint32_t e = pc->subtractQueue[static_cast<size_t>(i)];
    const Entry entry = Resolve(pc, e);
    // For fc = 440 Hz the open interval is 223 to 877 Hz, so partials at exactly 220 or 880 Hz
    // stay in the queue. Entries of the same track stay too, because subtracting them would remove
    // part of the sinusoid about to be measured.
    const float f = entry.record->components[0].frequency1;
    if (entry.frame >= first && entry.frame < end && entry.track != own && f > 0.5f * fc + 3.0f &&
        f < 2.0f * fc - 3.0f) {
      TLSubtractPartialFrame(pc, entry.track, entry.frame - entry.track->firstFrame, 0);
      continue;
    }
    pc->subtractQueue[static_cast<size_t>(kept++)] = e;
  }
  *subtractCount = kept;
}

// Measures one record at its predicted frequency and stores amplitude and phase. The caller must
// have subtracted the neighbours first, since the measurement reads the bank's current signal.
void Measure(TLPartialContext* pc, const Entry& e, float floorLevel) {
  TLAnalysisContext* ctx = pc->spectral;
  const TLAnalysisParams& a = g_TLAnalysis;
  TLPartialTrack* t = e.track;
  TLPartialFrame& r = *e.record;
  const int32_t g = e.frame - t->firstFrame;
  const float guide = r.components[0].frequency1;
  const TLSegmentFrames seg = TLMeasureSegmentFrames(ctx, e.frame, TLPanGroup(r.pan), false, guide);
  TLSinusoidProbe probe;
  probe.band = TLChooseDecimationBand(false, guide);
  probe.segmentStart = seg.segment.start;
  probe.segmentEnd = seg.segment.end;
  // The frequency trajectory over the segment's frames, from the track, stopping before the
  // first attack after g.
  double track[kTLChirpFrames] = {};
  const int32_t jobFrames = 2 * a.extraFrames + a.framesPerBlock;
  const int32_t last = std::min({seg.frames.end + 2, t->endFrame(), jobFrames});
  for (int32_t f = seg.frames.first; f < last && f - seg.frames.first < kTLChirpFrames; ++f) {
    const int32_t idx = f - t->firstFrame;
    // The segment can begin before the track does. Those places stay 0, which the loop below takes
    // as an unknown frequency.
    if (idx < 0) continue;
    // An attack after the measured frame begins a new onset whose frequency should not bend this
    // trajectory. An attack on the frame itself or before it does not end the loop.
    if (idx > g && (t->frames[idx].flags() & kTLFrameAttack) != 0) break;
    track[f - seg.frames.first] = t->frames[idx].components[0].frequency1;
  }
  // Turns a change in Hz per frame into radians per sample, per sample. With a rate of 44100 and a
  // hop of 256, a step of 1 Hz per frame becomes about 5.57e-7.
  const double scale = 2.0 * M_PI / a.sampleRate / a.hop;
  probe.frequency = guide;
  bool started = false;
  // The probe starts from the first known frequency, and a slope is set only between two known
  // neighbours. A trajectory of 0, 440, 442, 0 gives a start of 440 and a slope of 2 Hz at index
  // 1; the other slopes keep their defaults. With no known value the start stays at the guide.
  for (int i = 0; i + 1 < kTLChirpFrames; ++i) {
    if (track[i] == 0.0) continue;
    if (!started) {
      probe.frequency = static_cast<float>(track[i]);
      started = true;
    }
    if (track[i + 1] != 0.0) probe.chirp[i] = (track[i + 1] - track[i]) * scale;
  }
  TLMeasureSinusoid(ctx->bank, e.frame, probe, true, true, false);
  TLPartialComponent& c = r.components[0];
  // The frequency stays at the guide, so the partial keeps the place given by its note's
  // fundamental and inharmonicity; the measurement supplies just amplitude and phase.
  c.frequency1 = c.frequency2 = guide;
  c.amplitude1 = c.amplitude2 = static_cast<float>(probe.amplitude);
  c.phase1 = c.phase2 = probe.phase;
  if (probe.amplitude >= 1.0 && probe.amplitude >= floorLevel) {
    r.componentCount = 1;
  } else if (probe.amplitude < floorLevel) {
    r.componentCount = probe.amplitude >= 1.0 ? 1 : 0;
  }
}

}  // namespace

// The lower bound falls with the harmonic number, so silent partials are still ordered from low to
// high: harmonic 2 gets at least 0.25 and harmonic 10 at least 0.05. A harmonic number below 1 is
// treated as 1.
float TLMeasurePriority(float level, int harmonic) { return std::max(level, 0.5f / std::max(1, harmonic)); }

// Takes one stored component out of the bank's signal and leaves the record unchanged. The signal
// itself is altered, so callers must keep track of what was already subtracted. A null track, an
// index outside the track or a component beyond the record's count does nothing.
void TLSubtractPartialFrame(TLPartialContext* pc, const TLPartialTrack* track, int32_t frameIndex,
                            int component) {
  if (track == nullptr || track->frames == nullptr || frameIndex < 0 || frameIndex >= track->frameCount)
    return;
  const TLPartialFrame& r = track->frames[frameIndex];
  if (component < 0 || component >= r.componentCount) return;
  const TLPartialComponent& c = r.components[component];
  // Without a phase the waveform cannot be rebuilt, and subtracting it at a guessed phase could
  // make the signal louder.
  if (c.phase1 == kTLNoPhase) return;
  TLSubtractSinusoidFrame(pc->spectral->bank, track->firstFrame + frameIndex, c.frequency1, c.phase1,
                          TLComponentAmplitude(&r, component));
}

// Results go into scratch arrays first and are written back in a second loop, so each average
// reads unsmoothed neighbours. Final frames contribute to the averages of others but keep their
// own values.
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
      // Limiting the half width to j keeps the left edge inside the track and the window symmetric
      // near its start. A half width of 2 gives the weights 1/3, 2/3, 1, 2/3 and 1/3; near the
      // track's end the right side is cut and the divisor shrinks with it.
      const int32_t half = std::min(j, Frames(t.frames[j].fundamental < 100.0f ? 0.035 : 0.025));
      double sum = 0.0;
      double weights = 0.0;
      for (int32_t k = j - half; k <= std::min(n - 1, j + half); ++k) {
        const double w = 1.0 - std::abs(k - j) / static_cast<double>(half + 1);
        sum += w * t.frames[k].fundamental;
        weights += w;
      }
      fund[static_cast<size_t>(j)] =
          static_cast<float>(weights > 0.0 ? sum / weights : t.frames[j].fundamental);
      double levels = 0.0;
      // The mean divides by the frames actually read, so a window clipped at a track end does not
      // pull the level down.
      int32_t used = 0;
      for (int32_t k = std::max(0, j - levelHalf - 1); k <= std::min(n - 1, j + levelHalf - 1); ++k) {
        levels += t.frames[k].components[0].amplitude1;
        ++used;
      }
      level[static_cast<size_t>(j)] = used > 0 ? static_cast<float>(levels / used) : 0.0f;
    }
    for (int32_t j = 0; j < n; ++j) {
      TLPartialFrame& r = t.frames[j];
      if (IsFinal(r)) continue;
      r.fundamental = fund[static_cast<size_t>(j)];
      if (withLevels) r.components[0].amplitude1 = r.components[0].amplitude2 = level[static_cast<size_t>(j)];
      // Phases belong to the frequencies before smoothing, so they are reset. The higher
      // components are emptied along with them, leaving component 0 as the sole carrier of the
      // partial.
      r.components[0].phase1 = r.components[0].phase2 = 0.0f;
      for (int k = 1; k < g_TLMeasuredComponents && k < kTLComponentSlots; ++k) {
        r.components[k].phase1 = r.components[k].phase2 = 0.0f;
        r.components[k].amplitude1 = r.components[k].amplitude2 = 0.0f;
      }
    }
  }
}

// On entry inharmonicity holds a level-weighted sum and pooledInharmonicity the sum of the levels,
// as the linker leaves them; on return both hold the note's mean. Sums of 0.08 and 0.01 over
// levels of 200 and 100 give 0.09 / 300 = 0.0003. A second run on the results would divide the
// mean by itself and give 1, so fresh sums are needed each time.
void TLPoolNoteInharmonicity(TLPartialContext* pc, bool resetFrequencies) {
  const int32_t s = pc->spectral->firstFrame;
  // About 1.57e-6; a smaller mean is set to exactly 0.
  const double threshold = 1.0 / (1108.2979 * 575.0);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    // A negative value marks a note whose mean was already stored through an earlier track. Tracks
    // that began before this block keep the mean they have.
    if (!IsHarmonicTrack(t) || t.inharmonicity < 0.0f || t.firstFrame < s) continue;
    double weighted = 0.0;
    double levels = 0.0;
    for (uint32_t j = i; j < pc->trackCount; ++j) {
      const TLPartialTrack& o = pc->tracks[j];
      if (!IsHarmonicTrack(o) || o.noteId != t.noteId || o.firstFrame < s) continue;
      weighted += o.inharmonicity;
      levels += o.pooledInharmonicity;
    }
    double b = levels != 0.0 ? weighted / levels : weighted;
    if (b < threshold) b = 0.0;
    for (uint32_t j = i; j < pc->trackCount; ++j) {
      TLPartialTrack& o = pc->tracks[j];
      if (!IsHarmonicTrack(o) || o.noteId != t.noteId || o.firstFrame < s) continue;
      o.pooledInharmonicity = static_cast<float>(b);
      o.inharmonicity = -1.0f;
    }
  }
  // Replaces the -1 markers by the mean, so that no marker outlives this function.
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t) || t.firstFrame < s) continue;
    t.inharmonicity = t.pooledInharmonicity;
  }
  if (!resetFrequencies) return;
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    // Frames ahead of the block's first frame are skipped, even in a track that reaches into the
    // block. The rest get their partial frequency from the smoothed fundamental, which is why
    // smoothing has to come first.
    for (int32_t j = std::max(0, s - t.firstFrame); j < t.frameCount; ++j) {
      TLPartialFrame& r = t.frames[j];
      if (IsFinal(r)) continue;
      r.components[0].frequency1 = static_cast<float>(
          HarmonicPartialFrequency(t.kind, t.harmonic, t.pooledInharmonicity, r.fundamental));
    }
  }
}

// The first frame counts as an attack, and so does each later peak reached after a rise of more
// than 7 dB over the lowest level of the last 0.05 s. From 100 to 250 is 7.96 dB and marks one;
// from 100 to 220 is 6.85 dB and does not.
void TLMarkPartialAttacks(TLPartialContext* pc) {
  const int32_t skip = Frames(0.2);
  const int32_t back = Frames(0.05);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    const int32_t n = t.frameCount;
    for (int32_t j = 0; j < n; ++j) t.frames[j].slotFlags[0] &= static_cast<uint8_t>(~kTLFrameAttack);
    if (n == 0) continue;
    t.frames[0].slotFlags[0] |= kTLFrameAttack;
    // No second attack is looked for within 0.2 s of the previous one, so a single onset with an
    // uneven rise is not marked several times.
    int32_t j = 1 + skip;
    while (j < n) {
      float lowest = Level(t.frames[j]);
      for (int32_t k = std::max(0, j - back); k <= j; ++k) lowest = std::min(lowest, Level(t.frames[k]));
      const double rise = Db(Level(t.frames[j])) - Db(lowest);
      if (rise <= 7.0) {
        ++j;
        continue;
      }
      while (j + 1 < n && Level(t.frames[j + 1]) > Level(t.frames[j])) ++j;
      t.frames[j].slotFlags[0] |= kTLFrameAttack;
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
    // A track that begins at or beyond the limit ends with zero frames but stays open.
    if (t.endFrame() > limit) t.frameCount = static_cast<uint16_t>(std::max(0, limit - t.firstFrame));
    for (int32_t j = std::max(0, s - t.firstFrame); j < t.frameCount; ++j) {
      // The flag freezes a frame for the next block's linking and measuring. The pan is cleared
      // with it, and the linker skips its pan compatibility test for frames that carry the flag.
      t.frames[j].slotFlags[0] |= kTLFrameFinal;
      t.frames[j].pan = 0;
    }
  }
}

void TLRemeasurePartials(TLPartialContext* pc) {
  TLAnalysisContext* ctx = pc->spectral;
  const TLAnalysisParams& a = g_TLAnalysis;
  const int32_t s = ctx->firstFrame;
  const int32_t end = ctx->endFrame + a.lookAheadFrames;
  TLSmoothPartialTracks(pc->tracks.data(), pc->trackCount, true);
  TLPoolNoteInharmonicity(pc, true);
  TLBuildFramePartialLists(pc, false);
  TLSetNotePans(pc, s, end);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if (!IsHarmonicTrack(t)) continue;
    for (int32_t j = 0; j < t.frameCount; ++j) {
      TLPartialFrame& r = t.frames[j];
      // linkCost changes meaning here, from the cost of linking a candidate to the priority in the
      // measure queue. The level is taken before componentCount is cleared below.
      r.linkCost = TLMeasurePriority(Level(r), t.harmonic);
      for (int k = 0; k < g_TLMeasuredComponents && k < kTLComponentSlots; ++k) {
        r.slotFlags[k] &= static_cast<uint8_t>(~kTLFrameHandled);
      }
      r.slotFlags[0] &= static_cast<uint8_t>(~kTLFrameClosed);
      if (!IsFinal(r)) r.componentCount = 0;
    }
  }
  // Has to run before measuring, because Measure ends its trajectory at these flags.
  TLMarkPartialAttacks(pc);

  int32_t queued = 0;
  const int32_t capacity = static_cast<int32_t>(pc->measureQueue.size());
  const int32_t listEnd = std::min(end, pc->lists.frames);
  for (int32_t f = std::max(0, s); f < listEnd; ++f) {
    const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
    TLPartialFrame** records = pc->lists.RecordsAt(f);
    for (int32_t slot = 0; slot < count && queued < capacity; ++slot) {
      TLPartialFrame& r = *records[slot];
      // A final frame that came out empty has nothing to subtract and is not measured again, so it
      // stays out of the queue.
      if (IsFinal(r) && r.componentCount == 0) {
        r.components[0].phase1 = r.components[0].phase2 = 0.0f;
        r.components[0].amplitude1 = r.components[0].amplitude2 = 0.0f;
        continue;
      }
      // Final frames are queued to be subtracted from weaker neighbours. Their priority is the
      // plain level, without the lower bound by harmonic.
      if (IsFinal(r)) r.linkCost = Level(r);
      pc->measureQueue[static_cast<size_t>(queued++)] = Pack(f, slot);
    }
  }
  SortQueue(pc, pc->measureQueue.data(), queued);

  const float lowHz = a.minAnalysisFrequency;
  const float highHz = std::min(a.maxAnalysisFrequency, 16000.0f);
  int32_t subtractCount = 0;
  const int32_t subtractCapacity = static_cast<int32_t>(pc->subtractQueue.size());
  for (int32_t q = 0; q < queued; ++q) {
    const uint32_t packed = pc->measureQueue[static_cast<size_t>(q)];
    const Entry e = Resolve(pc, packed);
    TLPartialFrame& r = *e.record;
    const float fc = r.components[0].frequency1;
    // Partials outside the analysis range are marked as handled but never join the subtract queue;
    // those not yet final also lose their level.
    if (fc < lowHz || fc > highHz) {
      if (!IsFinal(r)) {
        r.components[0].phase1 = r.components[0].phase2 = 0.0f;
        r.components[0].amplitude1 = r.components[0].amplitude2 = 0.0f;
        r.componentCount = 0;
      }
      r.slotFlags[0] |= kTLFrameHandled | kTLFrameClosed;
      continue;
    }
    SubtractQueuedNeighbours(pc, &subtractCount, e.track, e.frame, fc);
    if (!IsFinal(r)) {
      // The floor: 16, or the strongest level measured in this frame 40 dB down (0 dB for high
      // harmonics).
      float strongest = 0.0f;
      const int32_t count = pc->lists.counts[static_cast<size_t>(e.frame)];
      TLPartialFrame** records = pc->lists.RecordsAt(e.frame);
      for (int32_t k = 0; k < count; ++k) {
        // Unhandled records still store a smoothed or earlier amplitude, not one measured in this
        // pass, so they are left out.
        if ((records[k]->slotFlags[0] & kTLFrameHandled) != 0)
          strongest = std::max(strongest, Level(*records[k]));
      }
      const bool high = e.track->harmonic > 32 || (e.track->harmonic > 16 && fc >= 3000.0f);
      const float floorLevel = std::max(16.0f, strongest * (high ? 1.0f : 0.01f));
      Measure(pc, e, floorLevel);
    }
    r.slotFlags[0] |= kTLFrameHandled | kTLFrameClosed;
    // The subtraction is postponed until a later partial has this one in its neighbourhood, so
    // partials without near neighbours cost no subtraction.
    if (r.componentCount > 0 && subtractCount < subtractCapacity) {
      pc->subtractQueue[static_cast<size_t>(subtractCount++)] = packed;
    }
  }
  TLFinalizeBlockFrames(pc, pc->tracks.data(), pc->trackCount);
  // Finalising may have shortened tracks, so the lists are built again to drop entries for frames
  // that were cut.
  TLBuildFramePartialLists(pc, false);
}
