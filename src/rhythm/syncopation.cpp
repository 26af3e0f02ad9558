// Syncopation simplification on the thirty-second grid: an onset that lies alone on an off-beat
// position of a level, with no neighbouring onset of its voice to explain it, moves to the
// stronger position next to it, taking the close onsets after (or before) it along, unless a note
// found one after it (see FoundOneAfterOther) starts there.
#include <algorithm>
#include <cmath>
#include <vector>

#include "rhythm/current_track.h"
#include "rhythm/grid_quantisation.h"
#include "rhythm/track_bars.h"
#include "song/note_helpers.h"

namespace {

// A note of the line (staff, voice) that is shown, on the grid and not part of a tuplet.
bool OnLine(const TLNote& note, uint8_t staff, uint8_t voice) {
  return note.staff == staff && note.voice == voice && note.gridStartIndex >= 0 &&
         (note.tupletFlags & kTupletStarts) == 0 && NotePassesLevelFilter(&note, -1, -1.0f);
}

// The next (previous) note of the line after (before) `from` whose index passes `accept`;
// `count` when none.
template <typename Accept>
uint32_t NextOnLine(uint32_t from, uint8_t staff, uint8_t voice, Accept accept) {
  const uint32_t count = RhythmNoteCount();
  for (uint32_t q = from + 1; q < count; ++q) {
    const TLNote& note = *RhythmNote(q);
    if (OnLine(note, staff, voice) && accept(note.gridStartIndex)) return q;
  }
  return count;
}
template <typename Accept>
uint32_t PreviousOnLine(uint32_t from, uint8_t staff, uint8_t voice, Accept accept) {
  for (uint32_t q = from; q-- > 0;) {
    const TLNote& note = *RhythmNote(q);
    if (OnLine(note, staff, voice) && accept(note.gridStartIndex)) return q;
  }
  return RhythmNoteCount();
}

// Whether a note found one after note p (before or after it) starts at grid index `index`, on
// the notes in grid order: p moved there would sound with it as a chord that was never played.
bool OnsetOfOtherNote(uint32_t p, int32_t index) {
  const TLNote& note = *RhythmNote(p);
  auto blocks = [&](uint32_t q) {
    const TLNote& other = *RhythmNote(q);
    return other.gridStartIndex == index && FoundOneAfterOther(note, other);
  };
  auto passed = [&](uint32_t q, bool forward) {
    const int32_t at = RhythmNote(q)->gridStartIndex;
    return at >= 0 && NotePassesLevelFilter(RhythmNote(q), -1, -1.0f) && (forward ? at > index : at < index);
  };
  for (uint32_t q = p; q-- > 0 && !passed(q, false);) {
    if (blocks(q)) return true;
  }
  for (uint32_t q = p + 1; q < RhythmNoteCount() && !passed(q, true); ++q) {
    if (blocks(q)) return true;
  }
  return false;
}

}  // namespace

void ShiftVoiceOnsets(uint32_t& position, int32_t shift, uint32_t stepsPerBar, uint32_t step,
                      GridEndIndexes& ends) {
  const uint32_t count = RhythmNoteCount();
  if (position >= count || stepsPerBar == 0) return;
  const uint8_t staff = RhythmNote(position)->staff;
  const uint8_t voice = RhythmNote(position)->voice;
  uint32_t lastMoved = position;
  bool firstRound = true;
  for (;;) {
    const int32_t u = RhythmNote(position)->gridStartIndex;
    if (u < 0 || u + shift < 0) break;
    uint32_t lastShifted = position;
    for (uint32_t q = position; q < count; ++q) {
      TLNote& note = *RhythmNote(q);
      if (!OnLine(note, staff, voice)) continue;
      if (note.gridStartIndex > u) break;
      note.gridStartIndex += shift;
      lastShifted = q;
      if (firstRound) lastMoved = q;
    }
    firstRound = false;
    // The list was in grid order before the shift: only the notes whose grid index lies between
    // the old and the new place can change order, so only their stretch of the list is reordered.
    const int32_t low = std::min(u, u + shift);
    const int32_t high = std::max(u, u + shift);
    auto within = [&](uint32_t q) {
      const TLNote& note = *RhythmNote(q);
      return note.gridStartIndex < 0 || !NotePassesLevelFilter(&note, -1, -1.0f) ||
             (note.gridStartIndex >= low && note.gridStartIndex <= high);
    };
    uint32_t first = position;
    while (first > 0 && within(first - 1)) --first;
    uint32_t last = lastShifted + 1;
    while (last < count && within(last)) ++last;
    ReorderNoteRangeByStart(ends, NoteOrderKey::kGridStart, first, last, {&position, &lastMoved});
    const int32_t moved = u + shift;
    const int32_t width = static_cast<int32_t>(step);
    const int32_t bar = u / static_cast<int32_t>(stepsPerBar);
    auto sameBar = [&](int32_t index) { return index / static_cast<int32_t>(stepsPerBar) == bar; };
    uint32_t next = count;
    if (shift < 0) {
      next = NextOnLine(position, staff, voice, [&](int32_t index) { return index != moved; });
      if (next < count) {
        const int32_t t = RhythmNote(next)->gridStartIndex;
        if (!(t > u && t < u + width && sameBar(t))) next = count;
      }
    } else {
      next = PreviousOnLine(position, staff, voice, [&](int32_t index) { return index != moved; });
      if (next < count) {
        const int32_t w = RhythmNote(next)->gridStartIndex;
        if (!(w < u && u < w + width && sameBar(w))) next = count;
      }
    }
    if (next >= count) break;
    position = next;
  }
  position = lastMoved;
}

void SimplifySyncopations(int32_t level, uint8_t staff, uint8_t voice, GridEndIndexes& ends) {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || level < 1 || level > 16) return;
  const CTimeSignature metre = TrackTimeSignature(*track);
  const int32_t s = static_cast<int32_t>(GridStepsPerBar(metre));
  const int32_t beats = std::max(1, metre.BeatsPerBar());
  const int32_t beat = s / beats;
  const bool compound = metre.IsCompound();
  const int32_t levels = SyncopationLevels(beat, compound);
  const bool topCompound = compound && level == levels;
  const int32_t g = 1 << (level - 1);
  int32_t window = 4 * g;
  if (topCompound) {
    window = beat;
  } else {
    const int32_t divisions = (s / g) / beats;
    if (divisions > 0) window = 4 * s / beats / divisions;
  }
  if (window <= 0 || beat <= 0) return;
  ends.resize(RhythmNoteCount(), kNoGridIndex);
  // The shifts below reorder only their neighbourhood, which needs the list in grid order first
  // (the quantisation leaves it so; then this finds it in order and moves nothing).
  ReorderNotesByStart(ends, NoteOrderKey::kGridStart);
  for (uint32_t p = 0; p < RhythmNoteCount(); ++p) {
    const TLNote& note = *RhythmNote(p);
    if (!OnLine(note, staff, voice)) continue;
    const int32_t u = note.gridStartIndex;
    if ((u + g - 1) % (2 * g) != 2 * g - 1) continue;
    const uint32_t next = NextOnLine(p, staff, voice, [&](int32_t index) { return index > u; });
    if (next < RhythmNoteCount() && RhythmNote(next)->gridStartIndex <= u + g) continue;
    const int64_t endIndex = ends[p] == kNoGridIndex ? u : static_cast<int64_t>(ends[p]);
    bool move = topCompound ? (u % beat == 5 * beat / 6 && u + beat / 3 < endIndex)
                            : (u % (4 * g) == 3 * g && u + 2 * g < endIndex);
    if (!move) {
      const uint32_t previous = PreviousOnLine(p, staff, voice, [&](int32_t index) { return index < u; });
      move = previous >= RhythmNoteCount() || u > RhythmNote(previous)->gridStartIndex + 2 * g;
    }
    if (!move) continue;
    const float place = static_cast<float>(u % window) / static_cast<float>(window);
    const int32_t shift = place >= 0.3f ? g : -g;
    if (OnsetOfOtherNote(p, u + shift)) continue;
    uint32_t position = p;
    ShiftVoiceOnsets(position, shift, static_cast<uint32_t>(s), static_cast<uint32_t>(g), ends);
    p = position;
  }
}

void JoinSplitOnsets(uint8_t staff, uint8_t voice, float window, GridEndIndexes& ends) {
  const uint32_t count = RhythmNoteCount();
  ends.resize(count, kNoGridIndex);
  ReorderNotesByStart(ends, NoteOrderKey::kGridStart);
  // The line's notes in grid order; the moves below keep that order (an odd step joins a
  // neighbour whose notes no other step lies between).
  std::vector<uint32_t> line;
  for (uint32_t p = 0; p < count; ++p) {
    if (OnLine(*RhythmNote(p), staff, voice)) line.push_back(p);
  }
  // The time of the line's onset at grid index `index` nearest to the note's (its distance), or a
  // distance of at least `window` when none is near enough. A note of the same pitch, or one
  // found before the note began or after it ended, is no chord mate.
  auto nearest = [&](size_t from, int32_t index, const TLNote& note) {
    float best = window;
    for (size_t k = from; k < line.size(); ++k) {
      const TLNote& other = *RhythmNote(line[k]);
      if (other.gridStartIndex > index) break;
      if (other.gridStartIndex != index) continue;
      if (std::lround(other.parts[0].pitch) == std::lround(note.parts[0].pitch)) return window;
      if (FoundOneAfterOther(note, other)) return window;
      best = std::min(best, std::fabs(other.chordStart - note.chordStart));
    }
    return best;
  };
  size_t first = 0;  // the first line note at or after the step before the current one
  for (size_t i = 0; i < line.size(); ++i) {
    TLNote& note = *RhythmNote(line[i]);
    const int32_t u = note.gridStartIndex;
    while (first < i && RhythmNote(line[first])->gridStartIndex < u - 1) ++first;
    if (u % 2 == 0) continue;
    const float before = nearest(first, u - 1, note);
    const float after = nearest(first, u + 1, note);
    if (before < window && before <= after) {
      note.gridStartIndex = u - 1;
    } else if (after < window) {
      note.gridStartIndex = u + 1;
    }
  }
  ReorderNotesByStart(ends, NoteOrderKey::kGridStart);
}
