// The residual band pass of the ripping worker's block analysis.
#include "analysis/notes/residual_band_pass.h"

#include <algorithm>
#include <cstdint>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/candidates/candidate_pitch.h"
#include "analysis/notes/note_measures.h"
#include "analysis/partials/candidate_linking.h"
#include "analysis/partials/partial_remeasure.h"

namespace {

// Finds bands of noise in what is left of the spectrum once the kind 1 partial tracks are
// subtracted, and keeps them as notes with one track per bin of the band. For each frame the noise
// table's slots are grouped into one candidate per band, and each candidate with level either
// continues a note through its loudest bin or starts a new one. Ended tracks give back frame
// storage as the frames advance, so frames must be linked in ascending order. Afterwards the
// per-frame lists are built from the finished tracks, and notes whose summed level jumps or drops
// sharply are split.
constexpr int32_t kMaxBandBins = 48;
constexpr float kSlotLevelFloor = 0.5f;
constexpr float kRiseFactor = 2.3713737f;  // 7.5 dB
// Rules over the factor while the level before is under about 162 (384 / 2.37), so small swings of
// a faint note do not split it.
constexpr float kRiseFloor = 384.0f;
constexpr float kFallFactor = 0.5623f;  // -5 dB
// A fall counts only from a level above this: 300 to 160 splits (the limit is 168.7), 200 to 50
// does not.
constexpr float kFallFrom = 256.0f;

bool IsOpen(const TLPartialTrack& t) { return (t.flags & kTLTrackClosed) == 0 && t.frames != nullptr; }
bool IsBand(const TLPartialTrack& t) { return TLIsRegionKind(t.kind); }

// Track slots for `needed` new tracks: closed ones first, then new indexes.
bool TakeTrackSlots(const TLPartialContext* pc, int32_t needed, int32_t* slots) {
  int32_t found = 0;
  for (uint32_t i = 0; i < pc->trackCount && found < needed; ++i) {
    if ((pc->tracks[i].flags & kTLTrackClosed) != 0 && pc->tracks[i].frames == nullptr) slots[found++] = i;
  }
  for (uint32_t i = pc->trackCount; i < kTLMaxPartialTracks && found < needed; ++i) slots[found++] = i;
  return found == needed;
}

TLPartialTrack* NewTrack(TLPartialContext* pc, int32_t slot, int32_t firstFrame, uint32_t noteId,
                         uint8_t kind, uint8_t harmonic, float f0) {
  // Taken before the slot is touched: when no frame array is left, the slot keeps its old state
  // and the track count does not grow.
  TLPartialFrame* frames = TLAllocFrameArray(pc, 0);
  if (frames == nullptr) return nullptr;
  TLPartialTrack* t = &pc->tracks[slot];
  *t = TLPartialTrack{};
  t->frames = frames;
  t->firstFrame = static_cast<int16_t>(firstFrame);
  t->partialId = TLNextPartialId();
  t->noteId = noteId;
  t->kind = kind;
  t->harmonic = harmonic;
  t->f0 = f0;
  pc->trackCount = std::max<uint32_t>(pc->trackCount, static_cast<uint32_t>(slot) + 1);
  return t;
}

// The frequency of the track's last frame before `frame` that has one; 0 when none.
float LastFrequencyBefore(const TLPartialTrack& t, int32_t frame) {
  // Starts at the earlier of the track's last frame and the one before `frame`: with first frame
  // 10, 5 frames and `frame` 12, it starts at index 1, which is frame 11.
  for (int32_t idx = std::min<int32_t>(t.frameCount, frame - t.firstFrame) - 1; idx >= 0; --idx) {
    const float f = t.frames[idx].components[0].frequency1;
    if (f != 0.0f) return f;
  }
  return 0.0f;
}

// The open band track that a candidate with reference bin `reference` continues at frame i.
int32_t ContinuedTrack(const TLPartialContext* pc, const TLFrameCandidate& c, int32_t reference, int32_t i) {
  const float frequency = c.harmonics[reference - 1].frequency;
  for (uint32_t ti = 0; ti < pc->trackCount; ++ti) {
    const TLPartialTrack& t = pc->tracks[ti];
    if (!IsOpen(t) || t.kind != c.active || t.harmonic != reference) continue;
    // The track must start before i and reach at least up to it, with no gap. One that already
    // holds a block's worth of frames is not continued, so the band goes on as a new note.
    if (t.frameCount >= g_TLAnalysis.framesPerBlock || t.firstFrame >= i || t.endFrame() < i) continue;
    // Exact equality is meant: frequencies are stored in the frames unchanged, so a band continues
    // only while its loudest bin repeats the very value it had before.
    if (LastFrequencyBefore(t, i) == frequency) return static_cast<int32_t>(ti);
  }
  return -1;
}

// Writes the bin's values into the track's frames from its count up to frame i.
void WriteBinFrames(TLPartialContext* pc, TLPartialTrack* t, const TLFrameCandidate& c, int32_t bin,
                    int32_t i, int32_t blockFirst) {
  // Index of frame i in the track. A track of first frame 100 with 3 frames and i = 105 gets
  // indexes 5, 4 and 3 filled with the same values, and its count becomes 6.
  const int32_t top = i - t->firstFrame;
  if (top < 0 || top >= TLTrackFrameCapacity(pc, t->frames)) return;
  const TLSpectralPeak& entry = c.harmonics[bin - 1];
  // Read before the loop writes anything, so that a bin without a frequency of its own carries on
  // the track's last one.
  const float frequency = entry.frequency != 0.0f ? entry.frequency : LastFrequencyBefore(*t, i);
  for (int32_t idx = top; idx >= t->frameCount; --idx) {
    TLPartialFrame& r = t->frames[idx];
    r = TLPartialFrame{};
    r.componentCount = 1;
    TLPartialComponent& component = r.components[0];
    component.amplitude1 = component.amplitude2 = static_cast<float>(entry.amplitude);
    component.frequency1 = component.frequency2 = frequency;
    if (entry.frequency != 0.0f && entry.summaryCount > 0) {
      component.phase1 = component.phase2 = entry.summaries[0].phase;
      r.componentCount = entry.summaryCount;
    }
    r.fundamental = c.fundamental;
    r.pan = entry.pan;
  }
  t->frameCount = static_cast<uint16_t>(std::max<int32_t>(t->frameCount, top + 1));
  // Level-weighted sum and its weight, gathered only for tracks that start in this block; dividing
  // the first by the second gives the mean.
  if (t->firstFrame >= blockFirst) {
    const float level = TLComponentAmplitude(&t->frames[top], 0);
    t->inharmonicity += level * c.inharmonicity;
    t->pooledInharmonicity += level;
  }
}

// Links one candidate at frame i; false when the frame's other candidates are to be skipped.
bool LinkCandidate(TLPartialContext* pc, const TLFrameCandidate& c, int32_t i) {
  const int32_t bins = std::min<int32_t>(static_cast<int32_t>(TLHarmonicsForKind(c.active)), kMaxBandBins);
  int32_t reference = 0;
  double loudest = 0.0;
  for (int32_t n = 1; n <= bins; ++n) {
    const TLSpectralPeak& entry = c.harmonics[n - 1];
    // Bins that no slot fell into have a frequency but zero amplitude, so they cannot become the
    // reference.
    if (entry.frequency != 0.0f && entry.amplitude > loudest) {
      loudest = entry.amplitude;
      reference = n;
    }
  }
  if (reference == 0) return true;  // a band without level this frame
  int32_t slots[kMaxBandBins];
  std::fill(std::begin(slots), std::end(slots), -1);
  const int32_t continued = ContinuedTrack(pc, c, reference, i);
  if (continued >= 0) {
    const uint32_t noteId = pc->tracks[continued].noteId;
    for (uint32_t ti = 0; ti < pc->trackCount; ++ti) {
      const TLPartialTrack& t = pc->tracks[ti];
      // Bins whose track is gone keep -1 and are skipped below; a continued note does not gain
      // tracks.
      if (IsOpen(t) && t.noteId == noteId && t.harmonic >= 1 && t.harmonic <= bins)
        slots[t.harmonic - 1] = ti;
    }
  } else {
    // Both checks come before any track is made, so a note is not started when the slots for all
    // its bins are lacking. Silent bins get a track too, ready for level in later frames.
    if (!TakeTrackSlots(pc, bins, slots) || !TLHasFreeLongSlots(pc, bins)) return false;
    const uint32_t noteId = TLNextNoteId();
    for (int32_t n = 1; n <= bins; ++n) {
      if (NewTrack(pc, slots[n - 1], i, noteId, c.active, static_cast<uint8_t>(n), c.fundamental) ==
          nullptr) {
        slots[n - 1] = -1;
      }
    }
  }
  for (int32_t n = 1; n <= bins; ++n) {
    if (slots[n - 1] < 0) continue;
    TLPartialTrack* t = &pc->tracks[slots[n - 1]];
    if (t->endFrame() > i) continue;  // already has frame i
    WriteBinFrames(pc, t, c, n, i, pc->spectral->firstFrame);
  }
  return true;
}

// Band tracks that ended before frame i - 1 give their frames back or move to the short pool.
void RetireEndedTracks(TLPartialContext* pc, int32_t i) {
  for (uint32_t ti = 0; ti < pc->trackCount; ++ti) {
    TLPartialTrack& t = pc->tracks[ti];
    // At i = 20 a track ending at 18 is retired and one ending at 19 waits a frame. Neither can be
    // continued any more, as that takes an end of at least 20.
    if (!IsOpen(t) || !IsBand(t) || t.endFrame() >= i - 1) continue;
    if (t.frameCount == 0) {
      TLCloseTrack(pc, &t);
    } else if (t.frameCount <= kTLShortSlotFrames) {
      TLShrinkTrackFrames(pc, &t);
    }
  }
}

// Moves the note's open tracks to a new note from frame a on; false when slots are missing.
bool SplitNoteAt(TLPartialContext* pc, uint32_t noteId, int32_t a) {
  // Room for the largest possible note is asked for up front, so false leaves the note whole and
  // the context unchanged.
  if (!TLHasFreeLongSlots(pc, kMaxBandBins)) return false;
  int32_t slots[kMaxBandBins];
  if (!TakeTrackSlots(pc, kMaxBandBins, slots)) return false;
  const uint32_t newId = TLNextNoteId();
  int32_t used = 0;
  TLFramePartialLists& lists = pc->lists;
  const uint32_t count = pc->trackCount;  // tracks made here are not visited
  for (uint32_t ti = 0; ti < count; ++ti) {
    TLPartialTrack* old = &pc->tracks[ti];
    // Only tracks with frames on both sides of a are cut; one starting at a or later keeps the old
    // note id. A new track in a reused lower slot fails the id test.
    if (!IsOpen(*old) || old->noteId != noteId || old->endFrame() <= a || old->firstFrame >= a) continue;
    TLPartialTrack* fresh = used < kMaxBandBins
                                ? NewTrack(pc, slots[used++], a, newId, old->kind, old->harmonic, old->f0)
                                : nullptr;
    old = &pc->tracks[ti];
    if (fresh == nullptr) {
      TLCloseTrack(pc, old);
      continue;
    }
    // With first frame 10, 20 frames and a = 18, the old track keeps 8 frames and 12 move to the
    // new one, as its indexes 0 to 11.
    const int32_t keep = a - old->firstFrame;
    const int32_t moved = std::min<int32_t>(old->frameCount - keep, TLTrackFrameCapacity(pc, fresh->frames));
    std::copy(old->frames + keep, old->frames + keep + moved, fresh->frames);
    fresh->frameCount = static_cast<uint16_t>(moved);
    old->frameCount = static_cast<uint16_t>(keep);
    // The lists must follow the moved frames, as the caller goes on walking them: at a + 1 it
    // finds the new track, its level sum copied along and its start at a, so the next split has to
    // wait out the lead again.
    for (int32_t f = a; f < std::min(lists.frames, a + moved); ++f) {
      TLPartialTrack** tracks = lists.TracksAt(f);
      TLPartialFrame** records = lists.RecordsAt(f);
      for (int32_t s = 0; s < lists.counts[f]; ++s) {
        if (tracks[s] != old) continue;
        tracks[s] = fresh;
        records[s] = &fresh->frames[f - a];
      }
    }
  }
  return true;
}

}  // namespace

int32_t TLBandBinIndex(int32_t bandId, float frequencyHz) {
  const TLFrequencyBand* band = TLFindBand(bandId);
  if (band == nullptr || band->binCount <= 0) return 0;
  const double width = (band->highEdge - band->lowEdge) / static_cast<double>(band->binCount);
  // Rounds to the nearest bin, bin 1 centred on the low edge. For a band from 100 to 200 Hz with
  // 10 bins, 114 Hz gives 2.9, bin 2, and 116 Hz gives 3.1, bin 3.
  const double position = (frequencyHz - band->lowEdge) / width + 1.5;
  // Written as a negation so that NaN gives 0 as well. The upper limit is the array size, not the
  // band's own bin count, which the caller must check.
  if (!(position >= 1.0 && position < kMaxBandBins + 1.0)) return 0;
  return static_cast<int32_t>(position);
}

void TLGroupBandSlots(const TLNoiseProbe* slots, int32_t slotCount, TLFrameCandidate* out, int32_t* count) {
  for (const TLFrequencyBand& band : g_TLBandTable) {
    // An entry without bins ends the table. `count` is read as well as written: candidates are
    // appended after those already there.
    if (band.binCount == 0 || *count >= kTLMaxFrameCandidates) break;
    TLFrameCandidate& c = out[(*count)++];
    c = TLFrameCandidate{};
    c.fundamental = TLBandBinFrequency(band.id, 1);
    c.active = static_cast<uint8_t>(band.id);
    const int32_t bins = std::min(band.binCount, kMaxBandBins);
    for (int32_t n = 1; n <= bins; ++n) {
      // Each bin starts at its nominal frequency with zero level, so a bin without a slot is still
      // written as a silent frame with a usable frequency.
      c.harmonics[n - 1].frequency = TLBandBinFrequency(band.id, n);
      c.harmonics[n - 1].summaryCount = 1;
    }
    int32_t taken = 0;
    for (int32_t s = 0; s < slotCount && taken < kMaxBandBins; ++s) {
      const TLNoiseProbe& slot = slots[s];
      if (slot.level < kSlotLevelFloor || slot.frequency < band.lowEdge || slot.frequency >= band.highEdge)
        continue;
      const int32_t bin = TLBandBinIndex(band.id, slot.frequency);
      if (bin < 1 || bin > bins) continue;
      if (taken++ == 0) c.pan = slot.pan;
      c.score += slot.level;
      TLSpectralPeak& entry = c.harmonics[bin - 1];
      // When two slots fall into one bin the later one replaces the earlier here, while the score
      // has added both.
      entry.amplitude = slot.level;
      entry.frequency = slot.frequency;
      entry.pan = slot.pan;
      entry.summaries[0].phase = slot.phaseLeft;
      entry.summaries[0].frequency = slot.frequency;
      entry.summaries[0].amplitude = slot.amplitudeLeft;
      entry.summaries[1].phase = slot.phaseRight;
      entry.summaries[1].amplitude = slot.amplitudeRight;
      entry.summaryCount = 1;
    }
  }
}

void TLLinkBandCandidates(TLPartialContext* pc) {
  TLAnalysisContext* ctx = pc->spectral;
  const int32_t m = std::max(0, g_TLHarmonicInNoiseSearchBlocks);
  for (int32_t i = ctx->firstFrame; i < ctx->endFrame; ++i) {
    // The noise table begins m rows before the block: with m = 2, the block's first frame is row
    // 2.
    const int32_t row = i - ctx->firstFrame + m;
    if (row < 0 || row >= ctx->noiseFrames) continue;
    const TLNoiseProbe* slots = ctx->noise.data() + static_cast<size_t>(row) * kTLNoiseSlots;
    int32_t count = 0;
    TLGroupBandSlots(slots, ctx->noiseCounts[static_cast<size_t>(row)], pc->frameCandidates.data(), &count);
    for (int32_t k = 0; k < count; ++k) {
      // Out of slots: the frame's other bands are dropped, but ended tracks are still retired,
      // which may free room for the next frame.
      if (!LinkCandidate(pc, pc->frameCandidates[k], i)) break;
    }
    RetireEndedTracks(pc, i);
  }
}

void TLSplitBandNotes(TLPartialContext* pc, int32_t first, int32_t end) {
  for (uint32_t ti = 0; ti < pc->trackCount; ++ti) {
    TLPartialTrack& t = pc->tracks[ti];
    if (!IsOpen(t) || !IsBand(t)) continue;
    for (int32_t j = 0; j < t.frameCount; ++j)
      t.frames[j].slotFlags[0] &= static_cast<uint8_t>(~kTLFrameHandled);
  }
  TLFramePartialLists& lists = pc->lists;
  const int32_t lead = TLFramesRounded(0.05);
  for (int32_t a = std::max(first, 0); a < std::min(end, lists.frames); ++a) {
    for (int32_t s = 0; s < lists.counts[a]; ++s) {
      TLPartialTrack* t = lists.TracksAt(a)[s];
      TLPartialFrame* r = lists.RecordsAt(a)[s];
      // The first record met of a note handles the whole note at this frame and marks its records,
      // so the inner loops can start at s and each note is judged once per frame.
      if (t == nullptr || !IsBand(*t) || (r->slotFlags[0] & kTLFrameHandled) != 0) continue;
      const uint32_t noteId = t->noteId;
      float sum = 0.0f;
      int32_t noteStart = t->firstFrame;
      for (int32_t o = s; o < lists.counts[a]; ++o) {
        const TLPartialTrack* other = lists.TracksAt(a)[o];
        if (other == nullptr || other->noteId != noteId) continue;
        sum += TLComponentAmplitude(lists.RecordsAt(a)[o], 0);
        noteStart = std::min<int32_t>(noteStart, other->firstFrame);
      }
      float before = 0.0f;
      for (int32_t o = s; o < lists.counts[a]; ++o) {
        const TLPartialTrack* other = lists.TracksAt(a)[o];
        if (other == nullptr || other->noteId != noteId) continue;
        TLPartialFrame* record = lists.RecordsAt(a)[o];
        // The note's summed level is kept in `linkCost` of each of its records, where the next
        // frame reads it as the level before. It is stored ahead of the lead test, so the sums are
        // there once the lead is over.
        record->linkCost = sum;
        record->slotFlags[0] |= kTLFrameHandled;
        if (other == t && a - 1 >= t->firstFrame) before = t->frames[a - 1 - t->firstFrame].linkCost;
      }
      // The onset is left alone: no split until the note is more than 0.05 s old.
      if (a - noteStart <= lead) continue;
      // From 200 the sum must pass 474 to split; from 100 the factor gives 237, so the floor of
      // 384 decides.
      if (sum > std::max(kRiseFactor * before, kRiseFloor) ||
          (before > kFallFrom && sum < before * kFallFactor)) {
        SplitNoteAt(pc, noteId, a);
      }
    }
  }
}

void TLResidualBandPass(TLPartialContext* pc) {
  if (pc->spectral->settings.maxNotes == 1) return;
  TLAnalysisContext* ctx = pc->spectral;
  const int32_t m = std::max(0, g_TLHarmonicInNoiseSearchBlocks);
  const int32_t stop = ctx->endFrame + std::min(m, g_TLAnalysis.extraFrames);
  for (uint32_t ti = 0; ti < pc->trackCount; ++ti) {
    const TLPartialTrack& t = pc->tracks[ti];
    if (!IsOpen(t) || t.kind != 1) continue;
    // The subtraction also covers the margin frames around the block, as far as the tracks reach.
    // It has to precede the noise table, which would otherwise take the partials' energy for
    // noise.
    for (int32_t f = std::max<int32_t>(t.firstFrame, ctx->firstFrame - m); f < std::min(t.endFrame(), stop);
         ++f) {
      const TLPartialFrame& r = t.frames[f - t.firstFrame];
      for (int k = 0; k < r.componentCount; ++k) TLSubtractPartialFrame(pc, &t, f - t.firstFrame, k);
    }
  }
  TLBuildNoiseTable(ctx, false);
  for (int32_t row = 0; row < ctx->noiseFrames; ++row) {
    const int32_t frame = row + ctx->firstFrame - m;
    if (frame < ctx->firstFrame || frame >= ctx->endFrame) ctx->noiseCounts[static_cast<size_t>(row)] = 0;
  }
  TLLinkBandCandidates(pc);
  // Built only after linking, which adds tracks and may move their frames to the short pool; the
  // lists hold pointers to both.
  TLBuildFramePartialLists(pc, true);
  TLSplitBandNotes(pc, ctx->firstFrame, ctx->endFrame);
  // Comes after the split, so that the new notes get their pans too.
  TLSetNotePans(pc, ctx->firstFrame, ctx->endFrame);
}
