// Instrument fingerprinting of a track: the note pass spread over up to 16 tasks, the track totals,
// twin merging, the instrument limit of the track, the neighbour vote and the final check.
#include "song/fingerprinting.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/hooks.h"
#include "platform/messages/messages.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "platform/windows/window_table.h"
#include "platform/windows/windows.h"
#include "song/audio_records.h"
#include "song/frame_rounding.h"
#include "song/harmonic_math.h"
#include "song/instrument_store.h"
#include "song/note_effects.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"

// Names the likeliest instruments of the current track's notes and stores them as a ranked
// candidate list in the notes' analyses. TLFingerprintTrack drives it: a note pass shared among
// tasks cuts notes into timbre windows, matches them and corrects the scores by playing features;
// then twin instruments are merged over the whole track. With trimming, weak instruments leave the
// track's list and the pass runs again. The neighbour vote and final check then read one state of
// the lists and write another, copied back between steps. The current track must stay the same
// throughout, because the tasks look it up themselves.
std::atomic<int32_t> g_TLFingerprintJobLimit{0};

namespace {

constexpr int kMaxJobs = 16;
constexpr int kProgressTextUnits = 256;
// Instruments a track keeps after its first pass. The limit grows with the analysis quality
// (9 and more keep that many); our analysis has no such quality setting, so one instrument and
// the percussion models stay.
constexpr int kTrackInstrumentLimit = 1;

using CandidateList = std::array<TLInstrumentCandidate, kTLInstrumentCandidates>;

// Marks a free slot. The id kTLNoInstrument, not zero, is what the passes test to tell that a note
// has no leading instrument.
constexpr TLInstrumentCandidate kEmptyCandidate{kTLNoInstrument, 0, 0, 0.0f};

TLNoteList& CurrentList() { return g_TLTracks[g_TLCurrentTrack].lists[0]; }

// The negative test comes first because the cast would turn -1 into a huge unsigned number; after
// it the comparison with the unsigned track count is exact.
bool HaveCurrentTrack() {
  return g_TLCurrentTrack >= 0 && static_cast<uint32_t>(g_TLCurrentTrack) < g_TLTrackCount;
}

// Only the first part of a note carries the analysis used here; a note without parts gives null,
// and callers skip it.
TLNoteAnalysis* NoteAnalysis(const TLNote& note) {
  return note.partCount > 0 ? note.parts[0].analysis : nullptr;
}

void ClearCandidates(TLNoteAnalysis* a) {
  for (TLInstrumentCandidate& c : a->instruments) c = kEmptyCandidate;
}

bool IsRealId(uint32_t id) { return id != 0 && id != kTLNoInstrument && id < kTLInstrumentIds; }

const TLInstrumentModel* Model(uint32_t id) { return TLGetInstrumentModel(id); }

// ---- One note ---------------------------------------------------------------------------------

// A working copy with the note's effects applied; null when it cannot be made.
TLNoteAnalysis* EffectCopy(const TLNoteAnalysis* a, double period) {
  // The caller owns the copy and must release its contents before deleting it, as
  // TLFingerprintNote does. A failed clone may still have handed back an object, so that one is
  // freed here in the same two steps.
  TLNoteAnalysis* copy = nullptr;
  if (!TLCloneNoteAnalysis(a, &copy, false, false)) {
    if (copy != nullptr) {
      TLReleaseNoteAnalysis(copy);
      delete copy;
    }
    return nullptr;
  }
  if (copy->effectCount > 0) TLApplyNoteEffectList(copy, 0, 1, nullptr, period, 0.0);
  return copy;
}

// Holds sums over a note's windows, not means; TLFingerprintNote divides the scores and tiers by
// the window count afterwards. The similarity sum has one term fewer than there are windows, since
// it compares neighbouring pairs.
struct WindowTotals {
  float scores[kTLInstrumentIds] = {};
  float tiers[kTLInstrumentIds] = {};
  float similaritySum = 0.0f;
  int32_t windows = 0;
};

void MatchWindows(const std::vector<TLTimbreQuery>& windows, WindowTotals* totals) {
  float best[kTLInstrumentIds];
  int32_t groups[kTLInstrumentIds];
  int32_t tiers[kTLInstrumentIds];
  for (size_t w = 0; w < windows.size(); ++w) {
    const TLTimbreQuery& window = windows[w];
    // The first window has no predecessor, so n windows add n - 1 similarities. CorrectByFeatures
    // divides by that same number.
    if (w > 0) {
      const TLTimbreQuery& previous = windows[w - 1];
      totals->similaritySum += TLTimbreSimilarity(window.timbre, window.pitch, previous.timbre,
                                                  previous.pitch, TLTimbreLevel(window.timbre));
    }
    std::fill(std::begin(best), std::end(best), 0.0f);
    std::fill(std::begin(groups), std::end(groups), -1);
    std::fill(std::begin(tiers), std::end(tiers), 0);
    int32_t bestDescription = -1;
    TLMatchTimbre(window, &bestDescription, -1, best, groups, tiers, false, nullptr, -1, false);
    for (int id = 0; id < kTLInstrumentIds; ++id) {
      totals->scores[id] += best[id];
      totals->tiers[id] += static_cast<float>(tiers[id]);
    }
    ++totals->windows;
  }
}

// Scales the mean score of each pitched candidate down for every playing feature that lies outside
// its model's range. The factors multiply, so two misfits of 0.8 leave 0.64 of the score, and each
// is capped so that no single feature can rule an instrument out. Scores of zero stay zero and
// unpitched models are left as matched.
void CorrectByFeatures(const TLNoteAnalysis* copy, const WindowTotals& totals, float* scores, double period) {
  const float attack = TLNoteAttackRatio(copy);
  const float vibrato = TLNoteVibratoDepth(copy);
  const float spread = TLNotePitchSpread(copy);
  // With fewer than two windows there is no pair to compare, so the change counts as 0, which also
  // avoids dividing by zero. Similarities of 0.9 and 0.7 over three windows give a change of 0.2.
  const float change =
      totals.windows >= 2 ? 1.0f - totals.similaritySum / static_cast<float>(totals.windows - 1) : 0.0f;
  const float duration = static_cast<float>((copy->endFrame - copy->firstFrame) * period);
  const float rate = duration > 0.0f ? spread / duration : 0.0f;
  const float inharmonicity = copy->inharmonicity;
  const double penalty = TLHighPitchPenalty(copy->fundamental != nullptr ? copy->fundamental[0] : 0.0f);
  for (int id = 0; id < kTLInstrumentIds; ++id) {
    const TLInstrumentModel* m = Model(static_cast<uint32_t>(id));
    if (scores[id] == 0.0f || m == nullptr || (m->flags & kTLModelUnpitched) != 0) continue;
    float s = scores[id];
    if ((m->flags & kTLModelSpreadBeyondVibrato) != 0) {
      // Vibrato explains part of the pitch spread, so twice its depth is taken off first. A spread
      // of 0.6 with vibrato 0.05 leaves 0.3 - 0.1 = 0.2, and the score keeps 0.8 of itself.
      s *= 1.0f - std::clamp(std::max(spread - 0.3f, 0.0f) - 2.0f * vibrato, 0.0f, 0.4f);
    }
    if (attack > m->maxAttack) s *= 1.0f - std::min((attack - m->maxAttack) / 3.0f, 0.4f);
    if (vibrato > m->maxVibrato) s *= 1.0f - std::min((vibrato - m->maxVibrato) / 0.2f, 0.5f);
    if (vibrato < 0.2f && duration > 0.2f && (m->flags & kTLModelLongVibrato) != 0) {
      // The loss grows as vibrato fades: none at a depth of 0.2, a tenth at 0.1, a fifth at 0.
      // Notes of 0.2 s or less are exempt.
      s *= 1.0f - 0.2f * (1.0f - vibrato / 0.2f);
    }
    if (spread > m->maxPitchSpread) {
      s *= 1.0f - std::min((spread - m->maxPitchSpread) * 0.25f, 0.1f);
    } else if ((m->flags & kTLModelFreePitch) != 0) {
      // Models with free pitch are penalised the other way round, for holding too steady: a spread
      // of 0.1 costs 0.3 of the score, while 0.4 or more costs nothing.
      s *= 1.0f - std::clamp(0.4f - spread, 0.0f, 0.4f);
    }
    if (change > m->maxTimbreChange) {
      s *= 1.0f - std::min((change - m->maxTimbreChange) * 0.5f, 0.15f);
    } else if ((m->flags & kTLModelFreePitch) != 0) {
      s *= 1.0f - std::min(std::max(0.05f - change, 0.0f) * 4.0f, 0.2f);
    }
    // Seconds missing from the model's minimum come straight off the factor: a note of 0.2 s
    // against a minimum of 0.5 s keeps 0.7.
    if (duration < m->minDuration) s *= 1.0f - std::min(m->minDuration - duration, 0.4f);
    if (rate > m->maxPitchRate) s *= 1.0f - std::min((rate - m->maxPitchRate) / 1.5f, 0.4f);
    if (inharmonicity > 0.0f && (m->flags & kTLModelInharmonic) == 0) {
      // The inharmonicity is weighed against the pitch-dependent penalty. When that is zero the
      // division is impossible and the full loss of a fifth applies.
      s *= penalty > 0.0 ? 1.0f - std::min(static_cast<float>(16.0 * inharmonicity / penalty), 0.2f) : 0.8f;
    }
    scores[id] = s;
  }
}

bool IsVoice(uint32_t id) { return id == kTLInstrumentVoice || id == kTLInstrumentFemaleVoice; }

// Both rules look at the instrument that led before either: a voice the first rule brings forward
// keeps its lead.
void PreferVoice(TLInstrumentCandidate* list) {
  // An empty lead is caught by the range test, so the rules below run only when a known instrument
  // leads.
  const uint32_t first = list[0].instrumentId;
  if (first == 0 || first >= kTLInstrumentIds) return;
  const TLInstrumentModel* model = Model(first);
  if (model != nullptr && (model->flags & kTLModelVoiceLike) != 0) {
    for (int k = 1; k < kTLInstrumentCandidates; ++k) {
      if (!IsVoice(list[k].instrumentId)) continue;
      // A voice less than 0.1 behind a voice-like leader overtakes it: 0.75 against 0.80 becomes
      // 0.85 and takes the lead. The old leader lands in the voice's former slot, so the slots
      // behind the first need not stay in score order. Only the highest-placed voice is tried.
      if (list[k].score > list[0].score - 0.1f) {
        list[k].score += 0.1f;
        std::swap(list[0], list[k]);
      }
      break;
    }
  }
  if (IsVoice(first)) {
    const uint32_t second = list[1].instrumentId;
    const TLInstrumentModel* other = second >= 1 && second < kTLInstrumentIds ? Model(second) : nullptr;
    if (other != nullptr && (other->flags & kTLModelVoiceLike) != 0) {
      // A voice keeps its lead over a voice-like runner-up only with at least 0.1 in hand: 0.80
      // against 0.75 drops to 0.70 and the two change places.
      list[0].score -= 0.1f;
      if (list[1].score > list[0].score) std::swap(list[0], list[1]);
    }
  }
}

// ---- The track passes ---------------------------------------------------------------------------

struct Job {
  // The range is half open, from first up to but not including end. Ranges of different jobs do
  // not overlap, which is why jobs write their notes' candidates without a lock.
  uint32_t first = 0;
  uint32_t end = 0;
  std::atomic<int32_t>* slot = nullptr;
};

// One flag per job, 1 while it is pending or running. The flags are shared by the whole program,
// so two note passes must not run at the same time.
std::array<std::atomic<int32_t>, kMaxJobs> g_jobSlots{};

void RunJob(const Job& job) {
  TLNoteList& list = CurrentList();
  for (uint32_t n = job.first; n < job.end && n < list.count; ++n) {
    TLNote& note = list.notes[n];
    TLNoteAnalysis* a = NoteAnalysis(note);
    if (a == nullptr) continue;
    // Clearing comes before the level filter so that a note which fails it ends with no instrument
    // instead of keeping the result of an earlier pass.
    ClearCandidates(a);
    if (NotePassesLevelFilter(&note, -1, -1.0f)) TLFingerprintNote(a, -1);
  }
}

int JobTask(void* parameter) {
  auto* job = static_cast<Job*>(parameter);
  Task_Sleep(5);
  RunJob(*job);
  // This must be the last use of the job: once every flag is 0, RunNotePass returns and its job
  // table, which lives on its stack, is gone.
  job->slot->store(0);
  return 0;
}

void RunNotePass() {
  const uint32_t count = CurrentList().count;
  const int32_t jobs = TLFingerprintJobCount(count);
  std::array<Job, kMaxJobs> table{};
  uint32_t start = 0;
  for (int32_t i = 0; i < jobs && start < count; ++i) {
    // Cuts the notes into nearly equal shares; 100 notes and 6 jobs end at 16, 33, 50, 66, 83 and
    // 100. The product is taken in 64 bits so that large counts cannot overflow, and each share
    // holds at least one note.
    uint32_t end = std::max<uint32_t>(start + 1, static_cast<uint32_t>(uint64_t{count} * (i + 1) / jobs));
    if (i == jobs - 1 || end > count) end = count;
    Job& job = table[static_cast<size_t>(i)];
    job.first = start;
    job.end = end;
    job.slot = &g_jobSlots[static_cast<size_t>(i)];
    // The flag is raised before the task exists. Raised by the task itself, it could still be 0
    // when the wait below looks, and the pass would return with work outstanding.
    job.slot->store(1);
    TaskHandle handle;
    if (Task_Create(&handle, JobTask, &job, nullptr, 0, kTaskWeightNormal) != 0) {
      // No task: the job runs here.
      RunJob(job);
      job.slot->store(0);
    }
    start = end;
  }
  int32_t waited = 0;
  for (;;) {
    bool busy = false;
    for (const auto& slot : g_jobSlots) busy = busy || slot.load() != 0;
    if (!busy) break;
    // Polls every 20 ms and asks for a redraw of the wave window after about every two seconds of
    // waiting.
    Task_Sleep(20);
    waited += 20;
    if (waited % 2000 == 0) Window_Invalidate(g_WaveWindow);
  }
}

// Decides between twin instruments by their score totals over the whole track, so that notes do
// not waver between the two names. With totals of 12 for an instrument and 15 for its twin, its
// entries are renamed to the twin; equal totals rename nothing.
void MergeTwins() {
  TLNoteList& list = CurrentList();
  std::vector<double> totals(kTLInstrumentIds, 0.0);
  for (uint32_t n = 0; n < list.count; ++n) {
    const TLNoteAnalysis* a = NoteAnalysis(list.notes[n]);
    if (a == nullptr || a->instruments[0].instrumentId == kTLNoInstrument) continue;
    for (const TLInstrumentCandidate& c : a->instruments) {
      if (c.instrumentId >= 1 && c.instrumentId < kTLInstrumentIds) totals[c.instrumentId] += c.score;
    }
  }
  for (uint32_t n = 0; n < list.count; ++n) {
    TLNoteAnalysis* a = NoteAnalysis(list.notes[n]);
    if (a == nullptr || IsPercussive(a) || a->instruments[0].instrumentId == kTLNoInstrument) continue;
    for (int k = 0; k < kTLInstrumentCandidates; ++k) {
      const uint16_t id = a->instruments[k].instrumentId;
      const uint16_t twin = TLTwinInstrument(id);
      if (twin == 0) continue;
      if (totals[twin] > totals[id]) a->instruments[k].instrumentId = twin;
      // Whichever name won, a later entry for the twin would now stand for the same choice twice.
      // It is taken out and the rest move up: A, B, twin of A, C becomes A, B, C and an empty
      // slot.
      for (int later = k + 1; later < kTLInstrumentCandidates; ++later) {
        if (a->instruments[later].instrumentId != twin) continue;
        std::copy(a->instruments + later + 1, a->instruments + kTLInstrumentCandidates,
                  a->instruments + later);
        a->instruments[kTLInstrumentCandidates - 1] = kEmptyCandidate;
        break;
      }
    }
  }
}

// Keeps the track's strongest instruments (by the levels of their notes) in its list.
void TrimTrackInstruments() {
  TLNoteList& list = CurrentList();
  std::vector<double> levels(kTLInstrumentIds, 0.0);
  for (uint32_t n = 0; n < list.count; ++n) {
    const TLNoteAnalysis* a = NoteAnalysis(list.notes[n]);
    if (a == nullptr || !IsRealId(a->instruments[0].instrumentId)) continue;
    double sum = 0.0;
    for (int32_t k = a->firstFrame; k < a->endFrame; ++k) sum += TLSumHarmonicLevels(a, k, -1, 0, 0, nullptr);
    // The whole level sum of a note goes to its leading instrument; lower candidates get no share.
    levels[a->instruments[0].instrumentId] += sum;
  }
  auto counted = [&](uint32_t id) {
    const TLInstrumentModel* m = Model(id);
    return m != nullptr && (m->flags & kTLModelUnpitched) == 0 && levels[id] > 0.0;
  };
  // Zeroes the weakest pitched instrument until no more than the limit remain. Among equals the
  // lowest id goes first. Each round removes one from the count, so the loop ends.
  for (;;) {
    int kept = 0;
    uint32_t weakest = 0;
    for (uint32_t id = 1; id < kTLInstrumentIds; ++id) {
      if (!counted(id)) continue;
      ++kept;
      if (weakest == 0 || levels[id] < levels[weakest]) weakest = id;
    }
    if (kept <= kTrackInstrumentLimit) break;
    levels[weakest] = 0.0;
  }
  double sum = 0.0;
  for (uint32_t id = 1; id < kTLInstrumentIds; ++id) sum += levels[id];
  // The sum covers the unpitched instruments too, so a surviving pitched one can still fall short:
  // 4 beside drums at 96 is under the 5 required. If no note had a level, the threshold is 0 and
  // no instrument with a model is removed.
  const double least = 0.05 * sum;
  for (uint32_t id = 1; id < kTLInstrumentIds; ++id) {
    const TLInstrumentModel* m = Model(id);
    if (m == nullptr || ((m->flags & kTLModelUnpitched) == 0 && levels[id] < least)) {
      TLRemoveTrackInstrument(id, false, -1);
    }
  }
}

// ---- Neighbour vote and final check --------------------------------------------------------------

struct VoteNote {
  uint32_t index;
  // Borrowed from the note list, so the notes and their analyses must outlive the vote table.
  TLNoteAnalysis* analysis;
  double start;
  double end;
  double duration;
  double pitch;
  int rounded;
  int pan;
  int32_t level;
};

std::vector<VoteNote> TakingPart() {
  std::vector<VoteNote> notes;
  TLNoteList& list = CurrentList();
  for (uint32_t n = 0; n < list.count; ++n) {
    const TLNote& note = list.notes[n];
    TLNoteAnalysis* a = NoteAnalysis(note);
    // Percussive notes and notes without a leading instrument neither vote nor are changed by the
    // vote.
    if (a == nullptr || IsPercussive(a) || a->instruments[0].instrumentId == kTLNoInstrument) continue;
    const double pitch = note.parts[0].pitch;
    notes.push_back({n, a, note.start, note.end, static_cast<double>(note.end) - note.start, pitch,
                     static_cast<uint8_t>(static_cast<int>(pitch + 0.5)),
                     a->pan != nullptr && a->endFrame > a->firstFrame ? a->pan[0] : 0, note.parts[0].level});
  }
  return notes;
}

bool IsSure(const TLInstrumentCandidate* c) { return c[0].score >= 0.9f && c[0].score - c[1].score > 0.15f; }

// Lets notes within a second, close in pitch and pan, speak for instruments an unsure note already
// favours. Lists are read from the analyses and written to the work table, so the outcome does not
// depend on the order in which notes are handled. Sure notes, and those without neighbours, keep
// the copy already in the table.
void VoteSweep(int sweep, std::vector<VoteNote>& notes, std::vector<CandidateList>& work, double period) {
  std::vector<float> votes(kTLInstrumentIds);
  std::vector<float> durations(kTLInstrumentIds);
  std::vector<float> tiers(kTLInstrumentIds);
  for (size_t i = 0; i < notes.size(); ++i) {
    const VoteNote& a = notes[i];
    const TLInstrumentCandidate* own = a.analysis->instruments;
    if (IsSure(own)) continue;
    std::fill(votes.begin(), votes.end(), 0.0f);
    std::fill(durations.begin(), durations.end(), 0.0f);
    std::fill(tiers.begin(), tiers.end(), 0.0f);
    int neighbours = 0;
    for (size_t j = 0; j < notes.size(); ++j) {
      const VoteNote& b = notes[j];
      // Stopping here relies on the notes being in order of start time; an unsorted list would
      // lose neighbours that come later.
      if (b.start > a.end + 1.0) break;
      if (j == i || b.end < a.start - 1.0) continue;
      const TLInstrumentCandidate* theirs = b.analysis->instruments;
      if (std::abs(b.rounded - a.rounded) > 4 || std::abs(b.pan - a.pan) >= 28673 ||
          theirs[0].tier < own[0].tier) {
        continue;
      }
      ++neighbours;
      double w = 1.0;
      double gap = -1.0;
      if (b.start > a.end + period) {
        gap = b.start - a.end;
      } else if (a.start - period > b.end) {
        gap = a.start - b.end;
      }
      // A silent gap longer than one frame weakens the vote: with a period of 0.01 s, a gap of
      // 0.51 s halves it. Touching or overlapping notes keep the full weight.
      if (gap >= 0.0) w = 1.0 - (gap - period);
      // Pitch differences up to 0.75 are free; beyond that each whole step costs a quarter, so
      // 2.75 steps halve the weight.
      w *= 1.0 - 0.25 * std::max(std::fabs(b.pitch - a.pitch) - 0.75, 0.0);
      if (std::max(a.duration, 0.3) > b.duration) w *= std::min(std::max(b.duration / a.duration, 0.0), 1.0);
      // The test keeps two zero levels from dividing zero by zero. A level at least a quarter of
      // the other costs nothing; 10 against 100 gives 0.7 + 0.3 * 0.4 = 0.82.
      if (a.level != 0 || b.level != 0) {
        const double smaller = std::min(a.level, b.level);
        const double larger = std::max(a.level, b.level);
        w *= 0.7 + 0.3 * std::min(1.0, 4.0 * smaller / larger);
      }
      const bool overlap =
          std::min(a.end - b.start, b.end - a.start) > 0.8 * std::min(a.duration, b.duration);
      for (int k = 0; k < kTLInstrumentCandidates; ++k) {
        const TLInstrumentCandidate& c = theirs[k];
        // The first sweep hears only strong candidates, scoring 0.9 or more and within 0.15 of
        // their leader. The second hears each neighbour's leader whatever its score, by then
        // already shaped by the first sweep.
        if (sweep == 1 && k > 0) break;
        if (sweep == 0 && (c.score < 0.9f || theirs[0].score - c.score > 0.15f)) break;
        const uint32_t x = c.instrumentId;
        if (x < 1 || x >= kTLInstrumentIds) continue;
        // A vote counts only for an instrument in the note's own list and less than 0.15 behind
        // its leader, so neighbours can reorder close candidates but not bring in a new one.
        bool close = false;
        for (int m = 0; m < kTLInstrumentCandidates; ++m) {
          close = close || (own[m].instrumentId == x && own[0].score - own[m].score < 0.15f);
        }
        if (!close) continue;
        const TLInstrumentModel* model = Model(x);
        // An instrument that plays one note at a time cannot have played both of two notes that
        // sound together, so the neighbour is no evidence for it. Together means sharing over 0.8
        // of the shorter note: 0.45 s of a 0.5 s note is enough.
        if (overlap && model != nullptr && (model->flags & kTLModelMonophonic) != 0) continue;
        votes[x] += static_cast<float>(c.score * w * b.duration);
        durations[x] += static_cast<float>(b.duration);
      }
    }
    if (neighbours == 0) continue;
    for (int x = 0; x < kTLInstrumentIds; ++x) {
      // Turns the sum into a duration-weighted mean and takes a third of it. Neighbours at 0.9
      // with full weight add 0.3 however many they are, lifting an own score of 0.6 to 0.9.
      if (durations[static_cast<size_t>(x)] != 0.0f)
        votes[static_cast<size_t>(x)] /= 3.0f * durations[static_cast<size_t>(x)];
    }
    for (int k = 0; k < kTLInstrumentCandidates; ++k) {
      const uint32_t x = own[k].instrumentId;
      if (x < 1 || x >= kTLInstrumentIds) continue;
      votes[x] += own[k].score;
      tiers[x] = own[k].tier;
    }
    TLPickInstrumentCandidates(work[i].data(), votes.data(), tiers.data());
  }
}

void FinalCheck(std::vector<VoteNote>& notes, std::vector<CandidateList>& work) {
  for (size_t i = 0; i < notes.size(); ++i) {
    const VoteNote& a = notes[i];
    const TLInstrumentCandidate* own = a.analysis->instruments;
    if (own[0].score - own[1].score > 0.15f) continue;
    // Looks as far as the note is long on either side, but at least one second.
    const double reach = std::max(a.duration, 1.0);
    int count = 0;
    double sums[kTLInstrumentCandidates] = {};
    for (const VoteNote& b : notes) {
      if (b.start > a.end + reach) break;
      if (b.end < a.start - reach || std::abs(b.rounded - a.rounded) > 4) continue;
      const uint16_t theirs = b.analysis->instruments[0].instrumentId;
      if (IsRealId(own[0].instrumentId) && theirs == own[0].instrumentId) {
        ++count;
        sums[0] += b.duration;
      }
      for (int k = 1; k < kTLInstrumentCandidates; ++k) {
        const uint16_t id = own[k].instrumentId;
        if (id != 0 && id != kTLNoInstrument && id == theirs) sums[k] += b.duration;
      }
    }
    // The note itself is in the loop and counts, so two neighbours with the same leader are enough
    // to confirm it.
    if (count > 2) continue;
    for (int k = 1; k < kTLInstrumentCandidates; ++k) {
      if (sums[k] >= 3.0 * sums[0]) std::swap(work[i][0], work[i][static_cast<size_t>(k)]);
    }
  }
}

void CopyBack(std::vector<VoteNote>& notes, const std::vector<CandidateList>& work) {
  for (size_t i = 0; i < notes.size(); ++i)
    std::copy(work[i].begin(), work[i].end(), notes[i].analysis->instruments);
}

// The copy lets a step read the old lists while writing new ones, and notes the step skips come
// back unchanged through CopyBack.
std::vector<CandidateList> WorkTable(const std::vector<VoteNote>& notes) {
  std::vector<CandidateList> work(notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    std::copy(notes[i].analysis->instruments, notes[i].analysis->instruments + kTLInstrumentCandidates,
              work[i].begin());
  }
  return work;
}

}  // namespace

// Lays windows end to end without overlap: frames 0 to 10 with windows of 3 start at 0, 3 and 6,
// and the last frame is unused. A note shorter than one window gives an empty result.
std::vector<TLTimbreQuery> TLDescribeNoteWindows(const TLNoteAnalysis* analysis, int32_t frames, float low,
                                                 float high) {
  std::vector<TLTimbreQuery> windows;
  TLTimbreQuery window{};
  for (int32_t start = analysis->firstFrame; start <= analysis->endFrame - frames;) {
    int32_t at = start;
    if (!TLDescribeTimbre(analysis, &at, frames, low, high, &window)) {
      // Past the frame whose level was out of bounds (the next frame when the window was silent).
      start = at + 1;
      continue;
    }
    windows.push_back(window);
    start += frames;
  }
  return windows;
}

std::vector<TLTimbreQuery> TLNoteTimbreWindows(const TLNoteAnalysis* analysis) {
  if (!HaveCurrentTrack() || g_TLTracks[g_TLCurrentTrack].framePeriod <= 0.0) return {};
  const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  const TLLevelBounds bounds = TLNoteLevelBounds(analysis);
  // Windows aim at 25 ms, which is 5 frames at a period of 0.005 s, and hold at least two. If none
  // fits or passes the level bounds, single frames are tried, so very short notes can still be
  // matched.
  std::vector<TLTimbreQuery> windows =
      TLDescribeNoteWindows(analysis, std::max(2, FramesNearest(0.025, period)), bounds.low, bounds.high);
  if (windows.empty()) windows = TLDescribeNoteWindows(analysis, 1, bounds.low, bounds.high);
  return windows;
}

int32_t TLFingerprintJobCount(uint32_t noteCount) {
  // Allows two jobs per core, at most 16, and one per 16 notes: 8 cores and 100 notes give 6. A
  // positive job limit lowers this further, and the result is at least 1 even for an empty list.
  int32_t jobs = std::min<int64_t>({2 * static_cast<int64_t>(g_SysPhysicalCores), kMaxJobs, noteCount / 16});
  const int32_t limit = g_TLFingerprintJobLimit.load();
  if (limit > 0) jobs = std::min(jobs, limit);
  return std::max(jobs, 1);
}

// Picks the highest score, zeroes it and repeats, so the caller's score and tier arrays are used
// up and must be refilled before another call. Equal scores favour the lower id. Picking stops
// below 0.1 and the remaining slots stay empty.
void TLPickInstrumentCandidates(TLInstrumentCandidate* list, float* scores, float* tiers) {
  for (int k = 0; k < kTLInstrumentCandidates; ++k) list[k] = kEmptyCandidate;
  for (int k = 0; k < kTLInstrumentCandidates; ++k) {
    int chosen = -1;
    for (int id = 0; id < kTLInstrumentIds; ++id) {
      if (scores[id] > 0.0f && (chosen < 0 || scores[id] > scores[chosen])) chosen = id;
    }
    if (chosen < 0 || scores[chosen] < 0.1f) break;
    list[k].instrumentId = static_cast<uint16_t>(chosen);
    list[k].tier = static_cast<uint8_t>(std::clamp(static_cast<int>(tiers[chosen] + 0.5f), 0, 255));
    list[k].spare = 0;
    list[k].score = scores[chosen];
    scores[chosen] = 0.0f;
    tiers[chosen] = 0.0f;
  }
}

void TLFingerprintNote(TLNoteAnalysis* analysis, int32_t) {
  if (analysis == nullptr) return;
  if (IsPercussive(analysis)) {
    ClearCandidates(analysis);
    const float first = TLGetHarmonicFrequency(analysis, 0, analysis->firstFrame, 0);
    // Percussive notes skip timbre matching: the frequency in the first frame alone chooses
    // between the two percussion instruments, with a full score.
    analysis->instruments[0] = {first > 3000.0f ? kTLInstrumentPercussion : kTLInstrumentDrums, 5, 0, 1.0f};
    return;
  }
  // Set before the early exits, so a note that cannot be matched reads as having no instrument.
  // The other slots are left as they were; RunJob has cleared them beforehand.
  analysis->instruments[0].instrumentId = kTLNoInstrument;
  if (!HaveCurrentTrack()) return;
  const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
  if (period <= 0.0) return;
  TLNoteAnalysis* copy = EffectCopy(analysis, period);
  if (copy == nullptr) return;
  auto totals = std::make_unique<WindowTotals>();
  MatchWindows(TLNoteTimbreWindows(copy), totals.get());
  if (totals->windows > 0) {
    for (int id = 0; id < kTLInstrumentIds; ++id) {
      totals->scores[id] /= static_cast<float>(totals->windows);
      totals->tiers[id] /= static_cast<float>(totals->windows);
    }
    float scores[kTLInstrumentIds];
    std::copy(std::begin(totals->scores), std::end(totals->scores), scores);
    // Corrects a separate array, because the correction also reads the totals it is given.
    CorrectByFeatures(copy, *totals, scores, period);
    TLPickInstrumentCandidates(analysis->instruments, scores, totals->tiers);
    PreferVoice(analysis->instruments);
  }
  TLReleaseNoteAnalysis(copy);
  delete copy;
}

void TLClearTrackCandidates() {
  if (!HaveCurrentTrack()) return;
  TLNoteList& list = CurrentList();
  for (uint32_t n = 0; n < list.count; ++n) {
    if (TLNoteAnalysis* a = NoteAnalysis(list.notes[n])) ClearCandidates(a);
  }
}

void TLFingerprintTrack(bool trim, bool neighbours) {
  if (!HaveCurrentTrack()) return;
  TCHAR title[kProgressTextUnits] = {};
  Msg_Lookup(g_MsgDefaultFile, "MGS_TLInstFing", title, kProgressTextUnits);
  g_Hooks.progressBegin(title);
  int32_t progress = 0;
  if (trim) TLAddBuiltInInstruments(-1);
  // Trimming needs a second pass, since the first one's candidates were found before the track's
  // instrument list was cut down.
  const int passes = trim ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    RunNotePass();
    MergeTwins();
    if (trim && pass == 0) TrimTrackInstruments();
    progress += 30;
    g_Hooks.progressSet(progress);
  }
  if (neighbours) {
    const double period = g_TLTracks[g_TLCurrentTrack].framePeriod;
    std::vector<VoteNote> notes = TakingPart();
    for (int sweep = 0; sweep < 2; ++sweep) {
      // A fresh copy per sweep makes the second start from the lists the first one wrote back.
      std::vector<CandidateList> work = WorkTable(notes);
      VoteSweep(sweep, notes, work, period);
      CopyBack(notes, work);
      progress += 5;
      g_Hooks.progressSet(progress);
    }
    std::vector<CandidateList> work = WorkTable(notes);
    FinalCheck(notes, work);
    CopyBack(notes, work);
    progress += 5;
    g_Hooks.progressSet(progress);
  }
  g_Hooks.progressEnd();
}

// Finds the instrument leading the most notes; a negative track means the current one, and ties go
// to the lowest id. Notes without a leading instrument still count as analysed. If no note has
// one, or the track does not exist, the id stays kTLNoInstrument with 0 carrying notes.
TLTrackInstrumentCount TLCountTrackInstrument(int32_t track) {
  TLTrackInstrumentCount count{kTLNoInstrument, 0, 0};
  if (track < 0) track = g_TLCurrentTrack;
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return count;
  std::vector<uint32_t> carrying(kTLInstrumentIds, 0);
  const TLNoteList& list = g_TLTracks[track].lists[0];
  for (uint32_t n = 0; n < list.count; ++n) {
    const TLNoteAnalysis* a = NoteAnalysis(list.notes[n]);
    if (a == nullptr) continue;
    ++count.analysed;
    const uint16_t id = a->instruments[0].instrumentId;
    if (id < kTLInstrumentIds) ++carrying[id];
  }
  for (uint16_t id = 0; id < kTLInstrumentIds; ++id) {
    if (carrying[id] > count.carrying) count = {id, carrying[id], count.analysed};
  }
  return count;
}

// A nonzero first asks for the trimming pass, a nonzero second for the neighbour vote. Old
// candidates are cleared before the progress display starts.
void TLStartInstrumentFingerprints(int32_t first, int32_t second) {
  TLOpenStage = 8;
  TLClearTrackCandidates();
  TLFingerprintTrack(first != 0, second != 0);
}
