// Quantising the current track's notes onto the thirty-second grid of each bar, marking
// tuplet beats, and turning indexes back into rhythm times.
#include "rhythm/grid_quantisation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "rhythm/bar_grid_status.h"
#include "rhythm/current_track.h"
#include "rhythm/track_bars.h"
#include "song/note_helpers.h"
#include "song/note_operations.h"

namespace {

bool Shown(const TLNote& note) { return NotePassesLevelFilter(&note, -1, -1.0f); }

uint32_t BarLines(const TLTrack& track) { return std::min(track.barCount, kTLMaxBars); }

float BarBegin(const TLTrack& track, uint32_t bar) {
  return bar == 0 ? track.gridOrigin : track.barTimes[bar - 1];
}

// Bar `bar` exists, extending the grid by the last bar's length up to the track's capacity.
bool EnsureBar(uint32_t bar) {
  TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || BarLines(*track) == 0) return false;
  while (BarLines(*track) <= bar && BarLines(*track) < kTLMaxBars) {
    const uint32_t count = BarLines(*track);
    const float last = track->barTimes[count - 1];
    if (SetBarLineTime(count, last + TrackBarLength(*track, count - 1)) == 0) break;
  }
  return bar < BarLines(*track);
}

bool SameLine(const TLNote& a, const TLNote& b) { return a.staff == b.staff && a.voice == b.voice; }

// Notes found one after the other keep their order on the grid: a note that rounds to the step of
// a note which ended before it was found to start (a short note and the next one, both within one
// step) takes the next step, lasting at least that step. Written at one onset, the two would read
// as a chord that was never played. True when a note moved.
bool KeepFoundOrder(TLNote* notes, uint32_t count, GridEndIndexes& ends) {
  bool moved = false;
  for (uint32_t n = 1; n < count; ++n) {
    TLNote& note = notes[n];
    if (note.gridStartIndex < 0) continue;
    for (uint32_t m = n; m-- > 0;) {
      const TLNote& before = notes[m];
      if (before.gridStartIndex < 0) continue;
      if (before.gridStartIndex < note.gridStartIndex) break;
      if (before.gridStartIndex != note.gridStartIndex || !FoundOneAfterOther(before, note)) continue;
      ++note.gridStartIndex;
      const auto start = static_cast<uint32_t>(note.gridStartIndex);
      if (ends[n] == kNoGridIndex || ends[n] <= start) ends[n] = start + 1;
      moved = true;
      break;
    }
  }
  return moved;
}

struct TupletBeat {
  float width;  // bar length T
  float begin;  // bar start W
  uint32_t beats;
  uint32_t beatSteps;
  bool compound;
};

// The close of a tuplet beat: note `note` starting on the next beat, or, where no note of the
// line starts there (a rest, a held note, or an onset too far off the beat), the next beat's
// time on the grid. `note` is the first record past the beat's notes either way.
struct BeatClose {
  uint32_t note;
  bool onNote;
  float time;
};

// Tries a tuplet from note v to the close of its beat; true when marked. The group starts at
// `opening` (s), the beat's start: at note v, or before it when the beat opens with a rest, v
// then standing on one of the group's later points. A beat of a third and two thirds (its one
// inner onset on the first point, that note held over the second) is marked only with
// `shortLong`: played, it is two halves as often, the inner onset found early.
bool MarkTuplet(TLNote* notes, uint32_t count, uint32_t v, const BeatClose& close, const TupletBeat& beat,
                float opening, bool shortLong) {
  const uint32_t m = close.note;
  const float tolerance = beat.width / 64.0f;
  const float n = beat.compound ? 2.0f : 3.0f;
  const bool atHead = std::fabs(notes[v].chordStart - opening) < tolerance;
  const float g = atHead ? notes[v].chordStart : opening;
  const float f = close.onNote ? notes[m].chordStart : close.time;
  const float first = g + (f - g) / n;
  const float second = g + 2.0f * (f - g) / n;
  auto nearPoint = [&](float t, float point) { return std::fabs(t - point) < tolerance; };
  // Notes that the grid puts at the head's step sound with it (a chord, or a partial found as a
  // note of the line): they open the group with the head.
  const int32_t headStep = notes[v].gridStartIndex;
  auto withHead = [&](uint32_t x) {
    return atHead && x > v && headStep >= 0 && notes[x].gridStartIndex == headStep;
  };
  uint32_t inner = 0;
  bool heldOverSecond = true;  // every inner onset on the first point, its note held over the second
  for (uint32_t x = atHead ? v + 1 : v; x < m; ++x) {
    if (!SameLine(notes[x], notes[v]) || withHead(x)) continue;
    const float t = notes[x].chordStart;
    if (!nearPoint(t, first) && (beat.compound || !nearPoint(t, second))) return false;
    ++inner;
    heldOverSecond = heldOverSecond && nearPoint(t, first) && notes[x].chordEnd > second + tolerance;
  }
  if (inner == 0) return false;
  if (!beat.compound && atHead && inner == 1 && heldOverSecond && !shortLong) return false;

  const uint32_t step = std::max(1u, beat.beatSteps);
  auto roundToBeat = [&](TLNote& note) {
    const uint32_t index = static_cast<uint32_t>(note.gridStartIndex);
    const uint32_t rest = index % step;
    note.gridStartIndex = static_cast<int32_t>(index - rest + (rest >= step / 2 ? step : 0));
    note.chordStart = GridIndexTime(static_cast<uint32_t>(note.gridStartIndex));
    return note.chordStart;
  };
  notes[v].tupletFlags |= kTupletStarts;
  const auto headIndex = static_cast<uint32_t>(notes[v].gridStartIndex);
  const float a = atHead ? roundToBeat(notes[v]) : GridIndexTime(headIndex - headIndex % step);
  float z = close.time;
  if (close.onNote) {
    notes[m].tupletFlags |= kTupletEnds;
    z = roundToBeat(notes[m]);
  }
  const float unit = (z - a) / n;
  for (uint32_t x = atHead ? v + 1 : v; x < m; ++x) {
    TLNote& note = notes[x];
    if (!SameLine(note, notes[v])) continue;
    if (withHead(x)) {
      note.tupletFlags |= kTupletStarts;
      note.gridStartIndex = notes[v].gridStartIndex;
      note.chordStart = a;
      continue;
    }
    if (x != v) note.tupletFlags |= kTupletInside;
    const float t = note.chordStart;
    note.gridStartIndex = -1;
    if (nearPoint(t, first)) {
      note.chordStart = a + unit;
    } else if (!beat.compound && nearPoint(t, second)) {
      note.chordStart = a + 2.0f * unit;
    }
  }
  for (uint32_t x = v; x < m; ++x) {
    TLNote& note = notes[x];
    if (!SameLine(note, notes[v])) continue;
    const float candidates[] = {a + unit, a + 2.0f * unit, a + 3.0f * unit};
    const int used = beat.compound ? 2 : 3;
    float end = candidates[0];
    for (int c = 1; c < used; ++c) {
      if (std::fabs(candidates[c] - note.chordEnd) < std::fabs(end - note.chordEnd)) end = candidates[c];
    }
    if (end <= note.chordStart + 0.0001f) end = note.chordStart + unit;
    for (uint32_t next = x + 1; next < count; ++next) {
      const TLNote& other = notes[next];
      if (!SameLine(other, note) || !Shown(other)) continue;
      if (other.chordStart <= note.chordStart + 0.0001f) continue;  // a note of its chord
      end = std::min(end, other.chordStart);
      break;
    }
    note.chordEnd = end;
  }
  return true;
}

// The beat of the bar that opens with a rest before note v: the line is silent from the beat's
// start, and v starts a third or two thirds into it (a half in a compound metre). -1 when none.
int32_t RestOpenedBeat(const TLNote* notes, uint32_t v, const TupletBeat& beat) {
  const float tolerance = beat.width / 64.0f;
  const float beatLength = beat.width / static_cast<float>(beat.beats);
  const float into = (notes[v].chordStart - beat.begin) / beatLength;
  const auto l = static_cast<int32_t>(std::floor(into + 0.1f));
  if (l < 0 || l >= static_cast<int32_t>(beat.beats)) return -1;
  const float opening = beat.begin + static_cast<float>(l) * beatLength;
  const float offset = notes[v].chordStart - opening;
  const float n = beat.compound ? 2.0f : 3.0f;
  const bool onPoint = std::fabs(offset - beatLength / n) < tolerance ||
                       (!beat.compound && std::fabs(offset - 2.0f * beatLength / n) < tolerance);
  if (!onPoint) return -1;
  for (uint32_t x = v; x-- > 0;) {
    const TLNote& before = notes[x];
    if (!Shown(before) || !SameLine(before, notes[v])) continue;
    // A note of a tuplet ends on one of its group's points, the group's close at the latest:
    // whether the line fell silent is read from the note as it sounds.
    const bool grouped = (before.tupletFlags & kTupletBits) != 0;
    const float silentFrom = grouped ? std::max(before.chordEnd, before.end) : before.chordEnd;
    return silentFrom <= opening + tolerance ? l : -1;
  }
  return l;
}

// Whether the onsets of note v's line from v + 1 to `past` all lie on the quarters of the beat
// from v to `nextBeat` (a sixteenth grid in a quarter beat), at least one of them.
bool DividesInQuarters(const TLNote* notes, uint32_t v, uint32_t past, float nextBeat, float tolerance) {
  const float g = notes[v].chordStart;
  const float quarter = (nextBeat - g) / 4.0f;
  bool any = false;
  for (uint32_t x = v + 1; x < past; ++x) {
    if (!Shown(notes[x]) || !SameLine(notes[x], notes[v])) continue;
    const float steps = (notes[x].chordStart - g) / quarter;
    if (std::fabs(steps - std::round(steps)) * quarter >= tolerance) return false;
    any = true;
  }
  return any;
}

void MarkTupletBeats(TLTrack& track, const CTimeSignature& metre, uint32_t steps) {
  const uint32_t lines = BarLines(track);
  const uint32_t count = RhythmNoteCount();
  if (lines == 0 || count == 0) return;
  TLNote* notes = track.lists[0].notes;
  TupletBeat beat{track.barTimes[0] - track.gridOrigin, track.gridOrigin,
                  static_cast<uint32_t>(std::max(1, metre.BeatsPerBar())), 0, metre.IsCompound()};
  beat.beatSteps = steps / beat.beats;
  // The shown notes in index order. While their starts never decrease (as the reordering by
  // start leaves them), the shown notes that start too early to stand on the next beat are passed
  // over by a lookup rather than one by one; a tuplet moves the starts of its notes, which are
  // checked again.
  std::vector<uint32_t> shown;
  for (uint32_t n = 0; n < count; ++n) {
    if (Shown(notes[n])) shown.push_back(n);
  }
  auto inOrder = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      const float start = notes[shown[i]].chordStart;
      if (!std::isfinite(start) || (i > 0 && notes[shown[i - 1]].chordStart > start)) return false;
    }
    return true;
  };
  bool ordered = inOrder(0, shown.size());
  // Beats that divide in three (marked) and in two or four (`duple`) in the first pass.
  int32_t tuplets = 0;
  int32_t duple = 0;
  auto pass = [&](bool gridClose) {
    beat.begin = track.gridOrigin;
    beat.width = track.barTimes[0] - track.gridOrigin;
    uint32_t bar = 0;
    for (uint32_t v = 0; v < count; ++v) {
      const TLNote& head = notes[v];
      if (!Shown(head)) continue;
      if (head.chordStart > track.barTimes[bar] - beat.width / 64.0f && bar + 1 < lines) {
        beat.begin = track.barTimes[bar];
        ++bar;
        beat.width = track.barTimes[bar] - track.barTimes[bar - 1];
      }
      // A note that closes the beat before (a tuplet's end, on the beat) may open this beat's
      // group: beats in threes follow one another.
      if (head.gridStartIndex < 0 || (head.tupletFlags & kTupletInside) != 0) continue;
      const float tolerance = beat.width / 64.0f;
      const float beatLength = beat.width / static_cast<float>(beat.beats);
      int32_t onBeat = -1;
      for (uint32_t l = 0; l < beat.beats && onBeat < 0; ++l) {
        if (std::fabs(beat.begin + static_cast<float>(l) * beatLength - head.chordStart) < tolerance)
          onBeat = l;
      }
      bool restOpened = false;
      if (onBeat < 0 && gridClose) {
        onBeat = RestOpenedBeat(notes, v, beat);
        restOpened = onBeat >= 0;
      }
      if (onBeat < 0) continue;
      const float opening =
          restOpened ? beat.begin + static_cast<float>(onBeat) * beatLength : head.chordStart;
      const uint32_t fewest = restOpened ? v + 1 : v + 2;  // the first record that may close the beat
      const float nextBeat = beat.begin + static_cast<float>(onBeat + 1) * beatLength;
      uint32_t from = v + 1;
      if (ordered) {
        auto early = [&](uint32_t n) {
          const float start = notes[n].chordStart;
          return start <= nextBeat && std::fabs(start - nextBeat) >= tolerance &&
                 !(start >= nextBeat + tolerance);
        };
        const auto after = std::upper_bound(shown.begin(), shown.end(), v);
        const auto first = std::partition_point(after, shown.end(), early);
        from = first == shown.end() ? count : *first;
      }
      auto marked = [&](const BeatClose& close) {
        if (!MarkTuplet(notes, count, v, close, beat, opening, gridClose)) return false;
        if (ordered) {
          const uint32_t last = close.onNote ? close.note : close.note - 1;
          const auto at = std::lower_bound(shown.begin(), shown.end(), v) - shown.begin();
          const auto to = std::upper_bound(shown.begin(), shown.end(), last) - shown.begin();
          ordered = inOrder(static_cast<size_t>(at), std::min(shown.size(), static_cast<size_t>(to) + 1));
        }
        return true;
      };
      bool done = false;
      uint32_t past = count;  // the first record from the next beat on
      for (uint32_t m = from; m < count && !done; ++m) {
        const TLNote& other = notes[m];
        if (!Shown(other) || !SameLine(other, head)) continue;
        if (other.chordStart >= nextBeat + tolerance) {
          past = m;
          break;
        }
        if (std::fabs(other.chordStart - nextBeat) >= tolerance || m < fewest || other.gridStartIndex < 0)
          continue;
        past = m;
        done = marked(BeatClose{m, true, 0.0f});
      }
      if (done) ++tuplets;
      if (done || !ordered) continue;
      // The beat's own onsets: up to the first record within a thirty-second before the next beat
      // (such an onset belongs to that beat).
      const float early = std::max(tolerance, beatLength / 8.0f);
      while (past > v + 1 && notes[past - 1].chordStart >= nextBeat - early) --past;
      if (past < fewest) continue;
      if (gridClose) {
        marked(BeatClose{past, false, nextBeat});
      } else if (DividesInQuarters(notes, v, past, nextBeat, tolerance)) {
        ++duple;
      }
    }
  };
  pass(false);
  // In a piece whose beats divide in three more often than in two, a beat whose next beat brings
  // no onset of the line (a rest, a held note, or an onset too far off the beat) is measured
  // against the grid's next beat, and a beat of a third and two thirds is a tuplet.
  if (!beat.compound && tuplets > duple) pass(true);
}

}  // namespace

void ReorderNotesByStart(GridEndIndexes& ends, NoteOrderKey key, std::initializer_list<uint32_t*> tracked) {
  ReorderNoteRangeByStart(ends, key, 0, RhythmNoteCount(), tracked);
}

void ReorderNoteRangeByStart(GridEndIndexes& ends, NoteOrderKey key, uint32_t first, uint32_t last,
                             std::initializer_list<uint32_t*> tracked) {
  TLTrack* track = RhythmCurrentTrack();
  const uint32_t count = std::min(last, RhythmNoteCount());
  if (track == nullptr || first >= count || count - first < 2) return;
  TLNote* notes = track->lists[0].notes;
  const int32_t index = RhythmTrackIndex(-1);
  // By grid index, notes off the grid (inside a tuplet, or left out) keep their places: they have
  // no index to be ordered by, and the start order is settled again when the grid times are back.
  auto takesPart = [&](const TLNote& note) {
    return Shown(note) && (key == NoteOrderKey::kRhythmStart || note.gridStartIndex >= 0);
  };
  auto later = [&](const TLNote& a, const TLNote& b) {
    return key == NoteOrderKey::kRhythmStart ? a.chordStart > b.chordStart
                                             : a.gridStartIndex > b.gridStartIndex;
  };
  // A list in order (the usual case) is one pass that swaps nothing.
  const TLNote* previous = nullptr;
  bool inOrder = true;
  for (uint32_t i = first; i < count && inOrder; ++i) {
    if (!takesPart(notes[i])) continue;
    inOrder = previous == nullptr || !later(*previous, notes[i]);
    previous = &notes[i];
  }
  if (inOrder) return;
  // The passes of swaps below end in the stable order of the taking part notes by their key, the
  // others keeping their places. That order is made at once, and every reference follows its note
  // in one remapping (each swap walks all the chord links of the track). Starts that are not
  // numbers have no order: such a list goes through the passes swap by swap.
  std::vector<uint32_t> places;
  bool ordered = ends.empty() || ends.size() >= count;
  for (uint32_t i = first; i < count; ++i) {
    if (!takesPart(notes[i])) continue;
    places.push_back(i);
    if (key == NoteOrderKey::kRhythmStart && std::isnan(notes[i].chordStart)) ordered = false;
  }
  if (ordered) {
    std::vector<uint32_t> sorted = places;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](uint32_t a, uint32_t b) { return later(notes[b], notes[a]); });
    if (sorted == places) return;
    // permutation[i - first]: the old index of the note that comes to i.
    std::vector<uint32_t> permutation(count - first);
    for (uint32_t i = first; i < count; ++i) permutation[i - first] = i;
    for (size_t k = 0; k < places.size(); ++k) permutation[places[k] - first] = sorted[k];
    // Only the notes that move are copied out and back.
    std::vector<size_t> moving;
    for (size_t k = 0; k < places.size(); ++k) {
      if (sorted[k] != places[k]) moving.push_back(k);
    }
    std::vector<TLNote> records;
    std::vector<uint32_t> endIndexes;
    for (const size_t k : moving) {
      records.push_back(notes[sorted[k]]);
      if (!ends.empty()) endIndexes.push_back(ends[sorted[k]]);
    }
    for (size_t m = 0; m < moving.size(); ++m) {
      notes[places[moving[m]]] = records[m];
      if (!ends.empty()) ends[places[moving[m]]] = endIndexes[m];
    }
    std::vector<uint32_t> newIndex(count - first);
    for (uint32_t i = first; i < count; ++i) newIndex[permutation[i - first] - first] = i;
    for (uint32_t* at : tracked) {
      if (*at >= first && *at < count) *at = newIndex[*at - first];
    }
    TLRemapNoteRangeReferences(index, first, permutation.data(), count - first);
    return;
  }
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (uint32_t i = first; i < count; ++i) {
      if (!takesPart(notes[i])) continue;
      uint32_t g = i + 1;
      while (g < count && !takesPart(notes[g])) ++g;
      if (g >= count) break;
      if (later(notes[i], notes[g])) {
        std::swap(notes[i], notes[g]);
        if (g < ends.size()) std::swap(ends[i], ends[g]);
        TLSwapNoteIndexes(index, i, g);
        for (uint32_t* at : tracked) {
          if (*at == i) {
            *at = g;
          } else if (*at == g) {
            *at = i;
          }
        }
        swapped = true;
      }
    }
  }
}

bool FoundOneAfterOther(const TLNote& a, const TLNote& b) {
  return Shown(a) && Shown(b) && (a.detectedEnd <= b.detectedStart || b.detectedEnd <= a.detectedStart);
}

uint32_t GridStepsPerBar(const CTimeSignature& metre) {
  const int32_t steps = 32 * metre.GetNumerator() / std::max(1, metre.GetDenominator());
  return static_cast<uint32_t>(std::max(1, steps));
}

float GridIndexTime(uint32_t index) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || BarLines(*track) == 0) return 0.0f;
  const uint32_t steps = GridStepsPerBar(TrackTimeSignature(*track));
  const uint32_t bar = index / steps;
  const uint32_t lines = BarLines(*track);
  if (bar < lines) {
    const float begin = BarBegin(*track, bar);
    return begin +
           static_cast<float>(index % steps) * (track->barTimes[bar] - begin) / static_cast<float>(steps);
  }
  const float length = TrackBarLength(*track, lines - 1);
  const float bars =
      static_cast<float>(bar - lines) + static_cast<float>(index % steps) / static_cast<float>(steps);
  return track->barTimes[lines - 1] + bars * length;
}

void QuantiseNotesToGrid(GridEndIndexes& ends) {
  TLTrack* track = RhythmCurrentTrack();
  const uint32_t count = RhythmNoteCount();
  ends.assign(count, kNoGridIndex);
  if (track == nullptr || count == 0) return;
  ReorderNotesByStart(ends, NoteOrderKey::kRhythmStart);
  TLNote* notes = track->lists[0].notes;
  for (uint32_t n = 0; n < count; ++n) {
    if (Shown(notes[n])) {
      notes[n].tupletFlags &= static_cast<uint8_t>(~kTupletBits);
    } else {
      notes[n].gridStartIndex = -1;
    }
  }
  const CTimeSignature metre = TrackTimeSignature(*track);
  const uint32_t steps = GridStepsPerBar(metre);
  const uint32_t lines = BarLines(*track);
  const float last = lines == 0 ? 0.0f : track->barTimes[lines - 1];
  uint32_t startBar = 0;
  uint32_t endBar = 0;
  for (uint32_t n = 0; n < count; ++n) {
    TLNote& note = notes[n];
    if (!Shown(note) || lines == 0 || note.chordStart >= last || note.chordEnd > last) {
      note.gridStartIndex = -1;
      continue;
    }
    startBar = BarHoldingTime(*track, startBar, note.chordStart, BarLineSide::kOpensNextBar);
    const float p = BarBegin(*track, startBar);
    const float q = track->barTimes[startBar];
    const float into =
        q > p ? std::max(0.0f, (note.chordStart - p) * static_cast<float>(steps) / (q - p)) : 0.0f;
    note.gridStartIndex = static_cast<int32_t>(startBar * steps + static_cast<uint32_t>(into + 0.5f));
    endBar = BarHoldingTime(*track, endBar, note.chordEnd, BarLineSide::kClosesItsBar);
    const float pe = BarBegin(*track, endBar);
    const float qe = track->barTimes[endBar];
    const float out =
        qe > pe ? std::max(0.0f, (note.chordEnd - pe) * static_cast<float>(steps) / (qe - pe)) : 0.0f;
    ends[n] = endBar * steps + static_cast<uint32_t>(out + 0.5f);
  }
  if (KeepFoundOrder(notes, count, ends)) ReorderNotesByStart(ends, NoteOrderKey::kGridStart);
  MarkTupletBeats(*track, metre, steps);
}

int32_t SyncopationLevels(int32_t beatSteps, bool compound) {
  const int32_t unit = compound ? 6 : 4;
  if (beatSteps < unit) return 0;
  const int32_t q = beatSteps / unit;
  int32_t levels = 1;
  for (int32_t reach = 1; reach < q; reach *= 2) ++levels;
  return levels;
}

void ApplyGridTimes(GridEndIndexes& ends) {
  TLTrack* track = RhythmCurrentTrack();
  const uint32_t count = RhythmNoteCount();
  if (track == nullptr || count == 0) return;
  ends.resize(count, kNoGridIndex);
  const uint32_t steps = GridStepsPerBar(TrackTimeSignature(*track));
  TLNote* notes = track->lists[0].notes;
  for (uint32_t n = 0; n < count; ++n) {
    TLNote& note = notes[n];
    // Notes of a tuplet keep the times the tuplet step gave them.
    if (!Shown(note) || (note.tupletFlags & (kTupletEnds | kTupletInside)) != 0) continue;
    auto offGrid = [&](uint8_t voice) {
      note.chordStart = note.start;
      note.chordEnd = note.end;
      note.voice = voice;
    };
    if (note.gridStartIndex < 0) {
      offGrid(note.voice);
      continue;
    }
    const uint32_t start = static_cast<uint32_t>(note.gridStartIndex);
    if (ends[n] == kNoGridIndex) ends[n] = start;
    if (!EnsureBar(start / steps)) {
      offGrid(4);
      continue;
    }
    note.chordStart = GridIndexTime(start);
    if (ends[n] <= start) {
      ends[n] = start + 1;
      if (!EnsureBar(ends[n] / steps)) {
        offGrid(4);
        continue;
      }
      note.chordEnd = GridIndexTime(ends[n]);
    }
  }
  ReorderNotesByStart(ends, NoteOrderKey::kRhythmStart);
}
