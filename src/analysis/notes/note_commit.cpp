// Commit tables, notes built from chains of committed entries, the seam join, the live refresh test,
// the commit lock and the note level maxima.
#include "analysis/notes/note_commit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "analysis/analysis_globals.h"
#include "analysis/analysis_run.h"
#include "analysis/notes/note_purification.h"
#include "platform/tasks/tasks.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/song_state.h"
#include "song/time_base.h"
#include "song/track_editing.h"
#include "song/track_table.h"
#include "song/unit_conversion.h"

// Turns a table of measured entries, one row per frame, into notes in list 0 of the current track.
// TLBuildNotesFromEntries clears the taken marks, then repeatedly collects a chain of entries
// sharing a link id over consecutive rows, copies it into a new analysis, and joins that into an
// earlier note or appends it. Row r of the table stands for track frame TLTableFirst() + r; the
// window itself is kept in the track, the rows here. Building and seam joining take this lock
// first and the track lock second, so other code needing both must keep that order.
std::recursive_mutex TLAnalysisCommitLock;
// Slot 0 holds the highest frame level of pitched analyses, slot 1 that of percussive ones.
// Building only raises them.
float g_TLNoteLevelMaxima[2] = {0.0f, 0.0f};

namespace {

std::vector<TLCommitFrame> g_table;
int32_t g_nextSequentialBlock = 0;
bool g_sequenceStarted = false;
// Track frame count at the last accepted refresh, the base from which TLCheckNewFrames measures
// growth.
uint32_t g_rememberedFrames = 0;

TLTrack* CurrentTrack() {
  if (g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[g_TLCurrentTrack];
}

// Returns 0 when there is no current track or its period is not positive. Callers that divide by
// the period or convert times must treat 0 as "nothing can be done".
double FramePeriod() {
  const TLTrack* t = CurrentTrack();
  return t != nullptr && t->framePeriod > 0.0 ? t->framePeriod : 0.0;
}

// Length of the track's window, which can differ from the number of allocated rows, so users of
// g_table also limit it by TLCommitTableCapacity().
int32_t TableFrames() { return TLTableEnd() - TLTableFirst(); }

// A link id of -1 keeps an entry out of all chains, and the taken mark keeps one entry from
// landing in two notes.
bool Usable(const TLCommitEntry& e) { return (e.flags & kTLEntryTaken) == 0 && e.linkId != -1; }

int32_t StartFrame(const TLNote& n) { return TimeToFrame(-1, n.start); }
int32_t EndFrame(const TLNote& n) { return TimeToFrame(-1, n.end); }

void SetEndTimes(TLNote* note, double seconds) {
  note->chordEnd = note->detectedEnd = note->end = static_cast<float>(seconds);
}

// Builds the analysis of one chain of L entries starting at track frame `first`; null when the
// allocation fails.
TLNoteAnalysis* BuildAnalysis(TLCommitEntry* const* chain, int32_t length, int32_t first,
                              uint16_t flagsWord) {
  // The chain needs at least one entry, because kind, link id and percussive state come from its
  // head. The caller owns the returned analysis.
  const TLCommitEntry& head = *chain[0];
  const bool percussive = (head.flags & kTLEntryPercussive) != 0;
  // The component count is the same for all harmonics and frames of the analysis, so entries with
  // fewer components are padded below.
  const int components =
      percussive ? 1 : std::min(kTLComponentSlots, g_TLMeasuredComponents + g_TLSharedComponents);
  uint8_t counts[kTLMaxHarmonics];
  std::fill(std::begin(counts), std::end(counts), static_cast<uint8_t>(components));
  auto* analysis = new (std::nothrow) TLNoteAnalysis{};
  if (analysis == nullptr) return nullptr;
  analysis->firstFrame = first;
  analysis->endFrame = first + length;
  if (!TLAllocNoteAnalysis(analysis, length, kTLMaxHarmonics, counts)) {
    delete analysis;
    return nullptr;
  }
  analysis->flags = flagsWord;
  for (TLInstrumentCandidate& c : analysis->instruments)
    c = TLInstrumentCandidate{kTLNoInstrument, 0, 0, 0.0f};
  if (percussive) {
    analysis->flags |= kTLAnalysisPercussive;
    // For percussive sounds the head's kind takes the first candidate slot; the others stay at
    // kTLNoInstrument.
    analysis->instruments[0].instrumentId = head.kind;
  }
  analysis->linkId = head.linkId;
  analysis->effectCount = 0;
  double weighted = 0.0;
  float total = 0.0f;
  for (int32_t j = 0; j < length; ++j) {
    const TLCommitEntry& e = *chain[j];
    // A percussive analysis gets a single fundamental, taken from the head; pitched ones get one
    // per frame.
    if (!percussive || j == 0) {
      analysis->fundamental[j] = e.fundamental;
      if (analysis->detectedFundamental != nullptr) analysis->detectedFundamental[j] = e.fundamental;
    }
    if (analysis->pan != nullptr) analysis->pan[j] = e.pan;
    float v = 0.0f;
    // The weight of a frame is the sum of its harmonics' first components, so loud frames dominate
    // the inharmonicity. Weights 100 and 300 with coefficients 0.0002 and 0.0004 give (0.02 +
    // 0.12) / 400 = 0.00035. A silent chain gives 0 instead of a division by zero.
    for (const TLCommitHarmonic& h : e.harmonics) v += h.components[0].amplitude;
    weighted += static_cast<double>(v) * e.inharmonicity;
    total += v;
  }
  analysis->inharmonicity = total > 0.0f ? static_cast<float>(weighted / total) : 0.0f;
  analysis->harmonicCount = kTLMaxHarmonics;
  for (int h = 0; h < kTLMaxHarmonics; ++h) {
    TLHarmonic* harmonic = analysis->harmonics[h];
    analysis->componentCounts[h] = static_cast<uint8_t>(components);
    harmonic->number = percussive ? 0 : static_cast<uint8_t>(h + 1);
    for (int32_t j = 0; j < length; ++j) {
      const TLCommitHarmonic& ch = chain[j]->harmonics[h];
      for (int q = 0; q < components; ++q) {
        // Frames of one component lie side by side, component after component: with length 10,
        // component 2 of frame 3 is at 2 * 10 + 3 = 23.
        const size_t at = static_cast<size_t>(q) * length + j;
        // Both the harmonic and the component must have been measured in this frame; otherwise a
        // default component is written, so each slot gets a defined value.
        const bool present = q < ch.componentCount && h < chain[j]->harmonicCount;
        const TLCommitComponent c = present ? ch.components[q] : TLCommitComponent{};
        // Amplitudes are rounded and held to 16 bits: 0.4 becomes 0 and 70000 becomes 65535 rather
        // than wrapping round.
        harmonic->amplitudes[at] = static_cast<uint16_t>(std::clamp(std::lround(c.amplitude), 0L, 65535L));
        if (harmonic->phases != nullptr) harmonic->phases[at] = c.phasePair;
        if (harmonic->frequencies != nullptr) {
          if (!percussive) {
            harmonic->frequencies[at] = c.frequency;
          } else if (j == 0) {
            // Percussive frequencies are indexed by component alone and come from the first frame.
            harmonic->frequencies[q] = c.frequency;
          }
        }
      }
    }
  }
  const int slot = percussive ? 1 : 0;
  for (int32_t j = 0; j < length; ++j) {
    // The level is asked for by track frame, which works here because the analysis has not yet
    // been shifted to note-relative frames.
    const float level = TLSumHarmonicLevels(analysis, first + j, -1, 0, 0, nullptr);
    g_TLNoteLevelMaxima[slot] = std::max(g_TLNoteLevelMaxima[slot], level);
  }
  return analysis;
}

// Joins the analysis (track frames) into the note it continues; true when it was taken.
bool JoinIntoEarlierNote(TLNoteAnalysis* analysis, int32_t tableFirst) {
  // Searches from the newest note backwards and takes the first that fits in kind, link id, time
  // and pitch. The caller must hold the track lock and have checked that a current track exists.
  // On false the analysis is untouched and still belongs to the caller.
  TLTrack* track = CurrentTrack();
  TLNoteList& list = track->lists[0];
  const double period = FramePeriod();
  const int32_t m = FramesNearestAtLeastOne(0.03, period);
  const bool percussive = IsPercussive(analysis);
  for (int64_t i = static_cast<int64_t>(list.count) - 1; i >= 0; --i) {
    TLNote& p = list.notes[i];
    if (p.partCount == 0 || p.parts[0].analysis == nullptr) continue;
    TLNoteAnalysis* pa = p.parts[0].analysis;
    const int32_t sp = StartFrame(p);
    const int32_t ep = EndFrame(p);
    // A gap of at most one frame is bridged: with ep = 100 an analysis starting at 101 can join,
    // one starting at 102 cannot.
    if (analysis->firstFrame - ep > 1) continue;
    if (IsPercussive(pa) != percussive || pa->linkId != analysis->linkId) continue;
    const float before = TLGetNotePartFrequencyAt(&p, 0, ep - 1);
    // When the two overlap, the pitches are compared at the note's last frame; otherwise at the
    // first frame of the analysis.
    const float after = NoteFrequencyAt(analysis, std::max(analysis->firstFrame, ep - 1));
    // Frequencies that are not positive are turned away before the logarithm. A step of up to one
    // semitone still counts as the same note.
    if (before <= 0.0f || after <= 0.0f ||
        std::fabs(FrequencyToPitch(before, 440.0) - FrequencyToPitch(after, 440.0)) > 1.0f) {
      continue;
    }
    if (sp > analysis->endFrame) continue;
    if (sp > analysis->firstFrame) {
      // The analysis begins before the note, whose start stays fixed. It must reach more than m
      // frames (about 0.03 s) past that start to be joined, and its earlier frames are cut: with
      // sp = 50 and a first frame of 45, five frames go.
      if (analysis->endFrame <= sp + m) continue;
      TLCutNoteAnalysisFrames(analysis, analysis->firstFrame, sp - analysis->firstFrame);
    }
    // Frames of a listed note's analysis count from the note's start, so the new ones are shifted
    // before joining. With sp = 100, frames 120 to 150 become 20 to 50, and the end time below is
    // again start plus endFrame times the period.
    analysis->firstFrame -= sp;
    analysis->endFrame -= sp;
    TLJoinNoteAnalyses(pa, analysis);
    // The joined frames now live in pa, so the incoming analysis is freed here; after true the
    // caller must not use its pointer.
    TLReleaseNoteAnalysis(analysis);
    delete analysis;
    SetEndTimes(&p, p.start + pa->endFrame * period);
    TLUpdateNotePartSummary(&p, 0, nullptr, nullptr);
    // The note ended before the table and has just been stretched into it. Later notes of the same
    // kind and rounded semitone that end before its new end are now covered by it and are removed.
    // Pitches 59.6 and 60.4 both round to 60.
    if (ep < tableFirst) {
      const float pEnd = p.end;
      const int32_t semitone = static_cast<int32_t>(std::floor(p.parts[0].pitch + 0.5f));
      for (uint32_t k = static_cast<uint32_t>(i) + 1; k < list.count;) {
        TLNote& q = list.notes[k];
        const bool qPercussive =
            q.partCount > 0 && q.parts[0].analysis != nullptr && IsPercussive(q.parts[0].analysis);
        if (qPercussive == percussive && q.end < pEnd &&
            static_cast<int32_t>(std::floor(q.parts[0].pitch + 0.5f)) == semitone) {
          // The next note moves into slot k, so k is not advanced after a deletion.
          TLDeleteNote(k, g_TLCurrentTrack, 0);
          continue;
        }
        ++k;
      }
    }
    return true;
  }
  return false;
}

// Passes ownership to the track when appending succeeds; on failure the analysis is freed here, so
// the caller never frees it.
void AddNote(TLNoteAnalysis* analysis) {
  const double period = FramePeriod();
  if (!TLAppendAnalysedNote(g_TLCurrentTrack, analysis, analysis->firstFrame * period,
                            analysis->endFrame * period)) {
    TLReleaseNoteAnalysis(analysis);
    delete analysis;
  }
}

}  // namespace

TLCommitFrame* TLCommitTable() { return g_table.empty() ? nullptr : g_table.data(); }
int32_t TLCommitTableCapacity() { return static_cast<int32_t>(g_table.size()); }

int32_t TLTableFirst() {
  const TLTrack* t = CurrentTrack();
  return t != nullptr ? t->partialFirstFrame : 0;
}
int32_t TLTableEnd() {
  const TLTrack* t = CurrentTrack();
  return t != nullptr ? t->partialFirstFrame + t->partialFrameCount : 0;
}
// Takes an exclusive end but stores a length: (100, 164) becomes first frame 100 with 64 frames.
void TLSetTableRange(int32_t first, int32_t end) {
  if (CurrentTrack() != nullptr) TLSetTrackPartialWindow(g_TLCurrentTrack, first, end - first);
}

void TLAllocPartialTables() {
  std::lock_guard<std::recursive_mutex> lock(TLAnalysisCommitLock);
  g_table.clear();
  g_table.shrink_to_fit();
  try {
    g_table.assign(static_cast<size_t>(std::max(1, g_TLFramesPerBlock + g_TLExtraFrames)), TLCommitFrame{});
  } catch (const std::bad_alloc&) {
    // An empty table is the failure state: TLCommitTable returns null and TLBuildNotesFromEntries
    // does nothing.
    g_table.clear();
  }
  TLSetTableRange(0, 0);
  // Makes the next TLNextSequentialBlock call start again at 0.
  g_sequenceStarted = false;
}

void TLFreePartialTables() {
  std::lock_guard<std::recursive_mutex> lock(TLAnalysisCommitLock);
  g_table.clear();
  g_table.shrink_to_fit();
  TLSetTableRange(0, 0);
}

int32_t TLNextSequentialBlock() {
  g_nextSequentialBlock = g_sequenceStarted ? g_nextSequentialBlock + 1 : 0;
  g_sequenceStarted = true;
  return g_nextSequentialBlock;
}

// Frames are table rows, not track frames. An end of 0 means the whole window, so it cannot be
// used to ask for an empty range.
void TLClearEntryFlag(uint16_t mask, int32_t firstFrame, int32_t endFrame) {
  if (endFrame == 0) endFrame = TableFrames();
  endFrame = std::min(endFrame, TLCommitTableCapacity());
  for (int32_t f = std::max(0, firstFrame); f < endFrame; ++f) {
    TLCommitFrame& frame = g_table[static_cast<size_t>(f)];
    for (int e = 0; e < frame.entryCount; ++e) frame.entries[e].flags &= static_cast<uint16_t>(~mask);
  }
}

// Returns the row of the chain's head, or -1 when the table is used up. Since the chain has no
// gaps, entries[k] belongs to row result + k. Taken marks carry the progress between calls, so
// they must be cleared before the first call and left alone until the last.
int32_t TLCollectEntryChain(TLCommitEntry** entries, int32_t* count, int32_t capacity, int32_t* resumeFrame) {
  *count = 0;
  const int32_t frames = std::min(TableFrames(), TLCommitTableCapacity());
  for (int32_t i = *resumeFrame; i < frames; ++i) {
    TLCommitFrame& frame = g_table[static_cast<size_t>(i)];
    if (frame.entryCount == 0) continue;
    // No chain starts in the last row; its leftover entries are only marked taken and the search
    // ends.
    if (i == frames - 1) {
      for (int e = 0; e < frame.entryCount; ++e) {
        if (Usable(frame.entries[e])) frame.entries[e].flags |= kTLEntryTaken;
      }
      *resumeFrame = frames;
      return -1;
    }
    TLCommitEntry* head = nullptr;
    for (int e = 0; e < frame.entryCount && head == nullptr; ++e) {
      if (Usable(frame.entries[e])) head = &frame.entries[e];
    }
    if (head == nullptr) {
      *resumeFrame = i + 1;
      continue;
    }
    head->flags |= kTLEntryTaken;
    entries[(*count)++] = head;
    *resumeFrame = i;
    // Resuming at the head's own row, not the next, lets other entries of that row start chains in
    // later calls.
    const uint16_t percussive = head->flags & kTLEntryPercussive;
    for (int32_t f = i + 1; f < frames; ++f) {
      TLCommitFrame& next = g_table[static_cast<size_t>(f)];
      TLCommitEntry* found = nullptr;
      for (int e = 0; e < next.entryCount && found == nullptr; ++e) {
        TLCommitEntry& x = next.entries[e];
        if (Usable(x) && (x.flags & kTLEntryPercussive) == percussive && x.linkId == head->linkId) found = &x;
      }
      // The capacity is tested before the entry is marked, so the first entry that does not fit
      // stays free and can head a chain of its own.
      if (found == nullptr || *count >= capacity) break;
      found->flags |= kTLEntryTaken;
      entries[(*count)++] = found;
      // An entry flagged as an end is still part of the chain, as its last member.
      if (f == frames - 1 || (found->flags & kTLEntryEnds) != 0) break;
      if (f + 1 < frames && g_table[static_cast<size_t>(f + 1)].entryCount == 0) break;
    }
    return i;
  }
  *resumeFrame = frames;
  return -1;
}

// Null entries break a run: {a, b, null, c} gives 2.
int32_t TLLongestFilledRun(TLCommitEntry* const* entries, int32_t count) {
  int32_t best = 0;
  int32_t run = 0;
  for (int32_t i = 0; i < count; ++i) {
    run = entries[i] != nullptr ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

bool TLBuildNotesFromEntries(bool join) {
  std::lock_guard<std::recursive_mutex> lock(TLAnalysisCommitLock);
  const double period = FramePeriod();
  if (CurrentTrack() == nullptr || period <= 0.0 || g_table.empty()) return true;
  const int32_t frames = std::min(TableFrames(), TLCommitTableCapacity());
  // A chain holds at most about 30 s; a longer sound is split into several chains.
  const int32_t capacity = std::max(1, FramesTruncated(30.0, period));
  std::vector<TLCommitEntry*> chain(static_cast<size_t>(capacity), nullptr);
  // Marks left by an earlier build would hide entries, so each build starts with all rows in use
  // free.
  TLClearEntryFlag(kTLEntryTaken, 0, frames);
  const int32_t tableFirst = TLTableFirst();
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  int32_t resume = 0;
  for (;;) {
    int32_t length = 0;
    const int32_t t0 = TLCollectEntryChain(chain.data(), &length, capacity, &resume);
    if (t0 < 0 || t0 >= frames) break;
    uint16_t flagsWord = kTLAnalysisFromAnalysis;
    // The chain touches the table's last row, so the sound may go on beyond it; the analysis is
    // flagged accordingly.
    if (t0 + length >= frames) {
      length = frames - t0;
      flagsWord = kTLAnalysisFromAnalysis | kTLAnalysisRanToEnd;
    }
    // Chains under 0.01 s give no note: at a period of 0.004 s two frames (0.008 s) are dropped
    // and three (0.012 s) kept.
    if (length <= 0 || TLLongestFilledRun(chain.data(), length) * period < 0.01) continue;
    TLNoteAnalysis* analysis = BuildAnalysis(chain.data(), length, tableFirst + t0, flagsWord);
    if (analysis == nullptr) continue;
    const TLTrack& track = g_TLTracks[g_TLCurrentTrack];
    // Only a chain starting in row 0 can continue a note from before the table. When the join
    // succeeds the analysis is already freed.
    if (join && t0 == 0 && track.lists[0].count > 0 && JoinIntoEarlierNote(analysis, tableFirst)) continue;
    // With the list full, later chains could not be stored either, so building stops; leaving by
    // break still reaches the unlock.
    if (track.lists[0].count >= kTLMaxNotesPerList) {
      TLReleaseNoteAnalysis(analysis);
      delete analysis;
      break;
    }
    AddNote(analysis);
  }
  Mutex_Unlock(&g_TLTrackLock);
  return true;
}

// Handles notes that start before the seam frame and end after it: each is joined with the
// nearest-pitched note starting exactly at the seam, or else loses its last frame. Relies on the
// list being ordered by start time, as both loops stop at the first note starting too late.
void TLJoinNotesAtSeam(int32_t seam, int32_t* noteIndex) {
  std::lock_guard<std::recursive_mutex> lock(TLAnalysisCommitLock);
  TLTrack* track = CurrentTrack();
  if (track == nullptr) return;
  const double period = FramePeriod();
  TLNoteList& list = track->lists[0];
  int32_t out = static_cast<int32_t>(list.count);
  uint32_t i = static_cast<uint32_t>(std::max(0, *noteIndex));
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  while (i < list.count && StartFrame(list.notes[i]) < seam) {
    TLNote& note = list.notes[i];
    TLNoteAnalysis* a = note.partCount > 0 ? note.parts[0].analysis : nullptr;
    bool deleted = false;
    if (a != nullptr && EndFrame(note) > seam) {
      const float q = FrequencyToPitch(NoteFrequencyAt(a, a->endFrame - 1), 440.0);
      int64_t best = -1;
      // A partner must lie within a third of a semitone; on equal distances the earlier note is
      // kept.
      float bestDistance = 1.0f / 3.0f;
      for (uint32_t j = i + 1; j < list.count; ++j) {
        const TLNote& other = list.notes[j];
        const int32_t s = StartFrame(other);
        if (s < seam) continue;
        if (s > seam) break;
        const TLNoteAnalysis* b = other.partCount > 0 ? other.parts[0].analysis : nullptr;
        if (b == nullptr || IsPercussive(b) != IsPercussive(a)) continue;
        const float d = std::fabs(FrequencyToPitch(NoteFrequencyAt(b, b->firstFrame), 440.0) - q);
        if (d < bestDistance) {
          bestDistance = d;
          best = j;
        }
      }
      if (best >= 0) {
        TLNoteAnalysis* b = list.notes[best].parts[0].analysis;
        // The second note is laid so that its first frame falls on the first note's last one: with
        // a->endFrame = 40, its frames 0 to 25 become 39 to 64.
        const int32_t shift = a->endFrame - 1;
        b->firstFrame += shift;
        b->endFrame += shift;
        TLJoinNoteAnalyses(a, b);
        // The partner's index is above i, so removing it does not move the note being extended.
        TLDeleteNote(static_cast<uint32_t>(best), g_TLCurrentTrack, 0);
      } else if (a->endFrame - a->firstFrame <= 1) {
        // Taking the last frame from a one-frame note would leave it empty, so the note goes
        // altogether.
        TLDeleteNote(i, g_TLCurrentTrack, 0);
        deleted = true;
      } else {
        // The new length is worked out from the old endFrame, so endFrame must be lowered
        // afterwards.
        TLCompactNoteAnalysisFrames(a, a->endFrame - a->firstFrame - 1);
        a->endFrame -= 1;
      }
      // After a deletion the reference no longer stands for this note, so its times and summary
      // must not be written.
      if (!deleted) {
        SetEndTimes(&note, note.start + a->endFrame * period);
        TLUpdateNotePartSummary(&note, 0, nullptr, nullptr);
      }
    }
    out = std::min<int32_t>(out, static_cast<int32_t>(i));
    // After a deletion index i already holds the next note.
    if (!deleted) ++i;
  }
  Mutex_Unlock(&g_TLTrackLock);
  *noteIndex = std::min<int32_t>(out, static_cast<int32_t>(i));
}

bool TLCheckNewFrames(int32_t refresh, int32_t reset) {
  // The workers move the frame count on while they commit (under the track lock).
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  const TLTrack* track = CurrentTrack();
  const uint32_t frames = track != nullptr ? track->frameCount : 0;
  Mutex_Unlock(&g_TLTrackLock);
  // Reset and refresh are answered before the period is looked at, so they return true even
  // without a usable track; reset also restores the note level threshold.
  if (reset != 0) {
    g_rememberedFrames = frames;
    SetNoteLevelThreshold(kTLMaskedNoteThreshold);
    return true;
  }
  if (refresh != 0) {
    g_rememberedFrames = frames;
    return true;
  }
  const double period = FramePeriod();
  if (period <= 0.0) return false;
  const auto wanted = static_cast<uint32_t>(FramesNearestWithMargin(2.0, period));
  // At a period of 0.01 s about 200 new frames are needed: from 1000 remembered frames the answer
  // stays false until about 1200.
  if (frames < g_rememberedFrames + wanted) return false;
  // While the track is no longer than 2 s the count is not remembered, so a following call can
  // answer true again without new frames.
  if (frames * period > 2.0) g_rememberedFrames = frames;
  return true;
}

void TLResetNoteLevelMaximaForTests() {
  g_TLNoteLevelMaxima[0] = 0.0f;
  g_TLNoteLevelMaxima[1] = 0.0f;
}
