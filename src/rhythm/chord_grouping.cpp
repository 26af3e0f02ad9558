// Grouping notes that start together into chords and trimming legato overlaps, with the
// bar-derived tolerances both passes use.
#include "rhythm/chord_grouping.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "rhythm/current_track.h"
#include "rhythm/rhythm_chord.h"
#include "rhythm/rhythm_transcription.h"
#include "rhythm/track_bars.h"
#include "song/instrument_lookup.h"
#include "song/note_cleanup.h"
#include "song/note_helpers.h"

namespace {

// The notes both passes look at: shown by the level filter and transcribed.
bool Takes(const TLNote& note, int32_t track) {
  return note.notationCount != -1 && NotePassesLevelFilter(&note, track, -1.0f);
}

float Length(const TLNote& note) { return note.chordEnd - note.chordStart; }

float Overlap(float startA, float endA, float startB, float endB) {
  return std::min(endA, endB) - std::max(startA, startB);
}

bool StaffIsMonophonic(const TLTrack& track, uint8_t staff) {
  return staff < kTLNoteListsPerTrack && track.lists[staff].monophonic != 0;
}

// Looks for a short note that starts near `anchor` (within the tight tolerance), lasts less than
// 1.5 x `gap`, and whose start lies at least as close to `anchor` as its end lies to `other`:
// it fills the offset between two starts. Walks back from note `from` (inclusive).
bool ShortNoteFillsStarts(const TLNoteList& list, int64_t from, float anchor, float other, float gap,
                          float tight, uint32_t skip) {
  for (int64_t i = from; i >= 0; --i) {
    if (static_cast<uint32_t>(i) == skip) continue;
    const TLNote& note = list.notes[i];
    if (note.chordStart <= anchor - tight) return false;
    if (std::fabs(note.chordStart - anchor) >= tight) continue;
    if (Length(note) < 1.5f * gap &&
        std::fabs(note.chordStart - anchor) <= std::fabs(note.chordEnd - other)) {
      return true;
    }
  }
  return false;
}

// The same for ends: a short note that ends near `anchor` and starts near `other`, walking
// forward from note `from`; a note starting after `anchor` ends the search.
bool ShortNoteFillsEnds(const TLNoteList& list, int32_t track, uint32_t from, float anchor, float other,
                        float gap, float tolerance, uint32_t skip) {
  for (uint32_t i = from; i < list.count; ++i) {
    const TLNote& note = list.notes[i];
    if (i == skip || !NotePassesLevelFilter(&note, track, -1.0f)) continue;
    if (note.chordStart > anchor) return false;
    const float endDistance = std::fabs(note.chordEnd - anchor);
    if (endDistance < tolerance && Length(note) < 1.5f * gap &&
        endDistance <= std::fabs(note.chordStart - other)) {
      return true;
    }
  }
  return false;
}

// The grouping's bar length of a note: bars are searched forward from `bar`.
float GroupingBarLength(const TLTrack& track, uint32_t& bar, float start) {
  bar = BarHoldingTime(track, bar, start, BarLineSide::kOpensNextBar);
  return TrackBarLength(track, bar);
}

NoteMatchScore ScoreAgainstChord(int32_t track, const ChordTolerances& t, const RhythmChord& chord,
                                 uint32_t note) {
  NoteMatchScore score{};
  const NoteChordGroupTimes times{chord.Start(), chord.End()};
  TLScoreNoteAgainstGroup(&score, track, t.tight, t.startWindow, &times, static_cast<int32_t>(note));
  return score;
}

// True when note k pairs better with candidate v than the chord does, so v is left for k.
bool CandidateConflicts(const TLTrack& record, int32_t track, const ChordTolerances& t,
                        const RhythmChord& chord, uint32_t head, uint32_t v) {
  const TLNoteList& list = record.lists[0];
  const TLNote& cand = list.notes[v];
  const NoteMatchScore chordScore = ScoreAgainstChord(track, t, chord, v);
  for (uint32_t k = head + 1; k < list.count; ++k) {
    const TLNote& other = list.notes[k];
    if (k == v || !Takes(other, track)) continue;
    if (other.chordStart >= cand.chordEnd || other.chordStart >= cand.chordStart + t.startWindow) break;
    NoteMatchScore pair{};
    TLScoreNotePair(&pair, track, t.tight, t.startWindow, static_cast<int32_t>(k), static_cast<int32_t>(v));
    if (!IsBetterNoteMatch(pair, chordScore)) continue;
    if (other.chordLink != -1.0f && other.chordLink != static_cast<float>(head)) continue;
    const bool nearChord = std::fabs(other.chordStart - chord.Start()) < t.startWindow &&
                           std::fabs(other.chordEnd - chord.End()) < t.endWindow;
    if (nearChord) continue;
    const float longer = std::max(Length(cand), Length(other));
    if (Overlap(cand.chordStart, cand.chordEnd, other.chordStart, other.chordEnd) < longer * 2.0f / 3.0f)
      continue;
    if (!ShortNoteExplainsOffset(track, t, ChordSpan{cand.chordStart, cand.chordEnd, v}, k)) return true;
  }
  return false;
}

// Grows the chord headed by note `head` with the best-matching notes that start and end with it.
void GrowChord(TLTrack& record, int32_t track, const ChordTolerances& t, uint32_t head) {
  TLNoteList& list = record.lists[0];
  RhythmChord chord(static_cast<uint32_t>(track));
  chord.AddNote(head);
  std::set<uint32_t> excluded;
  for (;;) {
    bool found = false;
    uint32_t best = 0;
    NoteMatchScore bestScore{};
    for (uint32_t h = head + 1; h < list.count; ++h) {
      const TLNote& note = list.notes[h];
      if (!Takes(note, track) || excluded.count(h) != 0 || note.chordLink != -1.0f ||
          StaffIsMonophonic(record, note.staff)) {
        continue;
      }
      if (note.chordStart >= chord.End() || note.chordStart >= chord.Start() + t.startWindow) break;
      const float longer = std::max(Length(note), chord.End() - chord.Start());
      if (std::fabs(note.chordEnd - chord.End()) >= t.endWindow ||
          Overlap(note.chordStart, note.chordEnd, chord.Start(), chord.End()) < longer * 2.0f / 3.0f) {
        continue;
      }
      const NoteMatchScore score = ScoreAgainstChord(track, t, chord, h);
      if (!found || IsBetterNoteMatch(score, bestScore)) {
        found = true;
        best = h;
        bestScore = score;
      }
    }
    if (!found) return;
    if (CandidateConflicts(record, track, t, chord, head, best) ||
        ShortNoteExplainsOffset(track, t, ChordSpan{chord.Start(), chord.End(), chord.FirstMember()}, best)) {
      excluded.insert(best);
    } else {
      chord.AddNote(best);
    }
  }
}

}  // namespace

ChordTolerances MakeChordTolerances(const CTimeSignature& metre, float barSeconds) {
  const float unit = barSeconds / static_cast<float>(std::max(1, metre.GetNumerator()));
  const float beat = barSeconds / static_cast<float>(std::max(1, metre.BeatsPerBar()));
  if (metre.IsCompound()) {
    return ChordTolerances{unit / 8.0f, unit / 4.0f, beat / 6.0f, unit * 2.0f / 3.0f};
  }
  return ChordTolerances{unit / 16.0f, unit / 8.0f, beat / 4.0f, unit / 3.0f};
}

LegatoLimits MakeLegatoLimits(const CTimeSignature& metre, float barSeconds) {
  const float beat = barSeconds / static_cast<float>(std::max(1, metre.BeatsPerBar()));
  const int32_t perUnit = std::max(1, 32 / std::max(1, metre.GetDenominator()));
  const float thirtySecond = barSeconds / static_cast<float>(perUnit * std::max(1, metre.GetNumerator()));
  return LegatoLimits{beat, metre.IsCompound() ? beat / 4.0f : beat / 6.0f, beat * 7.0f / 8.0f,
                      beat * 7.0f / 8.0f, thirtySecond};
}

int32_t UpdateStaffPolyphony(int32_t track) {
  TLTrack* record = RhythmTrack(track);
  if (record == nullptr) return 0;
  // A name the list does not know reads as polyphony none.
  uint8_t polyphony = kPolyphonyNone;
  LookupGeneralMidiInstrument(record->instrumentName, nullptr, -1, nullptr, nullptr, &polyphony);
  const uint8_t monophonic = polyphony == kPolyphonyNone ? 1 : 0;
  int32_t changed = 0;
  for (int s = 0; s < record->listCount && s < kTLNoteListsPerTrack; ++s) {
    if (record->lists[s].monophonic != monophonic) {
      record->lists[s].monophonic = monophonic;
      changed = 1;
    }
  }
  return changed;
}

bool ShortNoteExplainsOffset(int32_t track, const ChordTolerances& t, const ChordSpan& chord,
                             uint32_t candidate) {
  const TLTrack* record = RhythmTrack(track);
  if (record == nullptr || candidate >= record->lists[0].count) return false;
  const TLNoteList& list = record->lists[0];
  const TLNote& v = list.notes[candidate];
  const float startGap = std::fabs(chord.start - v.chordStart);
  if (v.chordStart >= chord.start) {
    if (ShortNoteFillsStarts(list, static_cast<int64_t>(candidate) - 1, chord.start, v.chordStart, startGap,
                             t.tight, candidate)) {
      return true;
    }
  } else if (ShortNoteFillsStarts(list, static_cast<int64_t>(chord.firstMember) - 1, v.chordStart,
                                  chord.start, startGap, t.tight, candidate)) {
    return true;
  }
  const float endGap = std::fabs(chord.end - v.chordEnd);
  if (v.chordEnd >= chord.end) {
    return ShortNoteFillsEnds(list, track, chord.firstMember + 1, v.chordEnd, chord.end, endGap,
                              t.neighbourEnd, candidate);
  }
  return ShortNoteFillsEnds(list, track, candidate + 1, chord.end, v.chordEnd, endGap, t.neighbourEnd,
                            candidate);
}

int32_t GroupChordNotes(int32_t track, uint32_t first, uint8_t busyAllowed, uint8_t refresh) {
  const int32_t index = RhythmTrackIndex(track);
  TLTrack* record = RhythmTrack(index);
  if (record == nullptr) return 0;
  int32_t result = 0;
  if (refresh != 0 && UpdateStaffPolyphony(index) != 0) {
    first = 0;
    result = 1;
  }
  TLNoteList& list = record->lists[0];
  if (list.notes == nullptr) return result;
  for (uint32_t n = first; n < list.count; ++n) list.notes[n].chordLink = -1.0f;

  const CTimeSignature metre = TrackTimeSignature(*record);
  uint32_t bar = 0;
  for (uint32_t head = first; head < list.count; ++head) {
    const TLNote& note = list.notes[head];
    if (!Takes(note, index)) continue;
    const ChordTolerances t = MakeChordTolerances(metre, GroupingBarLength(*record, bar, note.chordStart));
    if (note.chordLink != -1.0f || StaffIsMonophonic(*record, note.staff)) continue;
    GrowChord(*record, index, t, head);
  }
  return result;
}

void TrimLegatoOverlaps(int32_t track) {
  const int32_t index = RhythmTrackIndex(track);
  TLTrack* record = RhythmTrack(index);
  if (record == nullptr || record->lists[0].notes == nullptr) return;
  TLNoteList& list = record->lists[0];
  const CTimeSignature metre = TrackTimeSignature(*record);
  const float halfFrame = static_cast<float>(record->framePeriod * 0.5);
  std::vector<uint32_t> sounding;
  uint32_t bar = 0;
  for (uint32_t a = 0; a < list.count; ++a) {
    TLNote& held = list.notes[a];
    if (!Takes(held, index)) continue;
    const float sA = held.chordStart;
    std::erase_if(sounding, [&](uint32_t s) { return list.notes[s].chordEnd <= sA; });
    bar = BarHoldingTime(*record, bar, sA, BarLineSide::kClosesItsBar);
    const LegatoLimits lim = MakeLegatoLimits(metre, TrackBarLength(*record, bar));

    for (uint32_t j = a + 1; j < list.count; ++j) {
      const TLNote& next = list.notes[j];
      if (!Takes(next, index)) continue;
      const float eA = held.chordEnd;
      const float sJ = next.chordStart;
      const float eJ = next.chordEnd;
      const float lenJ = eJ - sJ;
      const float ov = eA - sJ;
      if (sJ >= eA) break;
      if (sJ < sA + lim.startGap || eJ <= eA + std::min(lenJ, lim.beat) / 8.0f) continue;
      const bool trimmable = (sJ - lim.earlyStart < sA || ov < 0.75f * lenJ) && ov < lim.longOverlap &&
                             (sJ - sA >= lim.beat / 4.0f || ov <= lim.beat / 3.0f);
      if (!trimmable) continue;
      if (ov > lenJ * 2.0f / 3.0f) {
        // Another voice that moves while the note is held shows the overlap is meant.
        const float late = eA - (eA - sA) / 4.0f;
        auto moves = [&](float x) { return sA + lim.thirtySecond <= x + halfFrame && x <= late + halfFrame; };
        bool otherVoiceMoves = std::any_of(sounding.begin(), sounding.end(),
                                           [&](uint32_t s) { return moves(list.notes[s].chordEnd); });
        for (uint32_t between = a + 1; between < j && !otherVoiceMoves; ++between) {
          const TLNote& mid = list.notes[between];
          otherVoiceMoves = NotePassesLevelFilter(&mid, index, -1.0f) && moves(mid.chordEnd);
        }
        if (otherVoiceMoves) continue;
      }
      // A third note that answers the next one may show that the two overlap on purpose.
      const uint8_t pitchA = RoundedPitch(held);
      const uint8_t pitchJ = RoundedPitch(next);
      const TLNote* chosen = nullptr;
      for (uint32_t k = j + 1; k < list.count; ++k) {
        const TLNote& third = list.notes[k];
        if (!Takes(third, index)) continue;
        if (chosen != nullptr && third.chordStart >= chosen->chordStart + lim.beat / 4.0f) break;
        const uint8_t pitchK = RoundedPitch(third);
        const bool outside = (pitchJ > pitchA && pitchJ > pitchK) || (pitchJ < pitchA && pitchJ < pitchK);
        if (outside && third.chordEnd >= eA + lim.beat / 4.0f && third.chordStart > sJ + lim.beat / 6.0f &&
            (chosen == nullptr || third.chordEnd < chosen->chordEnd)) {
          chosen = &third;
        }
        if (third.chordStart >= eJ - lenJ / 4.0f - halfFrame) break;
      }
      if (chosen != nullptr) {
        const float sK = chosen->chordStart;
        const float lenK = chosen->chordEnd - chosen->chordStart;
        const bool keep = sK + lenK * 2.0f / 3.0f < eJ && sK <= eA + lim.beat / 4.0f &&
                          (sK > sJ + lenJ / 3.0f || sJ < eA - (eA - sA) / 3.0f) && sK < eJ - lenJ / 4.0f;
        if (keep) continue;
      }
      held.chordEnd = sJ;
      break;
    }
    sounding.push_back(a);
  }
}
