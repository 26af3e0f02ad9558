// Keeping every reference to note indexes in step when notes are deleted, inserted, permuted or
// swapped: the waveview's pointer and second note, the track's note groups, every selection of
// the track, and the chord links of the track's notes.
//
// Remapping after a permutation walks each reference once through the inverse permutation
// (reference-proportional work, no marks needed), the note groups' members included.
#include <cstring>
#include <vector>

#include "song/note_groups.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/track_table.h"
#include "song/waveview_records.h"

using melo::song::ChordLinkNames;
using melo::song::ResolveTrackIndex;

namespace {

// Calls `visit` for every selection that refers to the track: the selection list and the separate
// working selection.
template <typename Visit>
void ForEachTrackSelection(int32_t track, Visit visit) {
  for (NoteSelection* selection = g_NoteSelectionList; selection != nullptr; selection = selection->next) {
    if (GetNoteSelectionTrack(selection) == track) {
      visit(*selection);
    }
  }
  NoteSelection* working = g_WaveviewWorkingSelection;
  if (working != nullptr && GetNoteSelectionTrack(working) == track) {
    bool listed = false;
    for (NoteSelection* selection = g_NoteSelectionList; selection != nullptr; selection = selection->next) {
      listed = listed || selection == working;
    }
    if (!listed) {
      visit(*working);
    }
  }
}

// Applies `map` (old index -> new index, or -1 to drop) to a note index that may be -1.
template <typename Map>
void MapViewNote(int32_t* note, Map map) {
  if (*note >= 0) {
    *note = map(static_cast<int64_t>(*note));
  }
}

}  // namespace

void TLShiftNoteReferences(int32_t track, uint32_t from, int32_t delta) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0 || delta == 0) {
    return;
  }
  TLNoteList& list = g_TLTracks[index].lists[0];
  const int64_t first = static_cast<int64_t>(from);
  const int64_t removedFrom = delta < 0 ? first + delta : first;
  // New index of an old one, -1 for a removed note.
  const auto shifted = [&](int64_t note) -> int64_t {
    if (delta < 0 && note >= removedFrom && note < first) {
      return -1;
    }
    return note >= first ? note + delta : note;
  };

  if (index == g_TLCurrentTrack) {
    const int64_t newCount = static_cast<int64_t>(list.count) + (delta < 0 ? delta : 0);
    const auto view = [&](int64_t note) -> int32_t {
      const int64_t moved = shifted(note);
      if (moved < 0 || (delta < 0 && moved >= newCount)) {
        return -1;
      }
      return static_cast<int32_t>(moved);
    };
    MapViewNote(&g_WaveviewPointerNote, view);
    MapViewNote(&g_WaveviewSecondNote, view);
  }

  TLShiftGroupMembers(index, static_cast<int32_t>(from), delta);

  ForEachTrackSelection(index, [&](NoteSelection& selection) {
    uint32_t kept = 0;
    for (uint32_t at = 0; at < selection.count; ++at) {
      const int64_t moved = shifted(selection.noteIndices[at]);
      if (moved >= 0) {
        selection.noteIndices[kept++] = static_cast<uint32_t>(moved);
      }
    }
    selection.count = kept;
  });

  for (uint32_t note = 0; note < list.count; ++note) {
    uint32_t linked = 0;
    if (ChordLinkNames(list.notes[note].chordLink, list.count, &linked)) {
      const int64_t moved = shifted(linked);
      list.notes[note].chordLink = moved < 0 ? -1.0f : static_cast<float>(moved);
    }
  }
}

void TLRemapNoteReferences(int32_t track, const uint32_t* permutation, uint32_t count) {
  TLRemapNoteRangeReferences(track, 0, permutation, count);
}

void TLRemapNoteRangeReferences(int32_t track, uint32_t first, const uint32_t* permutation, uint32_t count) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0 || permutation == nullptr || count == 0) {
    return;
  }
  // newIndex[old - first] = new; a table that is not a permutation of first..first+count-1
  // remaps nothing.
  std::vector<uint32_t> newIndex(count, UINT32_MAX);
  bool anyMoved = false;
  for (uint32_t at = 0; at < count; ++at) {
    const uint32_t old = permutation[at];
    if (old < first || old - first >= count || newIndex[old - first] != UINT32_MAX) {
      return;
    }
    newIndex[old - first] = first + at;
    anyMoved = anyMoved || old != first + at;
  }
  if (!anyMoved) {
    return;
  }
  const auto inRange = [&](int64_t note) { return note >= first && note - first < count; };
  const auto remap = [&](int64_t note) -> int32_t {
    return inRange(note) ? static_cast<int32_t>(newIndex[note - first]) : static_cast<int32_t>(note);
  };

  if (index == g_TLCurrentTrack) {
    MapViewNote(&g_WaveviewPointerNote, remap);
    MapViewNote(&g_WaveviewSecondNote, remap);
  }

  // Group members follow through the inverse permutation too, one step per member: remapping
  // one moved note at a time walks every member for every moved note, which for a sort of a
  // large grouped list is quadratic.
  for (TLNoteGroup* group = g_TLTracks[index].noteGroups; group != nullptr; group = group->next) {
    for (int32_t at = 0; at < group->memberCount; ++at) {
      const auto entry = static_cast<uint32_t>(group->members[at]);
      if ((entry & kTLGroupMemberIsGroup) == 0 && inRange(entry)) {
        group->members[at] = static_cast<int32_t>(newIndex[entry - first]);
      }
    }
  }

  ForEachTrackSelection(index, [&](NoteSelection& selection) {
    for (uint32_t at = 0; at < selection.count; ++at) {
      selection.noteIndices[at] = static_cast<uint32_t>(remap(selection.noteIndices[at]));
    }
  });

  TLNoteList& list = g_TLTracks[index].lists[0];
  uint32_t linked = 0;
  for (uint32_t note = 0; note < list.count; ++note) {
    if (ChordLinkNames(list.notes[note].chordLink, list.count, &linked) && inRange(linked)) {
      list.notes[note].chordLink = static_cast<float>(newIndex[linked - first]);
    }
  }
}

void TLSwapNoteIndexes(int32_t track, uint32_t a, uint32_t b) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0 || a == b) {
    return;
  }
  const auto swapped = [&](int64_t note) -> int32_t {
    if (note == a) {
      return static_cast<int32_t>(b);
    }
    return note == b ? static_cast<int32_t>(a) : static_cast<int32_t>(note);
  };
  if (index == g_TLCurrentTrack) {
    MapViewNote(&g_WaveviewPointerNote, swapped);
    MapViewNote(&g_WaveviewSecondNote, swapped);
  }
  TLSwapGroupMembers(index, static_cast<int32_t>(a), static_cast<int32_t>(b));
  ForEachTrackSelection(index, [&](NoteSelection& selection) {
    for (uint32_t at = 0; at < selection.count; ++at) {
      selection.noteIndices[at] = static_cast<uint32_t>(swapped(selection.noteIndices[at]));
    }
  });
  TLNoteList& list = g_TLTracks[index].lists[0];
  for (uint32_t note = 0; note < list.count; ++note) {
    uint32_t linked = 0;
    if (ChordLinkNames(list.notes[note].chordLink, list.count, &linked)) {
      list.notes[note].chordLink = static_cast<float>(swapped(linked));
    }
  }
}

void TLDeleteNote(uint32_t note, int32_t track, uint8_t keep) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return;
  }
  TLNoteList& list = g_TLTracks[index].lists[0];
  if (note >= list.count) {
    return;
  }
  if (keep == 0) {
    TLFreeNoteRecordNotation(&list.notes[note]);
    TLShiftNoteReferences(index, note + 1, -1);
    TLFreeNoteAnalyses(&list.notes[note], -1);
  }
  std::memmove(static_cast<void*>(&list.notes[note]), &list.notes[note + 1],
               static_cast<size_t>(list.count - note - 1) * sizeof(TLNote));
  TLRemoveNote(static_cast<uint32_t>(index), 0);
}
