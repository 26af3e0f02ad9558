// Grouping notes that start together into chords and trimming legato overlaps, with the
// bar-derived tolerances both passes use.
#include "rhythm/chord_grouping.h"

#include <algorithm>
#include <bit>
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

// What a pass may look up instead of walking the note list, when the chord starts never decrease
// and every start and end is a finite number (as after every sort): the first note from an index
// on whose start passes a test that, once passed, stays passed for every later start, and the
// shortest length over a range. Neither pass moves a start, and the grouping changes no length
// (it only links), so the facts stand for the whole pass. A list that is not so ordered is
// walked note by note, as the lookups would give the same answers only in order.
class OrderedNotes {
 public:
  OrderedNotes(const TLNoteList& list, bool lengths) : m_list(list) {
    m_usable = list.notes != nullptr;
    for (uint32_t i = 0; i < list.count && m_usable; ++i) {
      const TLNote& note = list.notes[i];
      m_usable = std::isfinite(note.chordStart) && std::isfinite(note.chordEnd) &&
                 (i == 0 || list.notes[i - 1].chordStart <= note.chordStart);
    }
    if (!m_usable || !lengths) return;
    // Level k holds the shortest length of the 2^k notes from each index on.
    m_shortest.emplace_back(list.count);
    for (uint32_t i = 0; i < list.count; ++i) m_shortest[0][i] = Length(list.notes[i]);
    for (uint32_t span = 2; span <= list.count; span *= 2) {
      const std::vector<float>& below = m_shortest.back();
      std::vector<float> level(list.count - span + 1);
      for (uint32_t i = 0; i < level.size(); ++i) level[i] = std::min(below[i], below[i + span / 2]);
      m_shortest.push_back(std::move(level));
    }
  }

  bool Usable() const { return m_usable; }

  // The first index in [from, to) whose start passes `passed` (`to` when none does).
  template <typename Passed>
  uint32_t FirstFrom(uint32_t from, uint32_t to, Passed passed) const {
    while (from < to) {
      const uint32_t mid = from + (to - from) / 2;
      if (passed(m_list.notes[mid].chordStart)) {
        to = mid;
      } else {
        from = mid + 1;
      }
    }
    return from;
  }

  // True when a note in [from, to) may be shorter than `limit`: false means none is.
  bool MayHoldShorter(uint32_t from, uint32_t to, float limit) const {
    if (from >= to) return false;
    if (m_shortest.empty()) return true;
    const int level = std::bit_width(to - from) - 1;
    const std::vector<float>& row = m_shortest[static_cast<size_t>(level)];
    return std::min(row[from], row[to - (1u << level)]) < limit;
  }

 private:
  const TLNoteList& m_list;
  bool m_usable = false;
  std::vector<std::vector<float>> m_shortest;
};

// Looks for a short note that starts near `anchor` (within the tight tolerance), lasts less than
// 1.5 x `gap`, and whose start lies at least as close to `anchor` as its end lies to `other`:
// it fills the offset between two starts. Walks back from note `from` (inclusive); on ordered
// notes only when a note of the notes walked is short enough.
bool ShortNoteFillsStarts(const TLNoteList& list, const OrderedNotes* ordered, int64_t from, float anchor,
                          float other, float gap, float tight, uint32_t skip) {
  if (ordered != nullptr && from >= 0) {
    // The walk ends at the first note that starts at or before anchor - tight.
    const float floor = anchor - tight;
    const auto last = static_cast<uint32_t>(from) + 1;
    const uint32_t walked = ordered->FirstFrom(0, last, [floor](float start) { return !(start <= floor); });
    if (!ordered->MayHoldShorter(walked, last, 1.5f * gap)) return false;
  }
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
bool ShortNoteFillsEnds(const TLNoteList& list, const OrderedNotes* ordered, int32_t track, uint32_t from,
                        float anchor, float other, float gap, float tolerance, uint32_t skip) {
  if (ordered != nullptr && from < list.count) {
    // No note from the first that starts after `anchor` on can answer.
    const uint32_t after =
        ordered->FirstFrom(from, list.count, [anchor](float start) { return start > anchor; });
    if (!ordered->MayHoldShorter(from, after, 1.5f * gap)) return false;
  }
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

// `ShortNoteExplainsOffset` on the track's note list, with its lookups when the notes are ordered.
bool ExplainsOffset(const TLNoteList& list, const OrderedNotes* ordered, int32_t track,
                    const ChordTolerances& t, const ChordSpan& chord, uint32_t candidate) {
  if (candidate >= list.count) return false;
  const TLNote& v = list.notes[candidate];
  const float startGap = std::fabs(chord.start - v.chordStart);
  if (v.chordStart >= chord.start) {
    if (ShortNoteFillsStarts(list, ordered, static_cast<int64_t>(candidate) - 1, chord.start, v.chordStart,
                             startGap, t.tight, candidate)) {
      return true;
    }
  } else if (ShortNoteFillsStarts(list, ordered, static_cast<int64_t>(chord.firstMember) - 1, v.chordStart,
                                  chord.start, startGap, t.tight, candidate)) {
    return true;
  }
  const float endGap = std::fabs(chord.end - v.chordEnd);
  if (v.chordEnd >= chord.end) {
    return ShortNoteFillsEnds(list, ordered, track, chord.firstMember + 1, v.chordEnd, chord.end, endGap,
                              t.neighbourEnd, candidate);
  }
  return ShortNoteFillsEnds(list, ordered, track, candidate + 1, chord.end, v.chordEnd, endGap,
                            t.neighbourEnd, candidate);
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
    if (!ExplainsOffset(list, nullptr, track, t, ChordSpan{cand.chordStart, cand.chordEnd, v}, k))
      return true;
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
        ExplainsOffset(list, nullptr, track, t, ChordSpan{chord.Start(), chord.End(), chord.FirstMember()},
                       best)) {
      excluded.insert(best);
    } else {
      chord.AddNote(best);
    }
  }
}

// The ends of sounding notes in order, and the search for the first end x with
// `from` <= x + `halfFrame` (the test of a voice that moves, late enough).
struct LateEnough {
  float from;
  float halfFrame;
};
struct EndOrder {
  using is_transparent = void;
  bool operator()(float a, float b) const { return a < b; }
  bool operator()(float x, const LateEnough& probe) const { return !(probe.from <= x + probe.halfFrame); }
  bool operator()(const LateEnough& probe, float x) const { return probe.from <= x + probe.halfFrame; }
};

// A candidate with its score against the chord: the better score first, the lower index among
// equal scores (the first one a walk in index order would keep).
struct RankedCandidate {
  NoteMatchScore score;
  uint32_t note;
};
struct BetterCandidateFirst {
  bool operator()(const RankedCandidate& a, const RankedCandidate& b) const {
    if (IsBetterNoteMatch(a.score, b.score)) return true;
    if (IsBetterNoteMatch(b.score, a.score)) return false;
    return a.note < b.note;
  }
};

// `GrowChord` on ordered notes. While the chord's start and end stay as they are, the candidates
// and their scores stay too: they are ranked once, and each round takes the best one left
// instead of walking every note after the head again. The notes the conflict check compares
// with are the transcribed notes after the head that are not near the chord, also collected
// once for the chord's times. A chord whose times change ranks again.
class ChordGrowth {
 public:
  ChordGrowth(TLTrack& record, int32_t track, const ChordTolerances& t, const OrderedNotes& ordered,
              const std::vector<uint8_t>& takes, uint32_t head)
      : m_record(record),
        m_list(record.lists[0]),
        m_track(track),
        m_t(t),
        m_ordered(ordered),
        m_takes(takes),
        m_head(head),
        m_chord(static_cast<uint32_t>(track)) {}

  void Run() {
    m_chord.AddNote(m_head);
    Rank();
    while (!m_ranked.empty()) {
      const uint32_t best = m_ranked.begin()->note;
      m_ranked.erase(m_ranked.begin());
      if (Conflicts(best) ||
          ExplainsOffset(m_list, &m_ordered, m_track, m_t,
                         ChordSpan{m_chord.Start(), m_chord.End(), m_chord.FirstMember()}, best)) {
        m_excluded.insert(best);
        continue;
      }
      m_chord.AddNote(best);
      if (m_chord.Start() != m_start || m_chord.End() != m_end) Rank();
    }
  }

 private:
  // The notes a candidate is looked for among, before the first one that stops the walk.
  bool Eligible(uint32_t h) const {
    const TLNote& note = m_list.notes[h];
    return m_takes[h] != 0 && m_excluded.count(h) == 0 && note.chordLink == -1.0f &&
           !StaffIsMonophonic(m_record, note.staff);
  }

  void Rank() {
    m_start = m_chord.Start();
    m_end = m_chord.End();
    m_ranked.clear();
    m_far.clear();
    m_farScanned = m_head + 1;
    const float start = m_start;
    const float end = m_end;
    const float window = m_t.startWindow;
    const uint32_t stop = m_ordered.FirstFrom(
        m_head + 1, m_list.count, [start, end, window](float s) { return s >= end || s >= start + window; });
    for (uint32_t h = m_head + 1; h < stop; ++h) {
      if (!Eligible(h)) continue;
      const TLNote& note = m_list.notes[h];
      const float longer = std::max(Length(note), end - start);
      if (std::fabs(note.chordEnd - end) >= m_t.endWindow ||
          Overlap(note.chordStart, note.chordEnd, start, end) < longer * 2.0f / 3.0f) {
        continue;
      }
      m_ranked.insert({ScoreAgainstChord(m_track, m_t, m_chord, h), h});
    }
  }

  // `CandidateConflicts` over the notes that are not near the chord.
  bool Conflicts(uint32_t v) {
    const TLNote& cand = m_list.notes[v];
    const float window = m_t.startWindow;
    const uint32_t stop = m_ordered.FirstFrom(m_head + 1, m_list.count, [&cand, window](float s) {
      return s >= cand.chordEnd || s >= cand.chordStart + window;
    });
    for (; m_farScanned < stop; ++m_farScanned) {
      const TLNote& other = m_list.notes[m_farScanned];
      if (m_takes[m_farScanned] == 0) continue;
      const bool nearChord = std::fabs(other.chordStart - m_start) < m_t.startWindow &&
                             std::fabs(other.chordEnd - m_end) < m_t.endWindow;
      if (!nearChord) m_far.push_back(m_farScanned);
    }
    const NoteMatchScore chordScore = ScoreAgainstChord(m_track, m_t, m_chord, v);
    for (const uint32_t k : m_far) {
      if (k >= stop) break;
      if (k == v) continue;
      const TLNote& other = m_list.notes[k];
      if (other.chordLink != -1.0f && other.chordLink != static_cast<float>(m_head)) continue;
      NoteMatchScore pair{};
      TLScoreNotePair(&pair, m_track, m_t.tight, m_t.startWindow, static_cast<int32_t>(k),
                      static_cast<int32_t>(v));
      if (!IsBetterNoteMatch(pair, chordScore)) continue;
      const float longer = std::max(Length(cand), Length(other));
      if (Overlap(cand.chordStart, cand.chordEnd, other.chordStart, other.chordEnd) < longer * 2.0f / 3.0f)
        continue;
      if (!ExplainsOffset(m_list, &m_ordered, m_track, m_t, ChordSpan{cand.chordStart, cand.chordEnd, v}, k))
        return true;
    }
    return false;
  }

  TLTrack& m_record;
  const TLNoteList& m_list;
  int32_t m_track;
  const ChordTolerances& m_t;
  const OrderedNotes& m_ordered;
  const std::vector<uint8_t>& m_takes;
  uint32_t m_head;
  RhythmChord m_chord;
  std::set<uint32_t> m_excluded;
  // The chord's times the ranking and the far notes were taken for.
  float m_start = 0.0f;
  float m_end = 0.0f;
  std::set<RankedCandidate, BetterCandidateFirst> m_ranked;
  std::vector<uint32_t> m_far;
  uint32_t m_farScanned = 0;
};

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
  if (record == nullptr) return false;
  return ExplainsOffset(record->lists[0], nullptr, track, t, chord, candidate);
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
  const OrderedNotes ordered(list, true);
  std::vector<uint8_t> takes;
  if (ordered.Usable()) {
    takes.resize(list.count);
    for (uint32_t n = 0; n < list.count; ++n) takes[n] = Takes(list.notes[n], index) ? 1 : 0;
  }
  uint32_t bar = 0;
  for (uint32_t head = first; head < list.count; ++head) {
    const TLNote& note = list.notes[head];
    if (ordered.Usable() ? takes[head] == 0 : !Takes(note, index)) continue;
    const ChordTolerances t = MakeChordTolerances(metre, GroupingBarLength(*record, bar, note.chordStart));
    if (note.chordLink != -1.0f || StaffIsMonophonic(*record, note.staff)) continue;
    if (ordered.Usable()) {
      ChordGrowth(*record, index, t, ordered, takes, head).Run();
    } else {
      GrowChord(*record, index, t, head);
    }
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
  // On ordered notes the notes that start too soon after a note to be trimmed into are passed
  // over by a lookup, and the ends of the sounding notes are kept in order (a sounding note's end
  // no longer changes: only the note in hand is trimmed).
  const OrderedNotes ordered(list, false);
  std::vector<uint32_t> sounding;
  std::multiset<float, EndOrder> soundingEnds;
  uint32_t bar = 0;
  for (uint32_t a = 0; a < list.count; ++a) {
    TLNote& held = list.notes[a];
    if (!Takes(held, index)) continue;
    const float sA = held.chordStart;
    if (ordered.Usable()) {
      while (!soundingEnds.empty() && *soundingEnds.begin() <= sA) soundingEnds.erase(soundingEnds.begin());
    } else {
      std::erase_if(sounding, [&](uint32_t s) { return list.notes[s].chordEnd <= sA; });
    }
    bar = BarHoldingTime(*record, bar, sA, BarLineSide::kClosesItsBar);
    const LegatoLimits lim = MakeLegatoLimits(metre, TrackBarLength(*record, bar));

    uint32_t firstNext = a + 1;
    if (ordered.Usable()) {
      const float eA = held.chordEnd;
      const float gapEnd = sA + lim.startGap;
      firstNext =
          ordered.FirstFrom(a + 1, list.count, [eA, gapEnd](float s) { return s >= eA || !(s < gapEnd); });
    }
    for (uint32_t j = firstNext; j < list.count; ++j) {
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
        bool otherVoiceMoves = false;
        if (ordered.Usable()) {
          // The first end late enough is the one that may also be early enough.
          const auto first = soundingEnds.lower_bound(LateEnough{sA + lim.thirtySecond, halfFrame});
          otherVoiceMoves = first != soundingEnds.end() && moves(*first);
        } else {
          otherVoiceMoves = std::any_of(sounding.begin(), sounding.end(),
                                        [&](uint32_t s) { return moves(list.notes[s].chordEnd); });
        }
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
    if (ordered.Usable()) {
      soundingEnds.insert(held.chordEnd);
    } else {
      sounding.push_back(a);
    }
  }
}
