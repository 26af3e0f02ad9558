// Partial tracks, their frame-array pools, the frame partial lists, the note pans and the component counts.
#include "analysis/partials/partial_tracks.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "song/frame_rounding.h"

// Process-wide settings, one set shared by every context. The channel count steers two functions
// here: with one channel only `amplitude1` is read as a level, and pans are worked out only from
// three channels up.
int32_t g_TLMeasuredComponents = 1;
int32_t g_TLSharedComponents = 1;
int32_t g_TLAnalysisChannels = 1;

namespace {

// Length of the frame lists and of one long pool slot alike, in frames.
int32_t ListFrames() {
  const TLAnalysisParams& a = g_TLAnalysis;
  return a.lookAheadFrames + a.framesPerBlock + a.leadFrames;
}

// Sizes every buffer once from the current `g_TLAnalysis`. The other functions only hand out slots
// or rewrite entries, so changed block, look-ahead or lead lengths need a new call. Tracks hold
// raw pointers into the pools, so the pools must not be resized while a track has frames.
bool Allocate(TLPartialContext* pc) {
  const TLAnalysisParams& a = g_TLAnalysis;
  pc->tracks.assign(kTLMaxPartialTracks, TLPartialTrack{});
  pc->trackCount = 0;
  pc->longSlotFrames = ListFrames();
  TLAssignZeroed(pc->longPool, static_cast<size_t>(kTLLongPoolSlots) * pc->longSlotFrames);
  pc->longUsed.assign(kTLLongPoolSlots, 0);
  TLAssignZeroed(pc->shortPool, static_cast<size_t>(kTLShortPoolSlots) * kTLShortSlotFrames);
  pc->shortUsed.assign(kTLShortPoolSlots, 0);
  const int32_t frames = ListFrames();
  pc->lists.frames = frames;
  TLAssignZeroed(pc->lists.tracks, static_cast<size_t>(frames) * kTLFrameListSlots);
  TLAssignZeroed(pc->lists.records, static_cast<size_t>(frames) * kTLFrameListSlots);
  pc->lists.counts.assign(static_cast<size_t>(frames), 0);
  pc->commitFrames = a.framesPerBlock + a.leadFrames;
  pc->commitPartials.assign(static_cast<size_t>(pc->commitFrames) * kTLFrameListSlots, TLCommitPartial{});
  pc->commitCounts.assign(static_cast<size_t>(pc->commitFrames), 0);
  const size_t queue = static_cast<size_t>(a.lookAheadFrames + a.framesPerBlock) * kTLFrameListSlots;
  pc->measureQueue.assign(queue, 0);
  pc->subtractQueue.assign(queue, 0);
  const size_t stack = std::max<size_t>(queue, 37128);
  pc->sortLow.assign(stack, 0);
  pc->sortHigh.assign(stack, 0);
  pc->scratchA.assign(static_cast<size_t>(2 * a.extraFrames + a.framesPerBlock + a.lookAheadFrames), 0.0f);
  pc->scratchB.assign(pc->scratchA.size(), 0.0f);
  pc->frameCandidates.assign(kTLMaxFrameCandidates, TLFrameCandidate{});
  // The maximum keeps at least one history entry when the frame period is so long that 0.2 rounds
  // to no frames.
  pc->history.assign(static_cast<size_t>(std::max(1, FramesNearestWithMargin(0.2, a.framePeriod))),
                     TLCandidateHistory{});
  pc->historyCount = static_cast<int32_t>(pc->history.size());
  return true;
}

float LevelOf(const TLPartialFrame* r) { return TLComponentAmplitude(r, 0); }

}  // namespace

// Keeps the `spectral` pointer, which `TLBuildFramePartialLists` dereferences later, so it must
// stay valid as long as the context is used. If memory runs out, the half-built context is
// returned to its default state, `spectral` included, and the result is false.
bool TLInitPartialContext(TLPartialContext* pc, TLAnalysisContext* spectral) {
  pc->spectral = spectral;
  try {
    return Allocate(pc);
  } catch (const std::bad_alloc&) {
    TLFreePartialContext(pc);
    return false;
  }
}

void TLFreePartialContext(TLPartialContext* pc) { *pc = TLPartialContext{}; }

// Prepares the context for reuse without giving up its buffers. Tracks need no single release
// because both used maps are cleared whole. Old frame records and list entries stay in place, so
// lists must be rebuilt before they are read again.
void TLResetPartialContext(TLPartialContext* pc) {
  for (uint32_t i = 0; i < pc->trackCount; ++i) pc->tracks[i] = TLPartialTrack{};
  pc->trackCount = 0;
  std::fill(pc->longUsed.begin(), pc->longUsed.end(), 0);
  std::fill(pc->shortUsed.begin(), pc->shortUsed.end(), 0);
  // Only the counts are cleared: a record beyond its frame's count is never read.
  std::fill(pc->commitCounts.begin(), pc->commitCounts.end(), 0);
}

float TLComponentAmplitude(const TLPartialFrame* frame, int k) {
  const TLPartialComponent& c = frame->components[k];
  if (g_TLAnalysisChannels == 1) return c.amplitude1;
  return (c.amplitude1 + c.amplitude2) * 0.5f;
}

float TLFrameFundamental(const TLPartialTrack* track, int32_t index) {
  return track->frames[index].fundamental;
}

// A length from 1 to `kTLShortSlotFrames` takes a short slot; anything else, 0 included, takes a
// long one. A full short pool returns null and does not fall back to the long pool. The slot still
// holds whatever its last user left there.
TLPartialFrame* TLAllocFrameArray(TLPartialContext* pc, int32_t n) {
  if (n >= 1 && n <= kTLShortSlotFrames) {
    for (size_t i = 0; i < pc->shortUsed.size(); ++i) {
      if (pc->shortUsed[i] == 0) {
        pc->shortUsed[i] = 1;
        return pc->shortPool.data() + i * kTLShortSlotFrames;
      }
    }
    return nullptr;
  }
  for (size_t i = 0; i < pc->longUsed.size(); ++i) {
    if (pc->longUsed[i] == 0) {
      pc->longUsed[i] = 1;
      return pc->longPool.data() + i * static_cast<size_t>(pc->longSlotFrames);
    }
  }
  return nullptr;
}

// The separate test for `free > 0` makes a full pool answer false even when `n` is 0.
bool TLHasFreeLongSlots(const TLPartialContext* pc, int32_t n) {
  const int32_t free = static_cast<int32_t>(std::count(pc->longUsed.begin(), pc->longUsed.end(), 0));
  return free > 0 && free >= n;
}

bool TLInLongPool(const TLPartialContext* pc, const TLPartialFrame* p) {
  return !pc->longPool.empty() && p >= pc->longPool.data() && p < pc->longPool.data() + pc->longPool.size();
}

bool TLInShortPool(const TLPartialContext* pc, const TLPartialFrame* p) {
  return !pc->shortPool.empty() && p >= pc->shortPool.data() &&
         p < pc->shortPool.data() + pc->shortPool.size();
}

// Integer division turns the offset into a slot number, so a pointer anywhere inside a slot frees
// that slot. Null and pointers outside both pools are ignored.
void TLReleaseTrackFrames(TLPartialContext* pc, TLPartialFrame* frames) {
  if (frames == nullptr) return;
  if (TLInLongPool(pc, frames)) {
    pc->longUsed[static_cast<size_t>(frames - pc->longPool.data()) / pc->longSlotFrames] = 0;
  } else if (TLInShortPool(pc, frames)) {
    pc->shortUsed[static_cast<size_t>(frames - pc->shortPool.data()) / kTLShortSlotFrames] = 0;
  }
}

// Whatever is not in the short pool, null included, is reported with the long capacity.
int32_t TLTrackFrameCapacity(const TLPartialContext* pc, const TLPartialFrame* frames) {
  return TLInShortPool(pc, frames) ? kTLShortSlotFrames : pc->longSlotFrames;
}

// On failure the track keeps its short slot unchanged. On success its records have moved, so
// record pointers in the frame lists are stale until the lists are rebuilt.
bool TLMoveToLongPool(TLPartialContext* pc, TLPartialTrack* track) {
  if (TLInLongPool(pc, track->frames)) return true;
  // Length 0 is what forces the long pool here.
  TLPartialFrame* slot = TLAllocFrameArray(pc, 0);
  if (slot == nullptr) return false;
  std::copy(track->frames, track->frames + kTLShortSlotFrames, slot);
  // Released only after the copy, since a free slot may be handed out and overwritten.
  TLReleaseTrackFrames(pc, track->frames);
  track->frames = slot;
  return true;
}

// Copies at most one short slot of frames and leaves `frameCount` alone, so the caller must have a
// track that already fits. As in `TLMoveToLongPool`, listed record pointers go stale.
bool TLShrinkTrackFrames(TLPartialContext* pc, TLPartialTrack* track) {
  if (TLInShortPool(pc, track->frames)) return true;
  TLPartialFrame* slot = TLAllocFrameArray(pc, kTLShortSlotFrames);
  if (slot == nullptr) return false;
  std::copy(track->frames, track->frames + std::min<int32_t>(track->frameCount, kTLShortSlotFrames), slot);
  TLReleaseTrackFrames(pc, track->frames);
  track->frames = slot;
  return true;
}

// The entry stays in the track array and `trackCount` does not drop; loops skip it by its flag or
// its null frames.
void TLCloseTrack(TLPartialContext* pc, TLPartialTrack* track) {
  track->flags |= kTLTrackClosed;
  TLReleaseTrackFrames(pc, track->frames);
  track->frames = nullptr;
}

TLFramePartialLists* TLBuildFramePartialLists(TLPartialContext* pc, bool nonHarmonic) {
  TLFramePartialLists& l = pc->lists;
  const int32_t frames = std::min(l.frames, pc->spectral->endFrame + g_TLAnalysis.lookAheadFrames);
  std::fill(l.counts.begin(), l.counts.end(), 0);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack* t = &pc->tracks[i];
    if ((t->flags & kTLTrackClosed) != 0 || t->frames == nullptr) continue;
    // Keeps kind 1 when `nonHarmonic` is false, and all other kinds when it is true.
    if ((t->kind == 1) == nonHarmonic) continue;
    // Clips the track to the listed frames. A track starting at -3 and ending at 5 is entered in
    // frames 0 to 4, with its records 3 to 7.
    const int32_t from = std::max<int32_t>(0, t->firstFrame);
    const int32_t to = std::min<int32_t>(frames, t->endFrame());
    for (int32_t f = from; f < to; ++f) {
      uint16_t& count = l.counts[static_cast<size_t>(f)];
      // A full frame drops later tracks in array order, whatever their level, because sorting
      // comes afterwards.
      if (count >= kTLFrameListSlots) continue;
      l.TracksAt(f)[count] = t;
      l.RecordsAt(f)[count] = &t->frames[f - t->firstFrame];
      ++count;
    }
  }
  if (nonHarmonic) return &l;
  auto before = [](const TLPartialTrack* ta, const TLPartialFrame* ra, const TLPartialTrack* tb,
                   const TLPartialFrame* rb) {
    if (ra->fundamental != rb->fundamental) return ra->fundamental < rb->fundamental;
    if (ta->noteId != tb->noteId) return ta->noteId < tb->noteId;
    return ta->harmonic < tb->harmonic;
  };
  for (int32_t f = 0; f < frames; ++f) {
    const int32_t count = l.counts[static_cast<size_t>(f)];
    if (count < 2) continue;
    TLPartialTrack** ts = l.TracksAt(f);
    TLPartialFrame** rs = l.RecordsAt(f);
    // Insertion sort: the same order as repeated neighbour swaps, equal keys keeping their order.
    for (int32_t i = 1; i < count; ++i) {
      for (int32_t j = i; j > 0 && before(ts[j], rs[j], ts[j - 1], rs[j - 1]); --j) {
        std::swap(ts[j], ts[j - 1]);
        std::swap(rs[j], rs[j - 1]);
      }
    }
  }
  return &l;
}

// Returns -1 for a frame outside the lists or a track not entered there. The slot holds only until
// the next build.
int32_t TLFindListSlot(TLPartialContext* pc, int32_t f, const TLPartialTrack* track) {
  if (f < 0 || f >= pc->lists.frames) return -1;
  const int32_t count = pc->lists.counts[static_cast<size_t>(f)];
  TLPartialTrack** tracks = pc->lists.TracksAt(f);
  for (int32_t s = 0; s < count; ++s) {
    if (tracks[s] == track) return s;
  }
  return -1;
}

int16_t TLPartialFramePan(const TLPartialFrame* frame) {
  if (g_TLAnalysisChannels < 3) return 0;
  double amp[2] = {0.0, 0.0};
  const int n = std::min<int>(frame->componentCount, 4);
  for (int ch = 0; ch < 2; ++ch) {
    auto a = [&](int k) {
      return ch == 0 ? frame->components[k].amplitude1 : frame->components[k].amplitude2;
    };
    auto p = [&](int k) { return ch == 0 ? frame->components[k].phase1 : frame->components[k].phase2; };
    // With a single sounding component its amplitude is the result, and no phases are needed.
    if (n < 2 || (n == 2 && a(1) <= 0.0f)) {
      amp[ch] = a(0);
      continue;
    }
    // Squared magnitude of the summed sinusoids: the squares plus twice each pair's product times
    // the cosine of their phase difference. Amplitudes 3 and 4 give 7 in phase and 5 a quarter
    // turn apart.
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
      sum += static_cast<double>(a(i)) * a(i);
      for (int j = i + 1; j < n; ++j) sum += 2.0 * a(i) * a(j) * std::cos(p(i) - p(j));
    }
    // Rounding can leave a cancelled sum slightly below zero, which would make the root NaN.
    amp[ch] = std::sqrt(std::max(0.0, sum));
  }
  if (amp[0] <= 0.0 && amp[1] <= 0.0) return 0;
  // Maps the second channel's share to -32767 up to 32767. Amplitudes 1 and 3 give 0.75 * 65534 -
  // 32767 = 16383.5, and the offset below makes the truncating cast yield 16384.
  double pan = amp[1] / (amp[0] + amp[1]) * 65534.0 - 32767.0;
  pan += pan >= 0.0 ? 0.5001 : -0.5001;
  return static_cast<int16_t>(std::clamp(pan, -32767.0, 32767.0));
}

// Gives all partials of a note in a frame one common pan, the mean of their own pans weighted by
// level. Reads the frame lists, so they must be built and current.
void TLSetNotePans(TLPartialContext* pc, int32_t first, int32_t end) {
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if ((t.flags & kTLTrackClosed) != 0 || t.frames == nullptr) continue;
    // The handled bit marks records already given a pan and stays set after the pass, so it is
    // cleared on every open track first.
    for (int32_t j = 0; j < t.frameCount; ++j)
      t.frames[j].slotFlags[0] &= static_cast<uint8_t>(~kTLFrameHandled);
  }
  TLFramePartialLists& l = pc->lists;
  for (int32_t f = std::max(0, first); f < std::min(end, l.frames); ++f) {
    const int32_t count = l.counts[static_cast<size_t>(f)];
    TLPartialTrack** ts = l.TracksAt(f);
    TLPartialFrame** rs = l.RecordsAt(f);
    for (int32_t j = 0; j < count; ++j) {
      if ((rs[j]->slotFlags[0] & kTLFrameHandled) != 0) continue;
      double weighted = 0.0;
      double levels = 0.0;
      // Starting at `j` is enough: an earlier partial of this note would already have marked this
      // one. Levels 0.3 and 0.1 with pans 10000 and -2000 give 2800 / 0.4 = 7000.
      for (int32_t k = j; k < count; ++k) {
        if (ts[k]->noteId != ts[j]->noteId) continue;
        const double level = LevelOf(rs[k]);
        weighted += level * TLPartialFramePan(rs[k]);
        levels += level;
      }
      double pan = levels != 0.0 ? weighted / levels : weighted;
      pan += pan >= 0.0 ? 0.5001 : -0.5001;
      const int16_t value = static_cast<int16_t>(std::clamp(pan, -32767.0, 32767.0));
      for (int32_t k = j; k < count; ++k) {
        if (ts[k]->noteId != ts[j]->noteId) continue;
        rs[k]->pan = value;
        rs[k]->slotFlags[0] |= kTLFrameHandled;
      }
    }
  }
}

// Counts frames that are neither gaps nor unaccepted and stops once `n` is reached. A track
// without frames passes only for `n` of 0 or less.
bool TLTrackHasMinFrames(const TLPartialTrack* track, int32_t n) {
  if (track->frames == nullptr) return n <= 0;
  int32_t real = 0;
  for (int32_t j = 0; j < track->frameCount; ++j) {
    if ((track->frames[j].slotFlags[0] & (kTLFrameGap | kTLFrameNotAccepted)) == 0 && ++real >= n)
      return true;
  }
  return real >= n;
}

void TLSetComponentCounts(int32_t measured, int32_t shared) {
  g_TLMeasuredComponents = measured;
  g_TLSharedComponents = shared;
}

// Unlike `TLSetComponentCounts`, this also puts the channel count back to 1.
void TLResetComponentCountsForTests() {
  g_TLMeasuredComponents = 1;
  g_TLSharedComponents = 1;
  g_TLAnalysisChannels = 1;
}
