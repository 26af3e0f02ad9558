// Tidying note ends on the thirty-second grid, voice by voice: rounding, holding notes to the
// next onset, beat-level lengths and even runs.
#include "rhythm/note_length_tidying.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "rhythm/current_track.h"
#include "rhythm/grid_quantisation.h"
#include "rhythm/rhythm_chord.h"
#include "song/note_helpers.h"

namespace {

// Rewrites the end times of the current track's notes in place and leaves their starts alone.
// `TidyNoteLengths` sorts the notes into one line per staff and voice, runs `TidyOne` on the
// onsets of a line, then lets `EvenRuns` level the ends that pass produced. `StepGrid` turns
// seconds into bar and step and back, so lengths are compared as whole steps. Ends are written
// through `SetChordEnd`, which keeps chord mates equal to their head. The track's notes must be in
// start order, since both the lines and the chord scan rely on it.
constexpr float kDefaultBarSeconds = 2.0f;

// A time on the grid: the bar that holds it (the first whose closing line is at or after it;
// bars of the last bar's length past the grid) and its step there, rounded.
struct GridPlace {
  int64_t bar;
  // Ranges up to and including the steps per bar, as a time on a closing line belongs to the bar
  // it closes; it is negative for a time well before the grid origin. Without bar lines every time
  // falls in bar 0 and the step has no upper bound.
  int64_t step;
  float barSeconds;
};

class StepGrid {
 public:
  StepGrid(const TLTrack& track, int64_t stepsPerBar) : m_track(track), m_steps(stepsPerBar) {
    m_lines = std::min(track.barCount, kTLMaxBars);
  }

  GridPlace Place(float t) const {
    if (m_lines == 0) return Round(0, m_track.gridOrigin, kDefaultBarSeconds, t);
    const float* lines = m_track.barTimes;
    const float* at = std::lower_bound(lines, lines + m_lines, t);
    if (at != lines + m_lines) {
      const int64_t bar = at - lines;
      const float begin = bar == 0 ? m_track.gridOrigin : lines[bar - 1];
      return Round(bar, begin, lines[bar] - begin, t);
    }
    const float last = lines[m_lines - 1];
    const float length = LastLength();
    // Counts the extra bars needed past the last line: with 4 lines, the last at 8 s, and 2 s
    // bars, 11 s gives ceil(1.5) = 2, so bar 5, which begins at 10 s.
    const int64_t beyond = length > 0.0f ? static_cast<int64_t>(std::ceil((t - last) / length)) : 1;
    const int64_t bar = static_cast<int64_t>(m_lines) - 1 + std::max<int64_t>(1, beyond);
    return Round(bar, BarBegin(bar), length, t);
  }
  // The time of step `step` counted from the start of bar `bar`.
  float Time(int64_t bar, int64_t step) const {
    // Bar and step are merged into one index, so a step may run past its bar: with 16 steps, bar 2
    // step 16 and bar 3 step 0 are both index 48.
    const int64_t index = bar * m_steps + step;
    if (index < 0) return m_track.gridOrigin;
    if (m_lines == 0) {
      return m_track.gridOrigin +
             static_cast<float>(index) * kDefaultBarSeconds / static_cast<float>(m_steps);
    }
    return GridIndexTime(static_cast<uint32_t>(std::min<int64_t>(index, UINT32_MAX)));
  }
  float BarLength(int64_t bar) const {
    if (m_lines == 0) return kDefaultBarSeconds;
    if (bar >= static_cast<int64_t>(m_lines)) return LastLength();
    const float begin = bar == 0 ? m_track.gridOrigin : m_track.barTimes[bar - 1];
    return m_track.barTimes[bar] - begin;
  }
  int64_t Steps() const { return m_steps; }

 private:
  float LastLength() const { return BarLength(static_cast<int64_t>(m_lines) - 1); }
  float BarBegin(int64_t bar) const {
    const int64_t lines = static_cast<int64_t>(m_lines);
    if (bar == 0) return m_track.gridOrigin;
    if (bar <= lines) return m_track.barTimes[bar - 1];
    return m_track.barTimes[lines - 1] + static_cast<float>(bar - lines) * LastLength();
  }
  GridPlace Round(int64_t bar, float begin, float length, float t) const {
    const float into = length > 0.0f ? (t - begin) * static_cast<float>(m_steps) / length : 0.0f;
    // Halves round up; a bar without length puts every time on step 0.
    return GridPlace{bar, static_cast<int64_t>(std::floor(into + 0.5f)), length};
  }

  const TLTrack& m_track;
  int64_t m_steps;
  uint32_t m_lines = 0;
};

// The voice limit also keeps the index into the four lines per staff in range.
bool Taken(const TLNote& note) { return note.voice <= 3 && NotePassesLevelFilter(&note, -1, -1.0f); }
bool InsideTuplet(const TLNote& note) { return (note.tupletFlags & kTupletInside) != 0; }
// A link of -1 marks a note on its own and a link to its own index marks a chord's head; a note
// linked to another index is a mate and follows that head.
bool IsOnset(const TLNote& note, uint32_t index) {
  return note.chordLink == -1.0f || note.chordLink == static_cast<float>(index);
}

// The level below unit m: a third of a compound beat, else a half.
int64_t LevelBelow(int64_t m, int64_t beat, bool compound) { return compound && m == beat ? m / 3 : m / 2; }

struct Metrics {
  int64_t steps;    // s: grid steps per bar
  int64_t beat;     // M0: the beat in steps
  int64_t beats;    // b: beats per bar
  int64_t minUnit;  // the shortest unit a length is rounded to
  bool compound;
};

// The next onset of n's staff and voice that is not a chord mate of n; count when none.
uint32_t NextOnset(const std::vector<uint32_t>& line, size_t at) {
  const TLNote& n = *RhythmNote(line[at]);
  const float ownLink = n.chordLink;
  for (size_t i = at + 1; i < line.size(); ++i) {
    const TLNote& other = *RhythmNote(line[i]);
    // The -1 test matters: without it all unlinked notes would pass as mates of one another.
    const bool mate = other.chordLink == static_cast<float>(line[at]) ||
                      (ownLink != -1.0f && other.chordLink == ownLink) ||
                      ownLink == static_cast<float>(line[i]);
    if (!mate) return line[i];
  }
  return RhythmNoteCount();
}

// Returns an end step, not a length. A length below `level` goes to the nearest of `level` and the
// units under it, and a tie keeps the candidate tried first: with level 16 and shortest unit 4,
// length 11 becomes 8 and length 12 becomes 16. The caller handles a length equal to `level`
// itself.
int64_t ChooseLength(int64_t start, int64_t end, int64_t level, const Metrics& m) {
  const int64_t length = end - start;
  if (length < level) {
    int64_t best = start + level;
    int64_t bestDistance = std::llabs(level - length);
    auto consider = [&](int64_t candidate) {
      const int64_t distance = std::llabs(candidate - length);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = start + candidate;
      }
    };
    // The p > 0 test ends the loop when `minUnit` is 0, since the level below 1 is 0 and stays 0.
    for (int64_t p = LevelBelow(level, m.beat, m.compound); p >= m.minUnit && p > 0;
         p = LevelBelow(p, m.beat, m.compound)) {
      consider(p);
      // Two thirds of a compound beat is not reached by dividing, so it is tried beside the third.
      if (m.compound && p == m.beat / 3) consider(2 * m.beat / 3);
    }
    return best;
  }
  for (int64_t u = m.beat; u >= 2; u = LevelBelow(u, m.beat, m.compound)) {
    const int64_t firstAfter = (start / u + 1) * u;
    // Takes the coarsest unit with a grid line strictly between start and end, so rounding down
    // cannot reach the start. With beat 16 and start 0, end 21 becomes 16 and end 24 becomes 32.
    if (firstAfter < end) {
      const int64_t rest = end % u;
      return end - rest + (rest >= u / 2 ? u : 0);
    }
  }
  return end;
}

void TidyOne(const std::vector<uint32_t>& line, size_t at, const StepGrid& grid, const Metrics& m) {
  const uint32_t index = line[at];
  TLNote& n = *RhythmNote(index);
  const uint32_t next = NextOnset(line, at);
  const bool hasNext = next < RhythmNoteCount();
  const GridPlace start = grid.Place(n.chordStart);
  const GridPlace end = grid.Place(n.chordEnd);
  const int64_t startIndex = start.step;
  // All indexes here count from the start of the bar that holds the note's start, so an end in a
  // later bar gains that bar's steps.
  int64_t endIndex = end.step + (end.bar - start.bar) * m.steps;
  if (endIndex == startIndex && end.bar == start.bar) endIndex = startIndex + 1;
  SetChordEnd(index, grid.Time(start.bar, endIndex));
  int64_t nextIndex = 0;
  float nextStart = 0.0f;
  if (hasNext) {
    nextStart = RhythmNote(next)->chordStart;
    const GridPlace place = grid.Place(nextStart);
    nextIndex = place.step + (place.bar - start.bar) * m.steps;
  }
  auto clipToNext = [&]() {
    if (hasNext && RhythmNote(index)->chordEnd > nextStart) SetChordEnd(index, nextStart);
  };
  const float endBarSeconds = grid.BarLength(end.bar);
  const double tempo =
      endBarSeconds > 0.0f ? std::floor(static_cast<double>(m.beats) * 60.0 / endBarSeconds + 0.5) : 0.0;
  // Four beats in a 2 s bar are tempo 120 and give a gap of 4; in a 2.5 s bar they are 96 and give
  // 2.
  const int64_t legatoGap = tempo < 120.0 ? 2 : 4;
  // Holds the note when its end is less than the gap before the next onset, or past it: with next
  // 16 and gap 2, end 15 is held and end 14 goes on to the rounding below.
  if (hasNext && nextIndex - legatoGap < endIndex) {
    SetChordEnd(index, grid.Time(start.bar, nextIndex));
    // The next note's real start can lie just before its rounded step, so the end is cut back to
    // it.
    clipToNext();
    return;
  }
  int64_t level = 0;
  // Finds the coarsest unit the start lies on: with beat 16, step 24 misses 16 and gets level 8.
  for (int64_t u = m.beat; u > 0; u = LevelBelow(u, m.beat, m.compound)) {
    if (startIndex % u == 0) {
      level = u;
      break;
    }
  }
  if (level > 0 && endIndex - startIndex != level) {
    int64_t chosen = ChooseLength(startIndex, endIndex, level, m);
    // The next onset wins when it is nearer to the rounded end: for end 11, chosen 8 and next 13,
    // the distances are 3 and 2, so 13 is used.
    if (hasNext && std::llabs(nextIndex - endIndex) < std::llabs(chosen - endIndex)) chosen = nextIndex;
    SetChordEnd(index, grid.Time(start.bar, chosen));
  }
  clipToNext();
}

// Gives a run of evenly spaced onsets (at most half a beat apart) one common length.
void EvenRuns(const std::vector<uint32_t>& onsets, const StepGrid& grid, const Metrics& m) {
  // Counts from the first bar, so that gaps across a bar line come out right.
  auto indexOf = [&](float t) {
    const GridPlace place = grid.Place(t);
    return place.bar * m.steps + place.step;
  };
  size_t t = 0;
  while (t < onsets.size()) {
    if (InsideTuplet(*RhythmNote(onsets[t]))) {
      ++t;
      continue;
    }
    size_t last = t;
    int64_t interval = -1;
    while (last + 1 < onsets.size()) {
      const TLNote& following = *RhythmNote(onsets[last + 1]);
      const int64_t gap = indexOf(following.chordStart) - indexOf(RhythmNote(onsets[last])->chordStart);
      if (InsideTuplet(following) || gap > m.beat / 2 || (interval >= 0 && gap != interval)) break;
      interval = gap;
      ++last;
    }
    // Needs three onsets, that is two equal gaps. The last one keeps its own length, because the
    // gap after it does not belong to the run.
    if (last > t + 1) {
      int64_t longest = 0;
      for (size_t i = t; i < last; ++i) {
        const TLNote& note = *RhythmNote(onsets[i]);
        longest = std::max(longest, indexOf(note.chordEnd) - indexOf(note.chordStart));
      }
      for (size_t i = t; i < last; ++i) {
        const GridPlace start = grid.Place(RhythmNote(onsets[i])->chordStart);
        SetChordEnd(onsets[i], grid.Time(start.bar, start.step + longest));
        // The common length may exceed the interval, so each note is cut at the following onset.
        const float nextStart = RhythmNote(onsets[i + 1])->chordStart;
        if (RhythmNote(onsets[i])->chordEnd > nextStart) SetChordEnd(onsets[i], nextStart);
      }
    }
    // The last onset is used again, as it can open a run of another interval: 0, 4, 8, 10, 12
    // holds the runs 0, 4, 8 and 8, 10, 12.
    t = last > t ? last : t + 1;
  }
}

}  // namespace

// Accepts onsets only; a call with a mate's index changes nothing. The scan for mates stops at the
// first unlinked note that starts more than a millisecond after the head.
void SetChordEnd(uint32_t note, float seconds) {
  const uint32_t count = RhythmNoteCount();
  if (note >= count) return;
  TLNote& head = *RhythmNote(note);
  if (!IsOnset(head, note)) return;
  head.chordEnd = seconds;
  const float limit = head.chordStart + 0.001f;
  for (uint32_t n = note + 1; n < count; ++n) {
    TLNote& other = *RhythmNote(n);
    if (other.chordLink == static_cast<float>(note)) {
      other.chordEnd = seconds;
    } else if (other.chordStart > limit) {
      break;
    }
  }
}

void TidyNoteLengths(uint32_t, uint32_t, const CTimeSignature& metre) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) return;
  Metrics m{};
  m.steps = GridStepsPerBar(metre);
  m.beats = std::max(1, metre.BeatsPerBar());
  // At least 1, because the level searches divide by the beat and start from it.
  m.beat = std::max<int64_t>(1, m.steps / m.beats);
  m.compound = metre.IsCompound();
  // Integer division: 4/4 gives 4, 6/8 gives 2 * 2 = 4, and a denominator above 16 gives 0.
  m.minUnit = 16 / std::max(1, metre.GetDenominator()) * (m.compound ? 2 : 1);
  const StepGrid grid(*track, m.steps);
  // The notes of each staff and voice in start order.
  std::vector<uint32_t> lines[2][4];
  for (uint32_t n = 0; n < RhythmNoteCount(); ++n) {
    const TLNote& note = *RhythmNote(n);
    if (Taken(note) && note.staff < 2) lines[note.staff][note.voice].push_back(n);
  }
  for (auto& staff : lines) {
    for (std::vector<uint32_t>& line : staff) {
      for (size_t at = 0; at < line.size(); ++at) {
        const TLNote& note = *RhythmNote(line[at]);
        // Mates are skipped here since their head sets their ends; notes inside tuplets keep
        // theirs.
        if (!InsideTuplet(note) && IsOnset(note, line[at])) TidyOne(line, at, grid, m);
      }
      std::vector<uint32_t> onsets;
      for (uint32_t n : line) {
        if (IsOnset(*RhythmNote(n), n)) onsets.push_back(n);
      }
      // Must follow the loop over the whole line, as the common length is taken from the tidied
      // ends.
      EvenRuns(onsets, grid, m);
    }
  }
}
