// Joining the selected notes of the current track into one.
#include "editing/join_notes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/frame/sinusoid_measure.h"
#include "analysis/notes/note_measures.h"
#include "audio/playback.h"
#include "editing/edit_frame.h"
#include "editing/time_selection.h"
#include "platform/hooks.h"
#include "platform/messages/message_box.h"
#include "platform/platform_globals.h"
#include "platform/tasks/tasks.h"
#include "rhythm/rhythm_recalc.h"
#include "rhythm/score_builder.h"
#include "song/audio_records.h"
#include "song/document_record.h"
#include "song/harmonic_math.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/undo_store.h"

namespace {

// Largest difference in time stretch between two neighbouring selection entries that still counts
// as equal. Stretches of 1.0 and 1.0005 pass, 1.0 and 1.002 are refused.
constexpr float kStretchTolerance = 0.001f;
// The fundamental and pan a joined note's first frame takes when nothing covers it.
constexpr float kFallbackFundamentalHz = 261.62558f;
// A harmonic grows by a component slot only while it holds fewer than this many.
constexpr int kMaxComponentSlots = 254;
// Rhythm flags of the re-transcription after a join.
constexpr uint32_t kJoinRhythmFlags = 128;
constexpr double kTwoPi = 6.283185307179586;

// Returns false whatever happens, so a failed check can return this call directly. The box appears
// only when `report` is nonzero.
bool Refuse(uint8_t report, const char16_t* text) {
  if (report != 0) ReportError(0, text, 0);
  return false;
}

// Slot access of one component at an analysis frame (frames counted from the first).
struct Slot {
  TLNoteAnalysis* a;
  int32_t h;
  int32_t c;
  int32_t frame;
  int32_t Frames() const { return a->endFrame - a->firstFrame; }
  // The values lie component by component, `Frames()` entries for each. With 10 frames, component
  // 2 at frame 3 is entry 23. The stride comes from the analysis's frame range, so that range must
  // match the arrays' real size.
  uint16_t& Amplitude() const { return a->harmonics[h]->amplitudes[c * Frames() + frame]; }
  uint32_t* Word() const {
    return a->harmonics[h]->phases != nullptr ? &a->harmonics[h]->phases[c * Frames() + frame] : nullptr;
  }
  // A percussive analysis keeps one frequency per component instead of one per frame, so the frame
  // must not enter its index. A write at one frame therefore changes that component's frequency
  // for the whole note.
  float* Frequency() const {
    if (a->harmonics[h]->frequencies == nullptr) return nullptr;
    return IsPercussive(a) ? &a->harmonics[h]->frequencies[c]
                           : &a->harmonics[h]->frequencies[c * Frames() + frame];
  }
  // A missing array reads as 0, so callers need no null test of their own.
  float FrequencyValue() const { return Frequency() != nullptr ? *Frequency() : 0.0f; }
  uint32_t WordValue() const { return Word() != nullptr ? *Word() : 0; }
};

// Adds the plain amplitudes (not their squares) of the components at one frame. `MixFrame` uses
// the result as a note's weight.
float SumAmplitudes(const TLNoteAnalysis* a, int32_t frame) {
  float sum = 0.0f;
  const int32_t frames = a->endFrame - a->firstFrame;
  for (int32_t h = 0; h < a->harmonicCount; ++h) {
    for (int32_t c = 0; c < a->componentCounts[h]; ++c)
      sum += a->harmonics[h]->amplitudes[c * frames + frame];
  }
  return sum;
}

// Limits the value to 16 bits before the cast: 40000 + 30000 gives 65535 rather than wrapping
// round to 4464.
uint16_t RoundAmplitude(double value) {
  return static_cast<uint16_t>(std::clamp(std::lround(value), 0L, 65535L));
}

// The two channel angles (radians) of a component's stereo word.
struct Angles {
  float left = 0.0f;
  float right = 0.0f;
};
Angles AnglesOf(const Slot& slot) {
  Angles angles;
  TLUnpackPhasePair(slot.WordValue(), &angles.left, &angles.right);
  return angles;
}

// Whether the component in `slot` takes `source` as the continuation of both its channels.
bool TakesComponent(const Slot& slot, const Slot& source, double period) {
  // The channels share one frequency and one amplitude, so only the angles differ between the two
  // tests. Both must pass, as a merge changes both channels together.
  const Angles own = AnglesOf(slot);
  const Angles other = AnglesOf(source);
  const float fa = slot.FrequencyValue();
  const float fc = source.FrequencyValue();
  const float aa = slot.Amplitude();
  const float ac = source.Amplitude();
  return TLIsPhaseContinuous(fa, fc, own.left, other.left, aa, ac, period) &&
         TLIsPhaseContinuous(fa, fc, own.right, other.right, aa, ac, period);
}

// Overwrites the target and writes only to arrays it has. A value the source lacks arrives as 0.
void CopyComponent(const Slot& into, const Slot& from) {
  into.Amplitude() = from.Amplitude();
  if (float* f = into.Frequency()) *f = from.FrequencyValue();
  if (uint32_t* w = into.Word()) *w = from.WordValue();
}

// Adds the amplitudes and averages phase and frequency by amplitude. With 300 at 440 Hz and 100 at
// 444 Hz the weight is 0.75 and the result is 400 at 441 Hz. `PlaceComponent` merges only into
// slots above amplitude 1, so the division never meets a zero sum.
void MergeComponent(const Slot& into, const Slot& from) {
  const double aa = into.Amplitude();
  const double ac = from.Amplitude();
  // Must be taken from the old amplitudes, because the next statement overwrites the target's.
  const double weight = aa / (aa + ac);
  into.Amplitude() = RoundAmplitude(aa + ac);
  const Angles own = AnglesOf(into);
  const Angles other = AnglesOf(from);
  if (uint32_t* w = into.Word()) {
    TLPackPhasePair(w, TLInterpolatePhase(own.left, other.left, weight),
                    TLInterpolatePhase(own.right, other.right, weight));
  }
  if (float* f = into.Frequency())
    *f = static_cast<float>((1.0 - weight) * from.FrequencyValue() + weight * *f);
}

// Places component `from` into harmonic `h` of `a` at `frame`: into the first empty slot or the
// first whose phases it continues, else into a new slot; false when it had to be dropped or the
// harmonic could not grow.
bool PlaceComponent(TLNoteAnalysis* a, int32_t h, int32_t frame, const Slot& from, double period) {
  // The first slot that fits wins, so no later slot is compared for a better match.
  for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
    const Slot slot{a, h, c, frame};
    if (slot.FrequencyValue() == 0.0f || slot.Amplitude() <= 1) {
      CopyComponent(slot, from);
      return true;
    }
    if (TakesComponent(slot, from, period)) {
      MergeComponent(slot, from);
      return true;
    }
  }
  if (a->componentCounts[h] >= kMaxComponentSlots) return false;
  // The wanted counts are built in a separate array, so the analysis's own counts stay as they are
  // until the resize is asked for.
  uint8_t counts[kTLMaxHarmonics];
  std::copy(a->componentCounts, a->componentCounts + kTLMaxHarmonics, counts);
  ++counts[h];
  if (!TLResizeNoteAnalysis(a, -1, a->harmonicCount, counts, 0.0)) return false;
  // The count is read again after the resize, so this addresses the slot just added at the end of
  // the harmonic.
  CopyComponent(Slot{a, h, a->componentCounts[h] - 1, frame}, from);
  return true;
}

// Mixes frame `j` (from its first) of `b` into frame `n` of `a`.
void MixFrame(TLNoteAnalysis* a, int32_t n, const TLNoteAnalysis* b, int32_t j, double period) {
  // Both weights are taken before any component of `b` is placed, otherwise the sum for `a` would
  // already contain part of `b`.
  const double wa = SumAmplitudes(a, n);
  const double wb = SumAmplitudes(b, j);
  const double total = wa + wb;
  // Weights 300 and 100 with fundamentals 440 and 444 give 441. A frame of `a` that is still
  // silent has weight 0 and takes the other value whole; if both are silent, its own value stays.
  auto mix = [&](double own, double other) { return total > 0.0 ? (wa * own + wb * other) / total : own; };
  if (!IsPercussive(a) && !IsPercussive(b)) {
    a->fundamental[n] = static_cast<float>(mix(a->fundamental[n], b->fundamental[j]));
    if (a->detectedFundamental != nullptr && b->detectedFundamental != nullptr) {
      a->detectedFundamental[n] =
          static_cast<float>(mix(a->detectedFundamental[n], b->detectedFundamental[j]));
    }
  }
  if (a->pan != nullptr && b->pan != nullptr) {
    a->pan[n] = static_cast<int16_t>(std::clamp(std::lround(mix(a->pan[n], b->pan[j])), -32767L, 32767L));
  }
  // `Slot` needs a mutable pointer, but `b` is only read through it.
  auto* source = const_cast<TLNoteAnalysis*>(b);
  for (int32_t h = 0; h < std::min<int32_t>(b->harmonicCount, a->harmonicCount); ++h) {
    for (int32_t c = 0; c < b->componentCounts[h]; ++c) {
      const Slot from{source, h, c, j};
      if (from.Amplitude() == 0) continue;  // a silent component adds nothing
      // The result is ignored on purpose of the loop: a component that finds no place is left out
      // and the rest of the frame is still mixed.
      PlaceComponent(a, h, n, from, period);
    }
  }
}

// Frames from `firstAdded` on that no note covered continue the frame before them.
void FillUncoveredFrames(TLNoteAnalysis* a, int32_t firstAdded, double period) {
  const int32_t frames = a->endFrame - a->firstFrame;
  const bool harmonic = !IsPercussive(a);
  for (int32_t n = firstAdded; n < frames; ++n) {
    // A nonzero fundamental marks a frame as covered. A percussive analysis has a single
    // fundamental, so entry 0 answers for the whole note.
    if (a->fundamental[harmonic ? n : 0] != 0.0f) continue;
    if (n == 0) {
      a->fundamental[0] = kFallbackFundamentalHz;
      if (a->pan != nullptr) a->pan[0] = 0;
    } else {
      if (harmonic) {
        a->fundamental[n] = a->fundamental[n - 1];
        if (a->detectedFundamental != nullptr) a->detectedFundamental[n] = a->detectedFundamental[n - 1];
      }
      if (a->pan != nullptr) a->pan[n] = a->pan[n - 1];
    }
    if (!harmonic) continue;
    for (int32_t h = 0; h < a->harmonicCount; ++h) {
      for (int32_t c = 0; c < a->componentCounts[h]; ++c) {
        const Slot slot{a, h, c, n};
        float* frequency = slot.Frequency();
        if (frequency == nullptr) continue;
        // Moving upwards lets a gap of several frames continue step by step, since the frame
        // before has already been filled. Amplitudes are not written here.
        if (n > 0) {
          const Slot before{a, h, c, n - 1};
          // Phase gained in one frame. 440 Hz over 0.01 s is 4.4 turns, which wraps to 0.4 turn,
          // about 2.51 radians.
          const double advance = kTwoPi * before.FrequencyValue() * period;
          const Angles angles = AnglesOf(before);
          if (uint32_t* w = slot.Word()) {
            TLPackPhasePair(w, WrapPhase(angles.left + advance), WrapPhase(angles.right + advance));
          }
          *frequency = before.FrequencyValue();
        }
        // With no frequency to carry on, the component takes the partial of its harmonic.
        // Harmonics are indexed from 0 and partials from 1, hence `h + 1`.
        if (*frequency == 0.0f) {
          *frequency =
              static_cast<float>(HarmonicPartialFrequency(1, h + 1, a->inharmonicity, a->fundamental[n]));
        }
      }
    }
  }
}

}  // namespace

bool CanJoinSelectedNotes(uint8_t report) {
  const NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || selection->count < 2) return false;
  // Compares entries 0 and 1, then 1 and 2, and so on. For the percussive and frequency tests,
  // which need exact equality, this covers the whole selection; the stretch tolerance holds only
  // between neighbours.
  for (uint32_t entry = 1; entry < selection->count; ++entry) {
    const TLNote* a = EditSelectedNote(entry - 1);
    const TLNote* b = EditSelectedNote(entry);
    if (a == nullptr || b == nullptr) return false;
    if (std::fabs(GetNoteTimeStretch(a, -1) - GetNoteTimeStretch(b, -1)) > kStretchTolerance) {
      return Refuse(
          report,
          u"To join notes, they either need to be all unstretched, or all stretched by the same amount.");
    }
    const bool percussiveA = NoteIsPercussive(a);
    if (percussiveA != NoteIsPercussive(b)) {
      return Refuse(report, u"To join notes, they either need to be all percussion or all harmonic.");
    }
    // Testing one note is enough, as the check above has shown that both are of the same kind. A
    // missing analysis or fundamental counts as 0, so two notes without one match.
    if (percussiveA) {
      const TLNoteAnalysis* aa = EditNoteAnalysis(a);
      const TLNoteAnalysis* ab = EditNoteAnalysis(b);
      const float fa = aa != nullptr && aa->fundamental != nullptr ? aa->fundamental[0] : 0.0f;
      const float fb = ab != nullptr && ab->fundamental != nullptr ? ab->fundamental[0] : 0.0f;
      if (fa != fb)
        return Refuse(report, u"To join percussion notes, they all need to be of the same frequency range.");
    }
  }
  return true;
}

// Measures the span and component counts the joined note needs, stores the undo step, then grows
// the first selected note's analysis and mixes the others into it. Only afterwards are the others
// deleted and the track sorted, because their analyses are read during the mixing.
void TLJoinSelectedNotes() {
  TLTrack* track = EditCurrentTrack();
  if (TLIsInputBusy() || track == nullptr || track->frameCount == 0 || !CanJoinSelectedNotes(1)) return;
  TLStopPlayback(false);
  NoteSelection* selection = g_NoteSelectionList;
  TLNote* kept = EditSelectedNote(0);
  int32_t firstKept = 0;
  int32_t endKept = 0;
  TLGetNotePartFrames(kept, 0, &firstKept, &endKept, 1, -1);
  int32_t latestEndFrame = endKept;
  int32_t harmonics = 0;
  uint8_t counts[kTLMaxHarmonics] = {};
  // The undo step covers an index range, so it also takes in unselected notes lying between the
  // selected ones.
  int32_t lowest = static_cast<int32_t>(selection->noteIndices[0]);
  int32_t highest = lowest;
  float latestEnd = kept->end;
  for (uint32_t entry = 0; entry < selection->count; ++entry) {
    const TLNote* note = EditSelectedNote(entry);
    if (note == nullptr) continue;
    int32_t first = 0;
    int32_t end = 0;
    TLGetNotePartFrames(note, 0, &first, &end, 1, -1);
    if (const TLNoteAnalysis* a = EditNoteAnalysis(note)) {
      latestEndFrame = std::max(latestEndFrame, end);
      harmonics = std::max<int32_t>(harmonics, a->harmonicCount);
      // Keeps the larger count per harmonic: {3, 2} and {1, 4} give {3, 4}. Room made here saves
      // most notes a resize during mixing.
      for (int32_t h = 0; h < a->harmonicCount; ++h) counts[h] = std::max(counts[h], a->componentCounts[h]);
    }
    lowest = std::min(lowest, static_cast<int32_t>(selection->noteIndices[entry]));
    highest = std::max(highest, static_cast<int32_t>(selection->noteIndices[entry]));
    latestEnd = std::max(latestEnd, note->end);
  }
  const double stretch = GetNoteTimeStretch(kept, -1);
  const double period = NoteFramePeriod(kept, -1).period;

  TLUndoNoteList list{};
  InitUndoNoteListForRange(&list, -1, lowest, highest);
  // Must come before the first change to a note. A false return alone does not stop the join, only
  // one caused by a failed store.
  if (!TLStoreUndoStep(&list, 0, g_TLCurrentTrack) && TLLastUndoStoreFailed()) return;
  Mutex_Lock(&g_TLTrackLock, kWaitForever);
  // Looked up again under the lock, so the pointer taken before the undo step is not relied on.
  kept = EditSelectedNote(0);
  if (TLNoteAnalysis* a = EditNoteAnalysis(kept)) {
    const int32_t oldFrames = a->endFrame - a->firstFrame;
    // Part frames are in stretched time and analysis frames are not. A first frame of 100, a last
    // end of 220 and a stretch of 2 give 60 frames. The analysis is never shortened.
    const int32_t frames =
        std::max(oldFrames, static_cast<int32_t>((latestEndFrame - firstKept) / stretch + 0.5));
    for (int32_t h = 0; h < harmonics; ++h) counts[h] = std::max<uint8_t>(counts[h], 1);
    if (!TLResizeNoteAnalysis(a, frames, std::max<int32_t>(harmonics, a->harmonicCount), counts, 0.0)) {
      Mutex_Unlock(&g_TLTrackLock);
      return;
    }
    // `Slot` and `SumAmplitudes` derive their stride from this range, so it has to match the
    // resized arrays before any mixing.
    a->endFrame = a->firstFrame + frames;
    for (uint32_t entry = 1; entry < selection->count; ++entry) {
      const TLNote* other = EditSelectedNote(entry);
      const TLNoteAnalysis* b = EditNoteAnalysis(other);
      if (b == nullptr) continue;
      int32_t firstOther = 0;
      int32_t endOther = 0;
      TLGetNotePartFrames(other, 0, &firstOther, &endOther, 1, -1);
      const double ratio = GetNoteTimeStretch(other, -1);
      // Start of the other note in the kept note's analysis frames: frame 160 against 100 at
      // stretch 2 gives 30. A note that begins before the kept one is placed at 0.
      const int32_t base = std::max(0, static_cast<int32_t>((firstOther - firstKept) / stretch + 0.5));
      for (int32_t j = 0; j < b->endFrame - b->firstFrame; ++j) {
        // Converts through both stretches, as they may differ slightly. The result does not fall
        // as `j` grows, so the first frame past the end finishes the note.
        const int32_t n = base + static_cast<int32_t>(j * ratio / stretch + 0.5);
        if (n >= frames) break;
        MixFrame(a, n, b, j, period);
      }
    }
    FillUncoveredFrames(a, oldFrames, period);
  }
  const float start = kept->start;
  kept->end = latestEnd;
  kept->chordEnd = latestEnd;
  // The detected end is in unstretched time: 2 s to 6 s at stretch 2 puts it 2 s after the
  // detected start.
  kept->detectedEnd = kept->detectedStart + static_cast<float>((latestEnd - start) / stretch);
  // Relies on the deletion also removing the note from the selection, which brings the next one to
  // entry 1. If the count does not drop, the loop stops instead of running forever.
  while (selection->count > 1) {
    const uint32_t before = selection->count;
    TLDeleteNote(selection->noteIndices[1], -1, 0);
    if (selection->count == before) break;
  }
  // Read after the deletions, since removing notes earlier in the list shifts the kept note's
  // index.
  const auto keptIndex = static_cast<int32_t>(selection->noteIndices[0]);
  TLUpdateNotePartSummary(EditSelectedNote(0), 0, nullptr, nullptr);
  TLAdjustNoteDetuning(keptIndex, keptIndex);
  if (g_TimeSelectionShown != 0) SetTimeSelectionFromNotes(0);
  // The sort reports whether it has already transcribed the rhythm again. Only if it has not is
  // the joined span recalculated here.
  const bool retranscribed = TLSortTrackNotes(0, -1, 1, 0, 0, 0);
  if (!retranscribed && g_TLMidiDriverMode == 0 && PluginModeFlag == 0) {
    TLResetScoreBuilder();
    RecalcRhythmForSpan(kJoinRhythmFlags, start, latestEnd);
  }
  Mutex_Unlock(&g_TLTrackLock);
  g_Hooks.requestWaveviewRedraw();
  SetProjectModified(0, g_TLCurrentTrack);
}
