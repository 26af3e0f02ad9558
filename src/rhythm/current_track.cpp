// Checked accessors for the current track, its notes and its staff count, as the rhythm code
// sees them, and the sort of note indexes by time.
#include "rhythm/current_track.h"

#include <algorithm>
#include <utility>

#include "song/song_globals.h"

// Resolves a track number to a checked pointer in the global track table; the note and staff
// accessors all go through that one check, and the time sort reads its notes through them.
int32_t RhythmTrackIndex(int32_t t) { return t == -1 ? g_TLCurrentTrack : t; }

TLTrack* RhythmTrack(int32_t t) {
  const int32_t index = RhythmTrackIndex(t);
  // The negative test comes first, since the casts would turn -1 into a huge unsigned value.
  if (index < 0 || static_cast<uint32_t>(index) >= g_TLTrackCount ||
      static_cast<uint32_t>(index) >= TLMaxTracks()) {
    return nullptr;
  }
  return &g_TLTracks[index];
}

uint32_t RhythmNoteCount() {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr || track->lists[0].notes == nullptr) {
    return 0;
  }
  return track->lists[0].count;
}

TLNote* RhythmNote(uint32_t n) {
  // A missing track or null note array counts as 0 notes, so this one test also covers the
  // dereferences below.
  if (n >= RhythmNoteCount()) {
    return nullptr;
  }
  return &RhythmCurrentTrack()->lists[0].notes[n];
}

uint32_t RhythmStaffCount() {
  const TLTrack* track = RhythmCurrentTrack();
  if (track == nullptr) {
    return 1;
  }
  return track->listCount >= 2 ? 2 : 1;
}

void SortRhythmNotesByTime(std::vector<uint32_t>& notes, bool byEnd) {
  std::vector<std::pair<float, uint32_t>> keyed;
  keyed.reserve(notes.size());
  for (const uint32_t n : notes) {
    // Every index passed in must be below RhythmNoteCount(), as the pointer is dereferenced
    // unchecked.
    const TLNote& note = *RhythmNote(n);
    keyed.emplace_back(byEnd ? note.chordEnd : note.chordStart, n);
  }
  // Notes 7, 2, 4 starting at 1.0, 0.5, 1.0 come out as 2, 4, 7.
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  });
  for (size_t i = 0; i < keyed.size(); ++i) notes[i] = keyed[i].second;
}
