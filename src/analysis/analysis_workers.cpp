// The analysis worker pool, the block worker with its hand-over and commit, and the sections.
#include "analysis/analysis_workers.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "analysis/analysis_context.h"
#include "analysis/analysis_globals.h"
#include "analysis/analysis_setup.h"
#include "analysis/context_setup.h"
#include "analysis/frame/filter_bank.h"
#include "analysis/frame/frame_spectral_pass.h"
#include "analysis/frame/spectra.h"
#include "analysis/notes/note_commit.h"
#include "analysis/notes/note_purification.h"
#include "analysis/notes/residual_band_pass.h"
#include "analysis/partials/candidate_linking.h"
#include "analysis/partials/level_attribution.h"
#include "analysis/partials/partial_remeasure.h"
#include "analysis/section_load.h"
#include "analysis/zeroed_storage.h"
#include "platform/messages/message_box.h"
#include "platform/messages/messages.h"
#include "platform/tasks/tasks.h"
#include "song/audio_records.h"
#include "song/note_analysis.h"
#include "song/note_operations.h"
#include "song/ripping_jobs.h"
#include "song/song_globals.h"
#include "song/time_base.h"
#include "song/track_table.h"

std::atomic<uint16_t> g_TLMaxNotesMode{12};
std::atomic<int32_t> g_TLAnalysisThreadLimit{0};
std::atomic<int32_t> g_TLMemorySectionLimit{128};
std::atomic<bool> g_TLExtraBlockPass{true};
int32_t TLAnalysisStartFrame = 0;

namespace {

// Longest single sleep in a condition wait. The stop request is a separate flag outside the pool
// lock, so waiters wake this often to look at it even when nobody notifies them.
constexpr auto kPoll = std::chrono::milliseconds(30);
// Size of Pool::sections. TLPlanSectionBlocks clamps the thread count to it, so a plan cannot run
// past the array.
constexpr int32_t kMaxSections = 128;

// One worker's slot. Its state goes from new to idle, then posted, working and idle again for each
// block, until a stop is asked or the worker exits. State changes happen under the pool lock; the
// sample buffer is read without it, because a poster fills idle slots only.
struct TLAnalysisJob {
  std::thread thread;
  uint8_t state = kTLJobNew;
  std::vector<float> samples;
  int32_t blockStartFrame = 0;
  int32_t block = 0;
  int32_t sectionFirstBlock = 0;
  // -1 stands for the sequential road, which has one counter and no sections.
  int32_t section = -1;
  bool last = false;
};

using BlockCounter = TLBlockCounter;

// A section that is behind may have this many blocks in flight while a worker idles.
constexpr int32_t kMostInFlightWhenBehind = 2;

// The record a block hands to the next block of its section, in stages.
struct TLBlockHandover {
  int32_t block = 0;
  int32_t section = -1;
  // 0 = nothing yet, 2 = peaks and saved spectra, 3 = candidate history, 4 = open tracks. It only
  // rises while the record is in use and waiters compare with >=, so a block that skips the frame
  // pass can go straight from 0 to 3.
  uint8_t stage = 0;
  // Set when the block gave up, so that its successor stops waiting for a stage that will not
  // come.
  bool abandoned = false;
  std::vector<TLSpectralPeak> peaks;
  uint16_t peakCount = 0;
  std::vector<TLSpectrumBin> saved1;
  std::vector<TLSpectrumBin> saved2;
  TLZeroedVector<TLCandidateHistory> history;  // untouched past the records in use
  std::vector<TLHandedTrack> tracks;

  // Readies a released record for another block; the tables keep their memory.
  void Reuse() {
    // The history is left out here on purpose: RunBlock resizes it and rewrites or empties each
    // table before it publishes stage 3.
    stage = 0;
    abandoned = false;
    peaks.clear();
    peakCount = 0;
    saved1.clear();
    saved2.clear();
    tracks.clear();
  }
};

// Fills the history tables `to` from the first `fromCount` tables of `from` (records in use only);
// the tables past them are emptied.
void HandHistory(const TLCandidateHistory* from, size_t fromCount, TLCandidateHistory* to, size_t toCount) {
  for (size_t i = 0; i < toCount; ++i) {
    // With a count of 0, `from` is not read and may be null; every target table is then emptied.
    if (i < fromCount) {
      TLCopyHistoryInUse(from[i], to[i]);
    } else {
      // Resetting the count alone leaves the table's storage untouched, which keeps unused pages
      // unused.
      to[i].count = 0;
    }
  }
}

// One lock and one condition serve the slots, the section counters and the hand-over records, so
// each waiter tests its own condition again after a wake-up. Slots and records are held by pointer
// because workers keep raw pointers to them while the containers change.
struct Pool {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::unique_ptr<TLAnalysisJob>> jobs;
  BlockCounter sections[kMaxSections];
  int32_t sectionCount = 0;
  BlockCounter sequential;  // the sequential road's counters
  // 1 when a run has several sections, otherwise 2, so that a lone section still keeps two workers
  // busy.
  int32_t jobsPerSection = 2;
  bool sectionsMode = false;
  std::list<std::unique_ptr<TLBlockHandover>> handovers;
  // Released records keep their tables for later blocks: a record holds some megabytes, and fresh
  // memory costs a page fault per page on every block.
  std::list<std::unique_ptr<TLBlockHandover>> spare;
  int32_t dropped = 0;
  int32_t secondBlocks = 0;  // posted as a section's second block in flight
  std::chrono::steady_clock::time_point started;
  uint32_t plannedSamples = 0;
  int64_t plannedFrames = -1;  // frames of the planned samples; -1 on the sequential road
  int32_t starts = 0;
};

std::atomic<TLPostedBlockObserver> g_observer{nullptr};

// Built on first use; the language makes that initialisation thread-safe.
Pool& ThePool() {
  static Pool pool;
  return pool;
}

bool StopRequested() { return g_TLStopRequest.load() != 0; }

// Processor time of the calling thread only, so the time a worker sleeps waiting for a hand-over
// is not charged to its block.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

BlockCounter& CounterOf(Pool& p, int32_t section) {
  // An index outside the current plan, not just -1, also falls back to the sequential counter.
  return section >= 0 && section < p.sectionCount ? p.sections[section] : p.sequential;
}

// Waits (pool lock held through `lk`) until ready() holds; false when a stop is asked or the
// section broke first.
template <typename Ready>
bool WaitFor(std::unique_lock<std::mutex>& lk, int32_t section, Ready ready) {
  Pool& p = ThePool();
  // The condition is tested before the stop flag, so a result that is already there is accepted
  // even while a stop is pending. The lock is released only during the sleep, so ready() may read
  // pool data freely.
  while (!ready()) {
    if (StopRequested() || CounterOf(p, section).broken) return false;
    p.changed.wait_for(lk, kPoll);
  }
  return true;
}

// Call with the pool lock held. The pointer outlives the lock: a record is recycled only by the
// worker of the following block, after that block has committed.
TLBlockHandover* FindHandover(Pool& p, int32_t section, int32_t block) {
  for (auto& h : p.handovers) {
    if (h->section == section && h->block == block) return h.get();
  }
  return nullptr;
}

// Waits for the predecessor's record at `stage`; null (and *ok true) for a section's first
// block; *ok false when the wait gave up.
TLBlockHandover* TLWaitForHandover(std::unique_lock<std::mutex>& lk, const TLAnalysisContext& ctx,
                                   uint8_t stage, bool* ok) {
  *ok = true;
  if (ctx.blockNumber == ctx.sectionFirstBlock) return nullptr;
  Pool& p = ThePool();
  TLBlockHandover* h = nullptr;
  *ok = WaitFor(lk, ctx.sectionIndex, [&] {
    h = FindHandover(p, ctx.sectionIndex, ctx.blockNumber - 1);
    // An abandoned record also ends the wait, and is turned into a failure below whatever stage it
    // had reached.
    return h != nullptr && (h->stage >= stage || h->abandoned);
  });
  if (*ok && h->abandoned) *ok = false;
  return *ok ? h : nullptr;
}

void Publish(TLBlockHandover* own, uint8_t stage) {
  // The pool lock must be held. Taking the maximum means a late call cannot lower a stage that a
  // successor may already have acted on.
  own->stage = std::max(own->stage, stage);
  ThePool().changed.notify_all();
}

void MarkBroken(Pool& p, int32_t section) {
  // A broken section gets no further blocks from TLChooseSectionToPost, and waits on its behalf in
  // WaitFor give up. The pool lock must be held.
  CounterOf(p, section).broken = true;
  p.changed.notify_all();
}

// The per-worker storage, made once when the worker starts.
struct WorkerStorage {
  // The partial context points at the spectral one (pc->spectral), so the two live in one
  // allocation and the spectral context is initialised first.
  TLAnalysisContext spectral;
  TLPartialContext partials;
};

// Copies every open track that continues into the next block, rebased by frames per block.
void PublishTracks(TLPartialContext* pc, TLBlockHandover* own) {
  const TLAnalysisContext& ctx = *pc->spectral;
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  own->tracks.clear();
  for (uint32_t i = 0; i < pc->trackCount && own->tracks.size() < kTLMaxPartialTracks; ++i) {
    const TLPartialTrack& t = pc->tracks[i];
    // Closed tracks are not handed on, so this has to run before TLPrepareCommit, which closes the
    // tracks it commits.
    if ((t.flags & kTLTrackClosed) != 0 || t.frames == nullptr) continue;
    if (!TLTrackHasMinFrames(&t, TLMinDurationFrames(pc->spectral->settings, 1, t.f0))) continue;
    // A track is passed on only if it starts before this block's end and reaches at least half a
    // block past its first frame.
    if (t.firstFrame >= ctx.endFrame || t.endFrame() < ctx.firstFrame + fpb / 2) continue;
    // Moves the track into the next block's frame numbers and cuts what falls before frame 0. With
    // 64 frames per block, a track at frames 40 to 99 gets first frame 0 and skip 24, keeping 36
    // frames; one that starts at 90 gets first frame 26 and skip 0.
    const int32_t newFirst = std::max(0, t.firstFrame - fpb);
    const int32_t skip = newFirst + fpb - t.firstFrame;
    if (skip >= t.frameCount) continue;
    TLHandedTrack copy;
    copy.track = t;
    // The frames travel in the copy's own vector. The pointer into this worker's storage is
    // dropped because that storage is reused for the worker's next block.
    copy.track.frames = nullptr;
    copy.track.firstFrame = static_cast<int16_t>(newFirst);
    copy.frames.assign(t.frames + skip, t.frames + t.frameCount);
    copy.track.frameCount = static_cast<uint16_t>(copy.frames.size());
    own->tracks.push_back(std::move(copy));
  }
}

// The commit lists of [lo, hi): the frames of every qualifying track, which is then closed.
void TLPrepareCommit(TLPartialContext* pc, int32_t lo, int32_t hi) {
  // Each row of the flat list has kTLFrameListSlots places, and only the counts say which are
  // valid, so clearing the counts empties the lists.
  std::fill(pc->commitCounts.begin(), pc->commitCounts.end(), 0);
  const int slots = std::min(kTLComponentSlots, g_TLMeasuredComponents + g_TLSharedComponents);
  for (uint32_t i = 0; i < pc->trackCount; ++i) {
    TLPartialTrack& t = pc->tracks[i];
    if ((t.flags & kTLTrackClosed) != 0 || t.frames == nullptr) continue;
    // Tracks that are still too short are skipped before the close below, so they stay open.
    if (!TLTrackHasMinFrames(&t, TLMinDurationFrames(pc->spectral->settings, 1, t.f0))) continue;
    for (int32_t f = std::max<int32_t>(lo, t.firstFrame); f < std::min(hi, t.endFrame()); ++f) {
      const int32_t row = f - lo;
      if (row >= pc->commitFrames) break;
      uint32_t& count = pc->commitCounts[static_cast<size_t>(row)];
      // A full row drops this track's frame in that row only; its later frames are still tried.
      if (count >= kTLFrameListSlots) continue;
      TLCommitPartial& out = pc->commitPartials[static_cast<size_t>(row) * kTLFrameListSlots + count++];
      const TLPartialFrame& r = t.frames[f - t.firstFrame];
      out = TLCommitPartial{};
      for (int k = 0; k < slots; ++k) {
        const TLPartialComponent& c = r.components[k];
        out.components[k].frequency = c.frequency1;
        // A missing phase is stored as 0, so the marker value never reaches the packed pair.
        TLPackPhasePair(&out.components[k].phasePair, c.phase1 == kTLNoPhase ? 0.0 : c.phase1,
                        c.phase2 == kTLNoPhase ? 0.0 : c.phase2);
        // Slots past the measured components still get a frequency and phase, but zero amplitude.
        out.components[k].amplitude = k < r.componentCount ? TLComponentAmplitude(&r, k) : 0.0f;
      }
      out.pan = r.pan;
      out.componentCount = r.componentCount;
      out.partialId = t.partialId;
      out.noteId = t.noteId;
      out.inharmonicity = t.inharmonicity;
      out.pooledInharmonicity = t.pooledInharmonicity;
      out.kind = t.kind;
      out.harmonic = t.harmonic;
      if (t.kind == 1) {
        // Kind 1 takes its reference frequency from the frame's fundamental. Other kinds are
        // looked up as band ids and use the band's low edge, or 0 for an unknown id.
        out.frequencyReference = r.fundamental;
      } else {
        const TLFrequencyBand* band = TLFindBand(t.kind);
        out.frequencyReference = band != nullptr ? band->lowEdge : 0.0f;
      }
    }
    // Closed even if none of its frames lay in the range. The copies for the next block were made
    // earlier by PublishTracks and stay open.
    TLCloseTrack(pc, &t);
  }
}

// Writes the committed frames of [lo, hi) into the commit table and builds the notes.
void TLCommitBlock(TLPartialContext* pc, int32_t lo, int32_t hi, bool last) {
  // The commit table is shared by the workers of all sections, so the lock covers everything from
  // the refill of the rows to the building of the notes from them.
  std::lock_guard<std::recursive_mutex> commit(TLAnalysisCommitLock);
  const TLAnalysisContext& ctx = *pc->spectral;
  const bool sectionFirst = ctx.blockNumber == ctx.sectionFirstBlock;
  // This stays false on the sequential road, even for block 0, because the section is -1 there.
  const bool runStart = ctx.sectionIndex >= 0 && ctx.blockNumber == 0;
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  // Track frame of the first row. A block after its section's first commits from half a block
  // early, to match `lo` in the worker: with 64 frames per block and a start frame of 0, block 3
  // begins at 3 x 64 - 32 = 160.
  const int32_t base = ctx.blockNumber * fpb + TLAnalysisStartFrame - (sectionFirst ? 0 : fpb / 2);
  // The range is empty while the rows are being rewritten and is set to the committed span once
  // they are complete.
  TLSetTableRange(base, base);
  TLCommitFrame* table = TLCommitTable();
  const int32_t capacity = TLCommitTableCapacity();
  const int slots = std::min(kTLComponentSlots, g_TLMeasuredComponents + g_TLSharedComponents);
  for (int32_t f = lo; f < hi && table != nullptr; ++f) {
    const int32_t row = f - lo;
    if (row >= capacity || row >= pc->commitFrames) break;
    TLCommitFrame& out = table[row];
    out.entryCount = 0;
    TLCommitPartial* partials = pc->commitPartials.data() + static_cast<size_t>(row) * kTLFrameListSlots;
    const uint32_t count = pc->commitCounts[static_cast<size_t>(row)];
    // Bit 0x02 marks a partial already gathered into an entry. It is cleared for the whole row
    // first, since the loops below rely on it to take each partial once.
    for (uint32_t i = 0; i < count; ++i) partials[i].flags &= static_cast<uint8_t>(~0x02);
    for (uint32_t i = 0; i < count && out.entryCount < kTLCommitEntries; ++i) {
      if ((partials[i].flags & 0x02) != 0) continue;
      // The first partial not yet gathered heads a new entry and supplies its reference frequency,
      // kind, pan and inharmonicity; the others with the same note id only add harmonics.
      const TLCommitPartial& head = partials[i];
      TLCommitEntry& e = out.entries[out.entryCount++];
      e = TLCommitEntry{};
      e.fundamental = head.frequencyReference;
      e.flags = head.kind == 1 ? 0 : kTLEntryPercussive;
      e.inharmonicity = head.pooledInharmonicity;
      e.pan = head.pan;
      e.harmonicCount = kTLCommitHarmonics;
      e.kind = head.kind;
      // Masking the top bit keeps the link id from being negative.
      e.linkId = static_cast<int32_t>(head.noteId & 0x7FFFFFFF);
      for (int h = 0; h < kTLCommitHarmonics; ++h) {
        e.harmonics[h].componentCount = 1;
        e.harmonics[h].number = head.kind == 1 ? static_cast<uint8_t>(h + 1) : 0;
      }
      // Starts at the head itself, so the head's own harmonic is stored too.
      for (uint32_t k = i; k < count; ++k) {
        TLCommitPartial& p = partials[k];
        if ((p.flags & 0x02) != 0 || p.noteId != head.noteId) continue;
        // Marked before the harmonic number is checked, so a partial with a number out of range is
        // left out and cannot head an entry of its own later.
        p.flags |= 0x02;
        if (p.harmonic < 1 || p.harmonic > kTLCommitHarmonics) continue;
        // If two partials of a note claim the same harmonic, the later one in the row replaces the
        // earlier.
        TLCommitHarmonic& h = e.harmonics[p.harmonic - 1];
        for (int c = 0; c < slots; ++c) h.components[c] = p.components[c];
        h.componentCount = p.componentCount;
      }
    }
  }
  TLSetTableRange(base, base + (hi - lo));
  TLBuildNotesFromEntries(!runStart);
  if (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount) {
    const uint32_t frames = g_TLTracks[g_TLCurrentTrack].frameCount;
    if (ctx.sectionIndex < 0) {
      // Sequential blocks commit in order and without gaps, so the frame count grows by addition.
      // The last block frees the commit tables, as nothing more will be written to them.
      TLSetTrackFrameCount(g_TLCurrentTrack, frames + static_cast<uint32_t>(hi - lo));
      if (last) TLFreePartialTables();
    } else {
      // The padding of the last block lies past the audio: the track ends with the planned samples.
      int64_t end = base + (hi - lo);
      const int64_t planned = ThePool().plannedFrames;
      if (planned >= 0) end = std::min<int64_t>(end, planned + TLAnalysisStartFrame);
      // Sections commit in whatever order they finish, so the track takes the furthest end reached
      // and never shrinks. With 1000 planned frames and a start frame of 0, a last block ending at
      // 1024 gives 1000.
      TLSetTrackFrameCount(g_TLCurrentTrack,
                           std::max<uint32_t>(frames, static_cast<uint32_t>(std::max<int64_t>(0, end))));
    }
  }
}

// Runs one block; false when it gave up (a stop, or a predecessor that will never come).
bool RunBlock(WorkerStorage& w, TLAnalysisJob& job, TLBlockHandover** ownOut) {
  // A block takes from its predecessor twice: at stage 2 before the frame pass and at stage 4
  // before linking. Two blocks of one section can therefore overlap, the later one running its
  // frame pass while the earlier one links and measures. The long passes run without the pool
  // lock.
  Pool& p = ThePool();
  TLAnalysisContext& ctx = w.spectral;
  TLPartialContext& pc = w.partials;
  const TLAnalysisParams& a = g_TLAnalysis;
  // The slot's samples belong to this worker while the slot is working.
  TLLoadJob(&ctx, job.samples.data(), static_cast<int64_t>(job.samples.size()), job.blockStartFrame,
            job.block, false);
  // These two must be set before the first wait: TLWaitForHandover and TLCommitBlock use them to
  // recognise a section's first block.
  ctx.sectionFirstBlock = job.sectionFirstBlock;
  ctx.sectionIndex = job.section;
  {
    std::unique_lock<std::mutex> lk(p.lock);
    // The posted buffer is given back as soon as the context is loaded. At the default sizes it
    // holds 192 x 512 = 98304 floats, about 393 KB per slot.
    job.samples.clear();
    job.samples.shrink_to_fit();
    std::unique_ptr<TLBlockHandover> own;
    if (p.spare.empty()) {
      own = std::make_unique<TLBlockHandover>();
    } else {
      own = std::move(p.spare.front());
      p.spare.pop_front();
      own->Reuse();
    }
    own->block = job.block;
    own->section = job.section;
    *ownOut = own.get();
    // Listed at stage 0 before any wait, and already passed out through ownOut, so the worker can
    // mark it abandoned if this block gives up below.
    p.handovers.push_front(std::move(own));
  }
  TLResetPartialContext(&pc);
  TLBlockHandover* own = *ownOut;
  bool ok = true;
  if (ctx.settings.maxNotes != 0) {
    {
      std::unique_lock<std::mutex> lk(p.lock);
      const TLBlockHandover* before = TLWaitForHandover(lk, ctx, 2, &ok);
      if (!ok) return false;
      if (before != nullptr) {
        // std::copy does not grow its target, so the context's arrays must be at least as long as
        // the tables a block hands over.
        std::copy(before->peaks.begin(), before->peaks.end(), ctx.previousPeaks.begin());
        ctx.previousPeakCount = before->peakCount;
        std::copy(before->saved1.begin(), before->saved1.end(), ctx.previousSaved1.begin());
        std::copy(before->saved2.begin(), before->saved2.end(), ctx.previousSaved2.begin());
        ctx.hasPreviousBlock = true;
      }
    }
    TLFramePass(&ctx);
    // Taken again after the pass, so the successor sees the peaks, their count and both saved
    // spectra together with the stage that announces them.
    std::unique_lock<std::mutex> lk(p.lock);
    own->peaks = ctx.handoverPeaks;
    own->peakCount = ctx.handoverPeakCount;
    own->saved1 = ctx.handoverSaved1;
    own->saved2 = ctx.handoverSaved2;
    Publish(own, 2);
  }
  {
    std::unique_lock<std::mutex> lk(p.lock);
    // The history has been there since stage 3, but linking also needs the tracks, which are
    // complete only at stage 4.
    const TLBlockHandover* before = TLWaitForHandover(lk, ctx, 4, &ok);
    if (!ok) return false;
    // A section's first block gets 0 here, which makes HandHistory empty all tables. That matters
    // because the context still holds the history of the last block this worker ran, possibly from
    // another section.
    const size_t handed = before != nullptr ? std::min(before->history.size(), pc.history.size()) : 0;
    HandHistory(before != nullptr ? before->history.data() : nullptr, handed, pc.history.data(),
                pc.history.size());
    if (before != nullptr) {
      TLTakeOverTracks(&pc, before->tracks.data(), static_cast<uint32_t>(before->tracks.size()));
    }
  }
  TLLinkCandidates(&pc, pc.history.data(), pc.historyCount);
  {
    std::unique_lock<std::mutex> lk(p.lock);
    // The look-ahead frames' tables are dropped: the next block searches those frames again.
    const size_t shift = std::min(static_cast<size_t>(std::max(a.lookAheadFrames, 0)), pc.history.size());
    own->history.resize(pc.history.size());
    // With 10 tables and a shift of 2, tables 2 to 9 become 0 to 7 of the record, and its last two
    // are emptied.
    HandHistory(pc.history.data() + shift, pc.history.size() - shift, own->history.data(),
                own->history.size());
    Publish(own, 3);
  }
  TLRemeasurePartials(&pc);
  // Levels are settled before the tracks are published, so the next block continues from final
  // values.
  TLAttributeSharedLevels(&pc, ctx.firstFrame, ctx.endFrame);
  // The ripping worker also follows the level left between the notes, band by band, unless the
  // job came from the application.
  if constexpr (melo::kWorkerBuild) {
    if (g_TLExtraBlockPass.load()) TLResidualBandPass(&pc);
  }
  {
    std::unique_lock<std::mutex> lk(p.lock);
    PublishTracks(&pc, own);
    Publish(own, 4);
  }
  return true;
}

void TLReleaseBlockHandover(Pool& p, int32_t section, int32_t block) {
  for (auto it = p.handovers.begin(); it != p.handovers.end(); ++it) {
    if ((*it)->section == section && (*it)->block == block) {
      // Splicing moves the list node itself: the record keeps its address and its tables' memory.
      // A block without a record leaves the lists unchanged.
      p.spare.splice(p.spare.begin(), p.handovers, it);
      return;
    }
  }
}

void TLAnalysisWorker(TLAnalysisJob* job) {
  Pool& p = ThePool();
  // Allocated by the worker itself. A failed allocation or context set-up ends this worker only;
  // the others carry on.
  auto storage = std::unique_ptr<WorkerStorage>(new (std::nothrow) WorkerStorage);
  bool made = storage != nullptr && TLInitAnalysisContext(&storage->spectral) &&
              TLInitPartialContext(&storage->partials, &storage->spectral);
  std::unique_lock<std::mutex> lk(p.lock);
  if (!made) {
    // Reported as exited so that neither TLPostAnalysisJob nor TLStopAnalysisWorkers waits for a
    // worker that will take no blocks.
    job->state = kTLJobExited;
    p.changed.notify_all();
    return;
  }
  // A stop may have been asked while the storage was being made; overwriting that state would
  // leave the stopping thread waiting.
  if (job->state != kTLJobStopAsked && job->state != kTLJobExited) job->state = kTLJobIdle;
  p.changed.notify_all();
  for (;;) {
    while (job->state == kTLJobIdle && !StopRequested()) p.changed.wait_for(lk, kPoll);
    if (job->state != kTLJobPosted) break;  // stop asked, or a stop request while idle
    job->state = kTLJobWorking;
    // Copied because the values are needed again after the lock has been released and retaken.
    const int32_t section = job->section;
    const int32_t block = job->block;
    // A block posted just before the stop is counted as dropped, and its section is broken so that
    // later blocks do not wait for it.
    if (StopRequested()) {
      ++p.dropped;
      MarkBroken(p, section);
      break;
    }
    lk.unlock();
    const double cpuAtStart = ThreadCpuSeconds();
    TLBlockHandover* own = nullptr;
    bool ok = RunBlock(*storage, *job, &own);
    TLAnalysisContext& ctx = storage->spectral;
    const int32_t fpb = g_TLAnalysis.framesPerBlock;
    const int32_t half = fpb / 2;
    if (ok) {
      lk.lock();
      // Blocks of a section commit strictly in order, even when the later one finishes its passes
      // first.
      ok = WaitFor(lk, section, [&] { return CounterOf(p, section).nextToCommit >= block; });
      lk.unlock();
    }
    const bool sectionFirst = block == job->sectionFirstBlock;
    // A lead-in block commits nothing: the previous section commits its first half, and its
    // section's first block commits its second half from the tracks handed over.
    const bool leadIn = section >= 1 && sectionFirst;
    if (ok && !leadIn) {
      // With the block at frames 64 to 127 of its job and 64 frames per block, a middle block
      // commits 32 to 95, the first block of the run 64 to 95, and the final block 32 to 127.
      const int32_t lo = sectionFirst ? ctx.firstFrame : ctx.firstFrame - half;
      int32_t hi = job->last ? ctx.endFrame : ctx.endFrame - half;
      // The last block of a section that has a successor goes one frame further, 32 to 96. That
      // extra frame is the one at which the next section's notes begin and the seam join takes
      // place.
      if (job->last && section >= 0 && section + 1 < p.sectionCount) hi = ctx.endFrame - half + 1;
      TLPrepareCommit(&storage->partials, lo, hi);
      TLCommitBlock(&storage->partials, lo, std::max(lo, hi), job->last);
    }
    const double cpu = ThreadCpuSeconds() - cpuAtStart;
    lk.lock();
    if (ok) {
      // The predecessor's record is recycled only now, when this block can no longer read it. A
      // section's last record has no successor and stays listed until TLFinishHarmonicAnalysis
      // clears the list.
      if (!sectionFirst) TLReleaseBlockHandover(p, section, block - 1);
      BlockCounter& counter = CounterOf(p, section);
      // Counted for a lead-in block too, although it commits nothing; otherwise the section's
      // second block would wait for its turn in vain.
      ++counter.nextToCommit;
      counter.cpuSeconds += cpu;
      counter.finishSeconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - p.started).count();
    } else {
      if (own != nullptr) own->abandoned = true;
      ++p.dropped;
      MarkBroken(p, section);
    }
    // If a stop was asked while the block ran, that state is kept and the loop ends below.
    if (job->state == kTLJobWorking) {
      job->state = kTLJobIdle;
      if (section >= 0) --CounterOf(p, section).inFlight;
    }
    p.changed.notify_all();
    if (job->state != kTLJobIdle) break;
  }
  lk.unlock();
  // The storage is freed before the exit is reported and without the lock, so whoever sees the
  // exited state knows the memory is gone, and other workers are not held up.
  storage.reset();
  lk.lock();
  job->state = kTLJobExited;
  p.changed.notify_all();
}

// Hands a prepared buffer to the first idle slot; drops it when every worker is stopping or a
// stop is asked.
bool TLPostAnalysisJob(std::vector<float>&& samples, int32_t blockStartFrame, int32_t block,
                       int32_t sectionFirstBlock, bool last, int32_t section) {
  // Blocks the caller until a slot is idle. The result is true for a dropped block as well; a drop
  // shows only in the dropped count and the section's broken flag.
  Pool& p = ThePool();
  std::unique_lock<std::mutex> lk(p.lock);
  for (;;) {
    // Stays true when there are no slots at all, so a post without workers drops the block and
    // does not wait.
    bool allStopping = true;
    for (auto& job : p.jobs) {
      if (job->state == kTLJobIdle) {
        job->samples = std::move(samples);
        job->blockStartFrame = blockStartFrame;
        job->block = block;
        job->sectionFirstBlock = sectionFirstBlock;
        job->section = section;
        job->last = last;
        job->state = kTLJobPosted;
        p.changed.notify_all();
        return true;
      }
      if (job->state != kTLJobStopAsked && job->state != kTLJobExited) allStopping = false;
    }
    if (allStopping || StopRequested()) break;
    p.changed.wait_for(lk, kPoll);
    if (StopRequested()) break;
  }
  // Dropped: the section's later blocks must not wait for this one.
  ++p.dropped;
  BlockCounter& counter = CounterOf(p, section);
  // Takes back the reservation that TLNextSectionBlock made when it handed out this block.
  if (section >= 0 && counter.inFlight > 0) --counter.inFlight;
  MarkBroken(p, section);
  return true;
}

}  // namespace

uint32_t TLGetAnalysisCoreCount() { return static_cast<uint32_t>(std::clamp(TLGetWorkerCount(0), 1, 128)); }

TLCoreMemoryCheck TLCoreMemoryFor(int32_t installedMB, int32_t cores, int32_t perCoreMB) {
  TLCoreMemoryCheck check;
  // 2048 MB plus a share per core. For 8 cores at 1024 MB the need is 10240 MB; with 8192 MB
  // installed the result is (8192 - 2048) / 1024 = 6 sections, or 75 percent of the cores.
  const int64_t need = 2048 + static_cast<int64_t>(perCoreMB) * cores;
  // Whole gigabytes, then up to a multiple of 4: 10240 MB is 10 GB and is given as 12.
  check.needGB = static_cast<int32_t>(((need >> 10) + 3) & ~int64_t{3});
  check.installedGB = static_cast<int32_t>((static_cast<int64_t>(installedMB) + 1023) >> 10);
  // A shortfall of up to about a tenth is accepted. The section count then keeps its default, and
  // TLCheckCoreMemory sets no limit when it reads 0.
  if (static_cast<int64_t>(installedMB) * 110 / 100 >= need) return check;
  // At least one section, even when the installed memory is below the fixed 2048 MB and the
  // quotient would be negative.
  check.sections = std::max<int32_t>(1, (installedMB - 2048) / std::max(1, perCoreMB));
  check.percent = std::min(
      100, static_cast<int32_t>(static_cast<double>(check.sections) * 100.0 / std::max(1, cores) + 0.5));
  return check;
}

void TLCheckCoreMemory(bool report, int32_t perCoreMB) {
  const int32_t cores = static_cast<int32_t>(TLGetAnalysisCoreCount());
  const TLCoreMemoryCheck check = TLCoreMemoryFor(Sys_GetMemoryMB(), cores, perCoreMB);
  if (check.sections == 0) return;
  // The limit applies whether or not the user is told about it.
  g_TLMemorySectionLimit = check.sections;
  if (!report) return;
  TCHAR format[512];
  TCHAR text[512];
  Msg_LookupKey("MGS_TLcoreramreq", format, 512);
  Msg_FormatText(text, 512, format, check.needGB, check.installedGB, check.percent, cores);
  ReportError(0, text, 0);
}

int32_t TLPlanSectionBlocks(int32_t blocks, int32_t threads, TLBlockCounter* out) {
  blocks = std::max(0, blocks);
  threads = std::clamp(threads, 1, kMaxSections);
  const int32_t n = std::min(blocks, threads);
  // Kept at 1 or more, so no blocks at all gives one empty section and no division by zero. With 4
  // blocks and 4 threads, one block per thread would leave no room for lead-ins, so three sections
  // are made: 0-1, 1-2 and 2-3.
  const int32_t h = std::max(n, 1);
  // With at most one block per thread, a section needs its lead-in and one block of its own.
  const int32_t count = ((blocks + h - 1) / h == 1 && n > 1) ? h - 1 : h;
  // The work to share: every block once, and a lead-in block for each section after the first.
  // The section count keeps blocks + count - 1 >= 2 x count, so each later section has a block of
  // its own beside its lead-in.
  const int32_t work = blocks + count - 1;
  int32_t end = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t share = work / count + (i < work % count ? 1 : 0);
    BlockCounter& sec = out[i];
    sec = BlockCounter{};
    // Each later section starts on the last block of the one before, its lead-in. For 10 blocks
    // and 4 threads the work is 13, the shares are 4, 3, 3, 3, and the sections cover blocks 0-3,
    // 3-5, 5-7 and 7-9.
    sec.firstBlock = i == 0 ? 0 : end - 1;
    end = i == 0 ? share : end + share - 1;
    sec.endBlock = std::min(end, blocks);
    sec.nextToPost = sec.nextToCommit = sec.firstBlock;
  }
  return count;
}

int32_t TLChooseSectionToPost(const TLBlockCounter* sections, int32_t count, int32_t jobsPerSection,
                              bool workerIdle, bool* waiting) {
  int32_t best = -1;
  bool busy = false;
  for (int32_t i = 0; i < count; ++i) {
    const BlockCounter& s = sections[i];
    // Broken sections count as finished, so they neither receive blocks nor keep the caller
    // waiting.
    if (s.broken || s.nextToPost >= s.endBlock) continue;
    if (s.inFlight >= jobsPerSection) {
      busy = true;
      continue;
    }
    // Among sections with room, the one with the most blocks in total wins, and the lowest index
    // on a tie.
    if (best < 0 || s.endBlock - s.firstBlock > sections[best].endBlock - sections[best].firstBlock) best = i;
  }
  *waiting = busy;
  // With -1, `waiting` tells the caller which case it is: true means a busy section will have room
  // later, false means nothing is left to hand out.
  if (best >= 0 || !busy || !workerIdle) return best;
  // Every section with blocks left has its one block in flight and a worker idles: the section
  // that is behind takes a second block. This relaxes the rule of one block in flight per section
  // for this case only. The notes do not depend on it: the second block waits, pass by pass, for
  // the hand-over of the block before it, as the sequential road's second block does.
  for (int32_t i = 0; i < count; ++i) {
    const BlockCounter& s = sections[i];
    if (s.broken || s.nextToPost >= s.endBlock || s.inFlight >= kMostInFlightWhenBehind) continue;
    // Here the blocks still to be posted decide, not the section's total size.
    if (best < 0 || s.endBlock - s.nextToPost > sections[best].endBlock - sections[best].nextToPost) best = i;
  }
  return best;
}

void TLPlanAnalysisSections(uint32_t sampleCount) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> lk(p.lock);
  // At least 1, as it is the divisor below. The division rounds up, so a partly filled last block
  // is counted: 100000 samples in blocks of 32768 make 4.
  const int64_t blockSamples = std::max<int64_t>(1, TLGetBlockSamples());
  const int32_t blocks = static_cast<int32_t>((sampleCount + blockSamples - 1) / blockSamples);
  int32_t threads =
      std::min<int32_t>(static_cast<int32_t>(TLGetAnalysisCoreCount()), g_TLMemorySectionLimit.load());
  if (g_TLAnalysisThreadLimit.load() > 0) threads = std::min(threads, g_TLAnalysisThreadLimit.load());
  p.sectionCount = TLPlanSectionBlocks(blocks, threads, p.sections);
  p.plannedSamples = sampleCount;
  const int64_t hop = std::max(1, g_TLAnalysis.hop);
  const TLTrack* track = (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount)
                             ? &g_TLTracks[g_TLCurrentTrack]
                             : nullptr;
  const int64_t frameLength = track != nullptr && track->frameLength > 0 ? track->frameLength : hop;
  // Rounded up to whole frames; TLCommitBlock uses it to keep the padding of the last block out of
  // the track's length.
  p.plannedFrames = (static_cast<int64_t>(sampleCount) + frameLength - 1) / frameLength;
}

bool TLStartHarmonicAnalysis(bool sectionsMode) {
  Pool& p = ThePool();
  const TLTrack* track = (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount)
                             ? &g_TLTracks[g_TLCurrentTrack]
                             : nullptr;
  // The sample rate divides in the set-up, so a track without one is refused before anything is
  // changed.
  if (track == nullptr || track->frameLength == 0 || track->waveFormat.sampleRate == 0) return false;
  TLSetupAnalysis(static_cast<int32_t>(track->waveFormat.sampleRate),
                  static_cast<int32_t>(track->frameLength), g_TLFramesPerBlock, track->lowestFrequency,
                  track->highestFrequency, g_TLMaxNotesMode.load());
  // The parameters, tables and filter bank are all in place before any thread is created, because
  // the workers read them without a lock.
  TLBuildFilterBank();
  TLComputeFrameSpectra(nullptr, 0, 0);
  std::lock_guard<std::mutex> lk(p.lock);
  p.spare.clear();
  p.sectionsMode = sectionsMode;
  ++p.starts;
  if (!sectionsMode) {
    p.sequential = BlockCounter{};
    p.sectionCount = 0;
    p.plannedFrames = -1;
  }
  // The block ranges and cursors come from TLPlanAnalysisSections, which must have run before a
  // start in sections mode; only the failure flag and the timings are renewed.
  for (int32_t i = 0; i < p.sectionCount; ++i) {
    p.sections[i].broken = false;
    p.sections[i].cpuSeconds = p.sections[i].finishSeconds = 0.0;
  }
  p.dropped = 0;
  p.secondBlocks = 0;
  p.started = std::chrono::steady_clock::now();
  p.jobsPerSection = (sectionsMode && p.sectionCount > 1) ? 1 : 2;
  // Six sections allow six workers, while one section or the sequential road allows two. The core
  // count and the thread limit can lower this further.
  const int32_t cap = p.jobsPerSection * (sectionsMode ? std::max(1, p.sectionCount) : 1);
  int32_t workers = std::min<int32_t>(static_cast<int32_t>(TLGetAnalysisCoreCount()), cap);
  if (g_TLAnalysisThreadLimit.load() > 0) workers = std::min(workers, g_TLAnalysisThreadLimit.load());
  workers = std::max(1, workers);
  // Destroying a thread object that is still joinable ends the program, so the previous run must
  // have been finished, and its workers joined, before this.
  p.jobs.clear();
  // All slots exist before the first thread starts. The pool lock is held throughout, so new
  // workers pause at their first lock until the start is complete.
  for (int32_t i = 0; i < workers; ++i) p.jobs.push_back(std::make_unique<TLAnalysisJob>());
  for (auto& job : p.jobs) job->thread = std::thread(TLAnalysisWorker, job.get());
  return true;
}

int32_t TLNextSectionBlock(int32_t* block) {
  Pool& p = ThePool();
  std::unique_lock<std::mutex> lk(p.lock);
  for (;;) {
    if (StopRequested()) return -1;
    // The open task posts each block before it asks for the next, so an idle slot now is one that
    // no block is on its way to.
    const bool workerIdle =
        std::any_of(p.jobs.begin(), p.jobs.end(), [](const auto& j) { return j->state == kTLJobIdle; });
    bool waiting = false;
    const int32_t best =
        TLChooseSectionToPost(p.sections, p.sectionCount, p.jobsPerSection, workerIdle, &waiting);
    if (best >= 0) {
      BlockCounter& s = p.sections[best];
      if (s.inFlight >= p.jobsPerSection) ++p.secondBlocks;
      // The place is reserved when the block is handed out, before its samples are read. The
      // worker frees it after the block, or TLPostAnalysisJob does on a drop.
      ++s.inFlight;
      *block = s.nextToPost++;
      return best;
    }
    if (!waiting) return -1;
    p.changed.wait_for(lk, kPoll);
  }
}

void TLPostSectionBlock(uint32_t section, int32_t block) {
  Pool& p = ThePool();
  int32_t first = 0;
  bool last = false;
  {
    std::lock_guard<std::mutex> lk(p.lock);
    if (static_cast<int32_t>(section) >= p.sectionCount) return;
    first = p.sections[section].firstBlock;
    // When a stop has been asked, the block at hand is treated as its section's last.
    last = StopRequested() || block == p.sections[section].endBlock - 1;
  }
  // The start frame counts from the beginning of the analysed range; TLCommitBlock adds
  // TLAnalysisStartFrame later.
  TLPostAnalysisBlock(block * g_TLAnalysis.framesPerBlock, first, block, last, static_cast<int32_t>(section));
}

bool TLPostAnalysisBlock(int32_t blockStartFrame, int32_t sectionFirstBlock, int32_t block, bool last,
                         int32_t section) {
  const size_t count = static_cast<size_t>(std::max(0, g_TLAnalysis.jobSampleCount));
  // Zero-filled, so a short buffer leaves silence at the end. Depths other than 8 and 16 bits, or
  // no buffer at all, give a silent block.
  std::vector<float> samples(count, 0.0f);
  const TLTrack* track = (g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount)
                             ? &g_TLTracks[g_TLCurrentTrack]
                             : nullptr;
  const uint16_t bits = track != nullptr ? track->waveFormat.bitsPerSample : 16;
  const void* buffer = g_TLChannelBlockBuffers[0];
  const size_t bytes = g_TLChannelBlockBytes[0];
  if (buffer != nullptr) {
    if (bits == 16) {
      const auto* in = static_cast<const int16_t*>(buffer);
      const size_t n = std::min(count, bytes / 2);
      for (size_t i = 0; i < n; ++i) samples[i] = in[i];
    } else if (bits == 8) {
      const auto* in = static_cast<const uint8_t*>(buffer);
      const size_t n = std::min(count, bytes);
      // Unsigned 8-bit samples are centred and scaled to the 16-bit range: 0 becomes -32768, 128
      // becomes 0 and 255 becomes 32512.
      for (size_t i = 0; i < n; ++i) samples[i] = (static_cast<float>(in[i]) - 128.0f) * 256.0f;
    }
  }
  // Runs on the posting thread with the pool lock free, and before the samples are moved into a
  // slot.
  if (TLPostedBlockObserver observer = g_observer.load())
    observer(section, block, samples.data(), samples.size());
  return TLPostAnalysisJob(std::move(samples), blockStartFrame, block, sectionFirstBlock, last, section);
}

bool TLPostNextBlock(bool last, int32_t blockStartFrame) {
  return TLPostAnalysisBlock(blockStartFrame, 0, TLNextSequentialBlock(), last, -1);
}

float TLGetAnalysisProgress() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> lk(p.lock);
  int64_t total = 0;
  int64_t done = 0;
  for (int32_t i = 0; i < p.sectionCount; ++i) {
    const BlockCounter& s = p.sections[i];
    total += s.endBlock - s.firstBlock;
    // The block handed out last is not counted, as it may still be on its way: with a first block
    // of 0 and 4 as the next to post, 3 are done.
    done += std::max(0, s.nextToPost - 1 - s.firstBlock);
  }
  if (total <= 0) return 0.0f;
  return std::clamp(static_cast<float>(done) / static_cast<float>(total), 0.0f, 1.0f);
}

void TLClearAnalysisPlan() {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> lk(p.lock);
  p.sectionCount = 0;
}

void TLJoinSectionSeams() {
  Pool& p = ThePool();
  int32_t sections = 0;
  std::vector<int32_t> seams;
  {
    std::lock_guard<std::mutex> lk(p.lock);
    sections = p.sectionCount;
    // The last section has no seam after it, so n sections give n - 1 seams.
    for (int32_t i = 0; i + 1 < sections; ++i) seams.push_back(p.sections[i].endBlock);
  }
  if (sections < 2 || g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount)
    return;
  // The seams are joined once every committed block is in.
  {
    std::unique_lock<std::mutex> lk(p.lock);
    while (!StopRequested()) {
      bool busy = false;
      for (auto& job : p.jobs) busy = busy || job->state == kTLJobPosted || job->state == kTLJobWorking;
      if (!busy) break;
      p.changed.wait_for(lk, kPoll);
    }
  }
  // Taken only after the pool lock has been released, so this thread does not hold both at once.
  std::lock_guard<std::recursive_mutex> commit(TLAnalysisCommitLock);
  TLNoteList& list = g_TLTracks[g_TLCurrentTrack].lists[0];
  TLQuickSortNotes(list.notes, list.count, g_TLCurrentTrack);
  const int32_t fpb = g_TLAnalysis.framesPerBlock;
  int32_t state = 0;
  // The seam lies half a block before the section's end: end block 10 with 64 frames per block
  // gives 640 - 32 = 608, the frame both sections committed. The same `state` is passed from seam
  // to seam.
  for (int32_t end : seams) TLJoinNotesAtSeam(end * fpb - fpb / 2 + TLAnalysisStartFrame, &state);
}

void TLStopAnalysisWorkers() {
  Pool& p = ThePool();
  std::unique_lock<std::mutex> lk(p.lock);
  for (auto& job : p.jobs) {
    // Exited slots are left alone: their threads would not set the state again, and the wait below
    // would not end.
    if (job->state != kTLJobStopAsked && job->state != kTLJobExited) job->state = kTLJobStopAsked;
  }
  p.changed.notify_all();
  auto allExited = [&] {
    return std::all_of(p.jobs.begin(), p.jobs.end(), [](const auto& j) { return j->state == kTLJobExited; });
  };
  while (!allExited()) p.changed.wait_for(lk, kPoll);
  lk.unlock();
  // Workers report their exit just before they return, so these joins are short. They also cover
  // workers whose set-up failed.
  for (auto& job : p.jobs) {
    if (job->thread.joinable()) job->thread.join();
  }
}

void TLFinishHarmonicAnalysis() {
  Pool& p = ThePool();
  {
    std::unique_lock<std::mutex> lk(p.lock);
    while (!StopRequested()) {
      bool busy = false;
      for (auto& job : p.jobs) busy = busy || job->state == kTLJobPosted || job->state == kTLJobWorking;
      if (!busy) break;
      p.changed.wait_for(lk, kPoll);
    }
  }
  // The workers are joined before the slots, the records and the filter bank go, since a running
  // block uses all three.
  TLStopAnalysisWorkers();
  std::lock_guard<std::mutex> lk(p.lock);
  p.jobs.clear();
  p.handovers.clear();
  p.spare.clear();
  TLFreeFilterBank();
}

int32_t TLAnalysisWorkerCount() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return static_cast<int32_t>(ThePool().jobs.size());
}

int32_t TLAnalysisSectionCount() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return ThePool().sectionCount;
}

bool TLAnalysisSectionRange(int32_t section, int32_t* firstBlock, int32_t* endBlock) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> lk(p.lock);
  if (section < 0 || section >= p.sectionCount) return false;
  *firstBlock = p.sections[section].firstBlock;
  *endBlock = p.sections[section].endBlock;
  return true;
}

int32_t TLDroppedBlockCount() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return ThePool().dropped;
}

int32_t TLSecondBlocksPosted() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return ThePool().secondBlocks;
}

bool TLAnalysisSectionLoad(int32_t section, double* cpuSeconds, double* finishSeconds) {
  Pool& p = ThePool();
  std::lock_guard<std::mutex> lk(p.lock);
  // On false the two outputs are left unwritten. Otherwise they hold the processor time of the
  // section's finished blocks and the time from the run's start to its latest one, both 0 until a
  // block is finished.
  if (section < 0 || section >= p.sectionCount) return false;
  *cpuSeconds = p.sections[section].cpuSeconds;
  *finishSeconds = p.sections[section].finishSeconds;
  return true;
}

uint32_t TLPlannedSampleCount() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return ThePool().plannedSamples;
}

int32_t TLAnalysisStartCount() {
  std::lock_guard<std::mutex> lk(ThePool().lock);
  return ThePool().starts;
}

void TLSetPostedBlockObserver(TLPostedBlockObserver observer) { g_observer = observer; }

void TLSetMaxNotesOption(uint16_t mode, int16_t cap) {
  // Takes effect at the next start, when the set-up maps the option word and applies the cap.
  g_TLMaxNotesMode = mode;
  g_TLMaxNotesCap = cap;
}

void TLResetAnalysisPoolForTests() {
  {
    // Slots, threads and hand-over records are not touched, so no run may be active.
    std::lock_guard<std::mutex> lk(ThePool().lock);
    ThePool().starts = 0;
    ThePool().plannedSamples = 0;
  }
  g_observer = nullptr;
  g_TLMaxNotesMode = 12;
  g_TLAnalysisThreadLimit = 0;
  g_TLMemorySectionLimit = 128;
  g_TLExtraBlockPass = true;
  g_TLPurifyExtraPass = true;
  TLAnalysisStartFrame = 0;
}
