// Helpers shared by the note operations' files (not part of the song's interface).
#pragma once

#include <cstdint>

#include "song/song_globals.h"

namespace melo::song {

// The track index a track argument names (-1: the current track), or -1 when it is not a track
// in use.
inline int32_t ResolveTrackIndex(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return -1;
  }
  return track;
}

// List 0 of a resolved track, or null.
inline TLNoteList* TrackNotes(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  return index < 0 ? nullptr : &g_TLTracks[index].lists[0];
}

// Note `note` of list 0 of a resolved track, or null.
inline TLNote* ListNote(int32_t track, uint32_t note) {
  TLNoteList* list = TrackNotes(track);
  return list != nullptr && note < list->count ? &list->notes[note] : nullptr;
}

// Whether a chord link names a note of a list of `count` notes (a whole index in range). The
// "not yet grouped" marker of a fresh note is never a link, however long the list: renumbering
// it would tie the note to whichever note now sits at that index.
inline bool ChordLinkNames(float link, uint32_t count, uint32_t* index) {
  if (link == kTLUngroupedChordLink || !(link >= 0.0f) || link >= static_cast<float>(count)) {
    return false;
  }
  const auto whole = static_cast<uint32_t>(link);
  if (static_cast<float>(whole) != link) {
    return false;
  }
  *index = whole;
  return true;
}

}  // namespace melo::song
