// Tail trimming of a track's notes, the amplitude-to-decibel conversion and note similarity.
#include "song/note_cleanup.h"

#include <algorithm>
#include <cmath>

#include "platform/tasks/tasks.h"
#include "song/frame_rounding.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/song_globals.h"
#include "song/track_lock.h"
#include "song/track_note_measures.h"

using melo::song::ResolveTrackIndex;

namespace {

// The decibels of a silent amplitude.
constexpr float kSilenceDb = -193.0f;
// A tail frame is cut while it lies this far below the opening peak.
constexpr float kTailDropDb = 5.0f;
// The opening span over which the peak is measured.
constexpr double kOpeningSeconds = 0.05;

// Adds one compared difference to the score. The distance grows even when no tolerance is met, and
// a strong match counts as weak too, so `weak` holds the total of matches. Both limits are
// exclusive: with tolerances 0.02 and 0.05, a difference of 0.03 is weak only and one of 0.05 is
// neither.
void Count(NoteMatchScore* score, double difference, float strongTolerance, float weakTolerance) {
  score->distance += static_cast<float>(difference);
  if (difference < strongTolerance) {
    ++score->strong;
    ++score->weak;
  } else if (difference < weakTolerance) {
    ++score->weak;
  }
}

// The sign is tested before the cast, because -1 would become 4294967295 as an unsigned index.
const TLNote* TrackNote(int32_t track, int32_t note) {
  return note < 0 ? nullptr : melo::song::ListNote(track, static_cast<uint32_t>(note));
}

// A note of the current track whose tail can be cut: the record, its part-0 analysis and the
// track's frame period; a null record when the note, its analysis or the period is missing.
struct TailTarget {
  TLNote* record = nullptr;
  TLNoteAnalysis* analysis = nullptr;
  double period = 0.0;
};

// The returned record points into the track's own note array, so it is good only until that array
// is reordered or reallocated.
TailTarget TailTargetOf(int32_t note) {
  const int32_t t = ResolveTrackIndex(-1);
  if (t < 0 || note < 0 || static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return {};
  }
  TLNote& record = g_TLTracks[t].lists[0].notes[note];
  TLNoteAnalysis* a = record.partCount > 0 ? record.parts[0].analysis : nullptr;
  const double period = g_TLTracks[t].framePeriod;
  // The negated comparison refuses a NaN period along with zero and negative ones.
  if (a == nullptr || !(period > 0.0)) {
    return {};
  }
  return {&record, a, period};
}

}  // namespace

float TLAmplitudeToDb(float amplitude) {
  if (!(amplitude > 0.0f)) {
    return kSilenceDb;
  }
  // Full scale, 32767, gives 0 dB; half of it gives about -6.02 dB and an amplitude of 1 about
  // -90.3 dB.
  return static_cast<float>(20.0f * std::log10(amplitude / 32767.0f));
}

void TLTrimNoteEnd(int32_t note) {
  const TailTarget target = TailTargetOf(note);
  if (target.record == nullptr) {
    return;
  }
  const TLNoteAnalysis* a = target.analysis;
  const double period = target.period;
  const int32_t first = a->firstFrame;
  const int32_t end = a->endFrame;
  const int32_t frames = end - first;
  if (frames <= 0) {
    return;
  }
  const int32_t window = FramesNearestAtLeastOne(kOpeningSeconds, period);

  // The peak of the opening, measured after its first frames.
  const int32_t skip = std::min(frames / 2, window);
  const int32_t opening = std::min(frames - skip, window);
  float peak = 0.0f;
  for (int32_t frame = first + skip; frame < first + skip + opening && frame < end; ++frame) {
    peak = std::max(peak, NoteLevelAt(a, frame));
  }

  // With a period of 0.01 s the window is 5 frames: a 100-frame note skips 5, measures the next 5
  // and keeps at least 10. A 6-frame note gets a skip of 3 and an opening of 3, so the minimum
  // covers its whole length and it returns uncut.
  const int32_t minimum = std::max(TLMinNoteFrames(1, NoteFrequencyAt(a, first)), skip + opening);
  if (end <= first + minimum) {
    return;
  }
  // A peak of 3276.7 is -20 dB and puts the floor at -25 dB. After a silent opening the floor is
  // -198 dB, so silent tail frames at -193 dB are kept.
  const float floorDb = TLAmplitudeToDb(peak) - kTailDropDb;
  int32_t cut = end;
  // Walks back from the end and stops at the first frame that is loud enough, so a quiet stretch
  // before a later loud frame survives. When nothing is quiet, `cut` still equals the end and
  // TLCutNoteTail returns without a change.
  while (cut > first + minimum && TLAmplitudeToDb(NoteLevelAt(a, cut - 1)) < floorDb) {
    --cut;
  }
  TLCutNoteTail(note, cut);
}

void TLCutNoteTail(int32_t note, int32_t frame) {
  const TailTarget target = TailTargetOf(note);
  TLNoteAnalysis* a = target.analysis;
  // The record test must come first: an empty target has a null analysis, which the later tests
  // dereference. The bounds leave at least one frame on each side of the cut.
  if (target.record == nullptr || frame <= a->firstFrame || frame >= a->endFrame) {
    return;
  }
  TLCutNoteAnalysisFrames(a, frame, a->endFrame - frame);
  // Frame numbers need not begin at 0 for a note, so the offset from its first frame is what
  // counts: start 2.0 s, first frame 200, cut at 250 and a period of 0.01 s give an end of 2.5 s.
  const auto newEnd =
      static_cast<float>(target.record->start + static_cast<double>(frame - a->firstFrame) * target.period);
  target.record->end = newEnd;
  target.record->chordEnd = newEnd;
  target.record->detectedEnd = newEnd;
}

void TLMoveNoteStart(int32_t note, float start) {
  const int32_t t = ResolveTrackIndex(-1);
  if (t < 0 || note < 0 || static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return;
  }
  TLNote& record = g_TLTracks[t].lists[0].notes[note];
  // The strict comparison keeps the note's length above zero.
  if (start < record.end) {
    record.start = record.chordStart = start;
  }
}

void TLMoveNoteEarlier(int32_t note, float seconds) {
  const int32_t t = ResolveTrackIndex(-1);
  if (t < 0 || note < 0 || static_cast<uint32_t>(note) >= g_TLTracks[t].lists[0].count) {
    return;
  }
  TLNote& record = g_TLTracks[t].lists[0].notes[note];
  // Start and end move by the same amount, so the length stays. The chord times are overwritten
  // rather than shifted: start 1.0 and chord start 1.02, moved by 0.1, both become 0.9.
  record.start -= seconds;
  record.chordStart = record.start;
  record.end -= seconds;
  record.chordEnd = record.end;
}

void TLTrimNoteEnds() {
  TrackLockGuard lock;
  const int32_t t = ResolveTrackIndex(-1);
  if (t < 0) {
    return;
  }
  const uint32_t count = g_TLTracks[t].lists[0].count;
  for (uint32_t note = 0; note < count; ++note) {
    if (!NoteIsPercussive(&g_TLTracks[t].lists[0].notes[note])) {
      TLTrimNoteEnd(static_cast<int32_t>(note));
    }
  }
  // Sorting waits until the loop is done, since reordering the list earlier would put other notes
  // under the running index.
  TLSortTrackNotes(0, -1, 1, 0, 0, 0);
}

void TLScoreNoteAgainstGroup(NoteMatchScore* score, int32_t track, float strongTolerance, float weakTolerance,
                             const NoteChordGroupTimes* group, int32_t note) {
  if (score == nullptr) {
    return;
  }
  *score = NoteMatchScore{0, 0, 0.0f};
  const TLNote* record = TrackNote(track, note);
  if (record == nullptr || group == nullptr) {
    return;
  }
  Count(score, std::fabs(group->latestChordStart - record->chordStart), strongTolerance, weakTolerance);
  // Ends weigh a quarter as much as starts, so they may differ four times as far for the same
  // match. With tolerances 0.025 and 0.05, starts 0.03 apart and ends 0.08 apart (counted as 0.02)
  // give strong 1, weak 2, distance 0.05.
  Count(score, std::fabs(group->earliestChordEnd - record->chordEnd) * 0.25, strongTolerance, weakTolerance);
}

void TLScoreNotePair(NoteMatchScore* score, int32_t track, float strongTolerance, float weakTolerance,
                     int32_t noteA, int32_t noteB) {
  if (score == nullptr) {
    return;
  }
  *score = NoteMatchScore{0, 0, 0.0f};
  const TLNote* a = TrackNote(track, noteA);
  const TLNote* b = TrackNote(track, noteB);
  if (a == nullptr || b == nullptr) {
    return;
  }
  Count(score, std::fabs(a->chordStart - b->chordStart), strongTolerance, weakTolerance);
  Count(score, std::fabs(a->chordEnd - b->chordEnd), strongTolerance, weakTolerance);
}

bool IsBetterNoteMatch(const NoteMatchScore& a, const NoteMatchScore& b) {
  // The counts decide before the distance: one strong match at distance 0.5 beats no strong match
  // at distance 0.1.
  if (a.strong != b.strong) {
    return a.strong > b.strong;
  }
  if (a.weak != b.weak) {
    return a.weak > b.weak;
  }
  return a.distance < b.distance;
}
