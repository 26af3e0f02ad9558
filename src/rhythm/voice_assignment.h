// Voice assignment of a range of the current track's notes: chords built from the chord links,
// walked in start order, each given one of 8 voices (0-3 upper staff, 4-7 lower staff) or split
// between voices where it collides with or interleaves sounding voices; and the split of voices
// 4-7 onto the lower staff.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "rhythm/rhythm_chord.h"
#include "rhythm/time_signature.h"
#include "rhythm/transcription_style.h"

// Note indexes of the current track ordered by rhythm start (equal starts by index); a range is
// the positions [first, end).
using RhythmNoteSet = std::vector<uint32_t>;
// Sorts note indexes by rhythm start, then index.
void SortNotesByStart(RhythmNoteSet& notes);

// The chords of a range in start order. The list owns its chords until it is destroyed; a chord
// taken out of the order stays alive until then.
class RhythmChordList {
 public:
  using Order = std::set<RhythmChord*, RhythmChordByStart>;

  RhythmChord* Make(uint32_t track);
  Order::iterator Insert(RhythmChord* chord) { return m_order.insert(chord).first; }
  Order::iterator Erase(Order::iterator at) { return m_order.erase(at); }
  Order& Chords() { return m_order; }
  const Order& Chords() const { return m_order; }

 private:
  std::vector<std::unique_ptr<RhythmChord>> m_owned;
  Order m_order;
};

// Resets the notes of the range (staff 0, voice 255, a rest count of -1 becomes 0, the bar
// number of the note's start in its first notation part) and fills the list with their chords.
void PrepareRangeChords(RhythmChordList& chords, const RhythmNoteSet& notes, size_t first, size_t end,
                        const TranscriptionStyle& style);
// Gives every chord of the range a voice; the highest voice used + 1, 0 for an empty set.
int32_t AssignVoicesInRange(const RhythmNoteSet& notes, size_t first, size_t end,
                            const TranscriptionStyle& style, const CTimeSignature& metre);
// Voices 4-7 of the range's shown notes move to staff 1 as voices 0-3; sets the staff count.
void SplitVoicesToStaves(const RhythmNoteSet& notes, size_t first, size_t end);

// Whether the later chord `b` collides with the earlier `a` in a bar of `barSeconds`.
bool ChordsOverlap(const RhythmChord& a, const RhythmChord& b, float barSeconds);
// Whether the two chords overlap and a note of `b` lies strictly between notes of `a`.
bool ChordsInterleave(const RhythmChord& a, const RhythmChord& b, float barSeconds);
// Whether the chord at `at` must be split between voices (see the voice assignment).
bool ChordNeedsSplit(const RhythmChordList& chords, RhythmChordList::Order::const_iterator at,
                     uint32_t highest, uint32_t lowest, const TranscriptionStyle& style, bool initial,
                     float barSeconds);
