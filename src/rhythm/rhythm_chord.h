// Rhythm chords: a set of notes of one track that sound together and are written as one
// notation element. A chord holds note indexes and reads and writes the track's note records
// directly (note list 0 of its track), so every change lands in the notes at once. Times are
// the notes' rhythm pair (chordStart, chordEnd); the pitch is part 0's.
//
// Voice bytes: 0-3 upper staff, 4-7 lower staff (until the staves are split), 253 left out of
// the analysis, 254 notation reset, 255 none. Staff bytes: 0 or 1; 253 (must go to the lower
// staff) and 254 (must stay on the upper) while staves are decided.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "song/track_types.h"

inline constexpr uint8_t kVoiceOutsideGrid = 253;
inline constexpr uint8_t kVoiceReset = 254;
inline constexpr uint8_t kVoiceNone = 255;
inline constexpr uint8_t kStaffForceLower = 253;
inline constexpr uint8_t kStaffForceUpper = 254;

// The rounded pitch of a note: the whole part of its pitch + 0.5, as an unsigned byte.
uint8_t RoundedPitch(const TLNote& note);

class RhythmChord {
 public:
  explicit RhythmChord(uint32_t track) : m_track(track) {}

  // Adds note n (an index of the chord's track; an index outside its note list is ignored) and
  // links it: the lowest index is the chord's first note (chord link = itself, rest count 0),
  // every other member links to it with rest count -1. Start, end and pitch are recomputed; a
  // note above every member (as the grouping adds them) costs no walk over the others.
  void AddNote(uint32_t note);

  float Start() const { return m_start; }
  float End() const { return m_end; }
  uint8_t Pitch() const { return m_pitch; }
  uint32_t MemberCount() const { return static_cast<uint32_t>(m_members.size()); }
  uint32_t FirstMember() const { return m_members.empty() ? 0 : *m_members.begin(); }
  const std::set<uint32_t>& Members() const { return m_members; }
  uint32_t Track() const { return m_track; }
  uint8_t Staff() const;
  uint8_t Voice() const;

  void SetVoice(uint8_t voice, bool resetStaff);
  void SetStaffCode(uint8_t staff);
  // Staff 0, voice 254, no notation entries and no rests in every member (their attached
  // arrays are freed); chord links stay.
  void ResetNotation();
  void SetEnd(float seconds);
  // (highest-pitched member, lowest index among equals; lowest-pitched, highest index among
  // equals). Both 0 for an empty chord.
  std::pair<uint32_t, uint32_t> PitchExtremes() const;
  uint32_t PitchDistanceTo(uint32_t note) const;
  uint32_t PitchDistanceToChord(const RhythmChord& other) const;

 private:
  TLNote* NoteAt(uint32_t note) const;
  // Start, end and pitch over every member, from the lowest index up.
  void Recompute();
  // The same for a note added above every member: the walk of `Recompute` carried one step on.
  void Extend(const TLNote& note);

  uint32_t m_track;
  float m_start = 0.0f;
  float m_end = 0.0f;
  uint8_t m_pitch = 0;
  // The sums behind the pitch: the rounded pitches of the members counted.
  uint32_t m_pitchSum = 0;
  uint32_t m_counted = 0;
  std::set<uint32_t> m_members;
};

// Orderings of chord references: by start (earlier first, then member indexes from the lowest
// up, a prefix first) and by end, latest first (then member indexes from the highest down, the
// higher index first, a sequence that runs out first first).
struct RhythmChordByStart {
  bool operator()(const RhythmChord* a, const RhythmChord* b) const;
};
struct RhythmChordByEndLatestFirst {
  bool operator()(const RhythmChord* a, const RhythmChord* b) const;
};
