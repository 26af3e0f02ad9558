// The undo note lists: the (track, note) pairs whose analysis objects an undo step writes in full,
// built by an edit before it changes those notes.
#include <cstdlib>

#include "song/note_helpers.h"
#include "song/song_globals.h"
#include "song/undo_store.h"

namespace {

// A negative track stands for the current one, and the result can still be negative when there is
// no current track, so callers that index with it must check it.
int32_t ResolveTrack(int32_t track) { return track < 0 ? g_TLCurrentTrack : track; }

const TLNoteList* TrackNotes(int32_t track) {
  track = ResolveTrack(track);
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) return nullptr;
  return &g_TLTracks[track].lists[0];
}

bool Holds(const TLUndoNoteList* list, int32_t track, int32_t note) {
  // Searches from the newest entry back. Both halves of the pair must match, since the same note
  // index can occur on several tracks.
  for (uint32_t i = list->count; i > 0; --i) {
    if (list->notes[i - 1] == note && list->tracks[i - 1] == track) return true;
  }
  return false;
}

}  // namespace

// Overwrites the list without freeing it, so arrays it already owns must be released first.
void InitUndoNoteList(TLUndoNoteList* list, int32_t track, int32_t capacity) {
  if (list == nullptr) return;
  *list = TLUndoNoteList{};
  // A negative capacity gives room for each note the track has now, once. An invalid track gives
  // 0, and such a list ignores every addition.
  if (capacity < 0) {
    const TLNoteList* notes = TrackNotes(track);
    capacity = notes != nullptr ? static_cast<int32_t>(notes->count) : 0;
  }
  if (capacity == 0) return;
  list->tracks = static_cast<int32_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(int32_t)));
  list->notes = static_cast<int32_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(int32_t)));
  // One allocation may have succeeded, so both go through the free, which accepts null. Capacity
  // stays 0 and later additions do nothing.
  if (list->tracks == nullptr || list->notes == nullptr) {
    FreeUndoNoteList(list);
    return;
  }
  list->capacity = capacity;
}

void FreeUndoNoteList(TLUndoNoteList* list) {
  if (list == nullptr) return;
  std::free(list->tracks);
  std::free(list->notes);
  *list = TLUndoNoteList{};
}

void AddNoteToUndoList(TLUndoNoteList* list, int32_t track, int32_t note) {
  // A negative capacity counts as 0 here; cast directly to unsigned it would become huge and let
  // writes through.
  if (list == nullptr || list->count >= static_cast<uint32_t>(list->capacity < 0 ? 0 : list->capacity))
    return;
  // Resolved before the duplicate check, so that -1 and the current track's own index count as the
  // same pair.
  track = ResolveTrack(track);
  if (Holds(list, track, note)) return;
  list->tracks[list->count] = track;
  list->notes[list->count] = note;
  ++list->count;
}

void AddNoteRangeToUndoList(TLUndoNoteList* list, int32_t track, int32_t first, int32_t last) {
  for (int32_t note = first; note <= last; ++note) AddNoteToUndoList(list, track, note);
}

void AddTrackNotesToUndoList(TLUndoNoteList* list, int32_t track) {
  const TLNoteList* notes = TrackNotes(track);
  if (notes == nullptr) return;
  // For an empty track the last index is -1 and the range loop does not run.
  AddNoteRangeToUndoList(list, track, 0, static_cast<int32_t>(notes->count) - 1);
}

void InitUndoNoteListForNote(TLUndoNoteList* list, int32_t track, int32_t note) {
  InitUndoNoteList(list, track, -1);
  AddNoteToUndoList(list, track, note);
}

void InitUndoNoteListForRange(TLUndoNoteList* list, int32_t track, int32_t first, int32_t last) {
  InitUndoNoteList(list, track, -1);
  AddNoteRangeToUndoList(list, track, first, last);
}

void InitUndoNoteListForTrack(TLUndoNoteList* list, int32_t track) {
  InitUndoNoteList(list, track, -1);
  AddTrackNotesToUndoList(list, track);
}

void AddSelectionToUndoList(TLUndoNoteList* list, bool withOverlaps, const NoteSelection* selection) {
  if (selection == nullptr) selection = g_NoteSelectionList;
  const TLNoteList* notes = TrackNotes(-1);
  if (list == nullptr || selection == nullptr || notes == nullptr) return;
  const int32_t track = g_TLCurrentTrack;
  for (uint32_t s = 0; s < selection->count; ++s) {
    const uint32_t index = selection->noteIndices[s];
    // Skips selected indices beyond the track's present note count.
    if (index >= notes->count) continue;
    AddNoteToUndoList(list, track, static_cast<int32_t>(index));
    const TLNote& selected = notes->notes[index];
    if (!withOverlaps || NoteIsPercussive(&selected)) continue;
    // The pitched notes sounding with it may be trimmed by the edit too.
    for (uint32_t n = 0; n < notes->count; ++n) {
      const TLNote& other = notes->notes[n];
      // Notes that only touch do not overlap: for a selected note from 2 to 3, one ending at 2 is
      // skipped here and one starting at 3 ends the scan.
      if (other.end <= selected.start) continue;
      // Stopping here relies on the notes being ordered by start.
      if (other.start >= selected.end) break;
      if (NoteIsPercussive(&other) || FindNoteInSelection(selection, n, -1, nullptr)) continue;
      AddNoteToUndoList(list, track, static_cast<int32_t>(n));
    }
  }
}

void InitUndoNoteListForSelection(TLUndoNoteList* list, bool withOverlaps, const NoteSelection* selection) {
  InitUndoNoteList(list, -1, -1);
  AddSelectionToUndoList(list, withOverlaps, selection);
}
