// RhythmChord: adding notes, recomputing times and pitch extremes, and reading and setting
// the voice and staff in the notes themselves.
#include "rhythm/rhythm_chord.h"

#include <algorithm>
#include <cstdlib>

#include "rhythm/current_track.h"
#include "rhythm/notation_part_copy.h"

// Keeps a chord as a set of note indexes and caches only its common time span and mean pitch.
// Links, voice, staff and notation are read from and written to the track's note records, reached
// through one bounds-checked lookup. Adding a note links it in the records, then updates the
// cached values in one step or by a full walk. Edits made to the notes elsewhere reach those
// values only when a later addition walks the members again. Two orderings at the end sort chords
// by start and by end.
uint8_t RoundedPitch(const TLNote& note) {
  const float rounded = note.parts[0].pitch + 0.5f;
  if (!(rounded > -32768.0f && rounded < 32768.0f)) {
    return 0;  // not a number or far outside any pitch range
  }
  // The cast drops the fraction, so 60.4 gives 60 and 60.5 gives 61. Going through int32_t keeps
  // the narrowing defined: a value outside 0-255 wraps modulo 256.
  return static_cast<uint8_t>(static_cast<int32_t>(rounded));
}

TLNote* RhythmChord::NoteAt(uint32_t note) const {
  TLTrack* track = RhythmTrack(static_cast<int32_t>(m_track));
  if (track == nullptr || track->lists[0].notes == nullptr || note >= track->lists[0].count) {
    return nullptr;
  }
  return &track->lists[0].notes[note];
}

void RhythmChord::AddNote(uint32_t n) {
  TLNote* note = NoteAt(n);
  if (note == nullptr) {
    return;
  }
  const float self = static_cast<float>(n);
  if (!m_members.empty()) {
    const uint32_t first = *m_members.begin();
    if (first < n) {
      note->chordLink = static_cast<float>(first);
      note->restCount = -1;
    } else if (n < first) {
      // The new note becomes the chord's first note. (Adding the first note again changes
      // nothing: it must not be marked as a follower of itself.)
      TLNote* previousFirst = NoteAt(first);
      previousFirst->chordLink = self;
      previousFirst->restCount = -1;
      // A note already linked to itself keeps its rest count; only a newly made first note has it
      // set to 0.
      if (note->chordLink != self) {
        note->chordLink = self;
        note->restCount = 0;
      }
    }
  } else if (note->chordLink != self) {
    note->chordLink = self;
    note->restCount = 0;
  }
  // A note above every member extends the walk; any other (or a list that lost members since)
  // is walked again.
  const bool above = m_members.empty() || n > *m_members.rbegin();
  // Taken before the insert. The counts differ when an earlier walk skipped a member whose index
  // had no note, and then one more step would not cover the whole set.
  const bool whole = m_counted == m_members.size();
  if (!m_members.insert(n).second) {
    Recompute();
  } else if (above && whole) {
    Extend(*note);
  } else {
    Recompute();
  }
}

void RhythmChord::Extend(const TLNote& note) {
  if (m_counted == 0) {
    m_start = note.chordStart;
    m_end = note.chordEnd;
  } else {
    // The span is the time all members share: notes at 1.00-2.00 and 1.05-1.90 give 1.05-1.90.
    m_start = std::max(m_start, note.chordStart);
    m_end = std::min(m_end, note.chordEnd);
  }
  m_pitchSum += RoundedPitch(note);
  ++m_counted;
  // Rounded mean: pitches 60, 64 and 67 sum to 191, and 191 / 3 + 0.5 = 64.17 is stored as 64.
  m_pitch = static_cast<uint8_t>(static_cast<double>(m_pitchSum) / m_counted + 0.5);
}

void RhythmChord::Recompute() {
  m_pitchSum = 0;
  // A zero count makes the next Extend assign start and end instead of narrowing the old ones. If
  // no member can be read, both keep their previous values.
  m_counted = 0;
  m_pitch = 0;
  for (uint32_t member : m_members) {
    if (const TLNote* note = NoteAt(member)) Extend(*note);
  }
}

uint8_t RhythmChord::Staff() const {
  // The empty check matters because FirstMember returns 0 for an empty chord, which is also a
  // valid note index.
  const TLNote* note = m_members.empty() ? nullptr : NoteAt(FirstMember());
  return note != nullptr ? note->staff : 0;
}

uint8_t RhythmChord::Voice() const {
  const TLNote* note = m_members.empty() ? nullptr : NoteAt(FirstMember());
  return note != nullptr ? note->voice : kVoiceNone;
}

void RhythmChord::SetVoice(uint8_t voice, bool resetStaff) {
  for (uint32_t member : m_members) {
    if (TLNote* note = NoteAt(member)) {
      note->voice = voice;
      if (resetStaff) note->staff = 0;
    }
  }
}

void RhythmChord::SetStaffCode(uint8_t staff) {
  for (uint32_t member : m_members) {
    if (TLNote* note = NoteAt(member)) note->staff = staff;
  }
}

void RhythmChord::ResetNotation() {
  for (uint32_t member : m_members) {
    TLNote* note = NoteAt(member);
    if (note == nullptr) continue;
    const int32_t parts = std::min<int32_t>(note->notationCount, kTLMaxNotationParts);
    for (int32_t i = 0; i < parts; ++i) NotationPartRelease(note->notation[i]);
    // A follower's rest count of -1 stays -1 here, so the loop below does not run for it.
    const int32_t rests = std::min<int32_t>(note->restCount, kTLMaxRestParts);
    for (int32_t i = 0; i < rests; ++i) NotationPartRelease(note->rests[i]);
    note->staff = 0;
    note->voice = kVoiceReset;
    note->notationCount = 0;
    note->restCount = 0;
  }
}

void RhythmChord::SetEnd(float seconds) {
  for (uint32_t member : m_members) {
    if (TLNote* note = NoteAt(member)) note->chordEnd = seconds;
  }
  // Stored here as well, so End() agrees with the notes without a new walk.
  m_end = seconds;
}

std::pair<uint32_t, uint32_t> RhythmChord::PitchExtremes() const {
  uint32_t highest = 0;
  uint32_t lowest = 0;
  // Both limits lie outside the byte range, so the first readable member sets both results.
  // Members 3, 5 and 8 at pitches 60, 64 and 64 return {5, 3}.
  int highPitch = -1;
  int lowPitch = 256;
  for (uint32_t member : m_members) {
    const TLNote* note = NoteAt(member);
    if (note == nullptr) continue;
    const int pitch = RoundedPitch(*note);
    if (pitch > highPitch) {  // ascending walk: the lowest index among equals stays
      highPitch = pitch;
      highest = member;
    }
    if (pitch <= lowPitch) {  // the highest index among equals wins
      lowPitch = pitch;
      lowest = member;
    }
  }
  return {highest, lowest};
}

uint32_t RhythmChord::PitchDistanceTo(uint32_t n) const {
  const TLNote* note = NoteAt(n);
  if (note == nullptr) return 0;
  // Measured from the chord's rounded mean, not its nearest member; n need not belong to the
  // chord.
  return static_cast<uint32_t>(std::abs(static_cast<int>(RoundedPitch(*note)) - m_pitch));
}

uint32_t RhythmChord::PitchDistanceToChord(const RhythmChord& other) const {
  return static_cast<uint32_t>(std::abs(static_cast<int>(m_pitch) - other.m_pitch));
}

bool RhythmChordByStart::operator()(const RhythmChord* a, const RhythmChord* b) const {
  // Start times and members must not change while a chord sits in a container sorted this way, or
  // its lookups break.
  if (a->Start() != b->Start()) return a->Start() < b->Start();
  return std::lexicographical_compare(a->Members().begin(), a->Members().end(), b->Members().begin(),
                                      b->Members().end());
}

bool RhythmChordByEndLatestFirst::operator()(const RhythmChord* a, const RhythmChord* b) const {
  if (a->End() != b->End()) return a->End() > b->End();
  auto ia = a->Members().rbegin();
  auto ib = b->Members().rbegin();
  for (; ia != a->Members().rend() && ib != b->Members().rend(); ++ia, ++ib) {
    // With equal ends, {2, 9} comes before {4, 7} because 9 > 7.
    if (*ia != *ib) return *ia > *ib;
  }
  // The sequence that runs out first comes first.
  return ia == a->Members().rend() && ib != b->Members().rend();
}
