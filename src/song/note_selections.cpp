// The note selection list's own services, which the song, the analysis, the export and the
// worker call and the track editor builds on (note_selections.h): creating the current
// selection, creating and finding selections, the selection's track, finding a note in a
// selection, growing one and the instrument test.
#include "song/note_selections.h"

#include <algorithm>
#include <cstdlib>

#include "song/note_analysis.h"
#include "song/note_internal.h"
#include "song/song_globals.h"

using melo::song::ListNote;
using melo::song::TrackNotes;

namespace {

// Within this many seconds two note starts count as one when a cursor walks a selection.
constexpr float kCursorStartTolerance = 0.001f;
// Instrument flags that mute or hide an instrument: its notes cannot be selected.
constexpr uint32_t kInstrumentLockedFlags = 0x02u | 0x04u | 0x08u | 0x10u;

bool IdInUse(int32_t id) { return FindNoteSelection(id) != nullptr; }

}  // namespace

void InitNoteSelections() {
  if (g_NoteSelectionList == nullptr) {
    g_NoteSelectionList = CreateNoteSelection(-1, 0, 1);
  }
}

void ResetNoteSelectionList() {
  InitNoteSelections();
  NoteSelection* head = g_NoteSelectionList;
  if (head == nullptr) {
    return;
  }
  // Freed here rather than by id: a test may have linked records whose ids are not unique.
  for (NoteSelection* extra = head->next; extra != nullptr;) {
    NoteSelection* next = extra->next;
    std::free(extra->noteIndices);
    std::free(extra);
    extra = next;
  }
  head->next = nullptr;
  head->count = 0;
  head->spanStart = -1.0f;
  head->spanEnd = -1.0f;
  head->trackFixed = 0;
  head->track = -1;
  g_NextNoteSelectionId = head->id + 1;
}

void LinkNoteSelection(NoteSelection* selection) {
  if (g_NoteSelectionList == nullptr) {
    g_NoteSelectionList = selection;
    return;
  }
  NoteSelection* last = g_NoteSelectionList;
  while (last->next != nullptr) {
    last = last->next;
  }
  last->next = selection;
}

void SetCurrentSelectionSpan(float start, float end) {
  if (g_NoteSelectionList == nullptr) return;
  g_NoteSelectionList->spanStart = start;
  g_NoteSelectionList->spanEnd = end;
}

void EmptyCurrentSelection() {
  if (g_NoteSelectionList == nullptr) return;
  g_NoteSelectionList->count = 0;
  SetCurrentSelectionSpan(-1.0f, -1.0f);
}

void SetCurrentSelectionNotes(const uint32_t* notes, uint32_t count) {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr) return;
  selection->count = std::min(count, selection->capacity);
  if (selection->count > 0) std::copy_n(notes, selection->count, selection->noteIndices);
}

bool DeleteNoteSelection(int32_t id) {
  if (id == 0 || id == -1 || g_NoteSelectionList == nullptr) {
    return false;
  }
  for (NoteSelection* before = g_NoteSelectionList; before->next != nullptr; before = before->next) {
    NoteSelection* selection = before->next;
    if (selection->id == id) {
      before->next = selection->next;
      std::free(selection->noteIndices);
      std::free(selection);
      return true;
    }
  }
  return false;
}

NoteSelection* CreateNoteSelection(int16_t track, uint32_t capacity, uint8_t keep) {
  if (capacity == 0) {
    capacity = kNoteSelectionDefaultCapacity;
  }
  auto* selection = static_cast<NoteSelection*>(std::calloc(1, sizeof(NoteSelection)));
  if (selection == nullptr) {
    return nullptr;
  }
  selection->noteIndices =
      static_cast<uint32_t*>(std::malloc(static_cast<size_t>(capacity) * sizeof(uint32_t)));
  if (selection->noteIndices == nullptr) {
    std::free(selection);
    return nullptr;
  }
  int32_t id = g_NextNoteSelectionId < 0 ? 0 : g_NextNoteSelectionId;
  while (IdInUse(id)) {
    ++id;
  }
  g_NextNoteSelectionId = id + 1;
  selection->capacity = capacity;
  selection->spanStart = -1.0f;
  selection->spanEnd = -1.0f;
  selection->track = track;
  selection->kept = id == 0 ? 1 : keep;
  selection->id = id;
  return selection;
}

NoteSelection* FindNoteSelection(int32_t id) {
  if (id == -1) {
    return nullptr;
  }
  for (NoteSelection* selection = g_NoteSelectionList; selection != nullptr; selection = selection->next) {
    if (selection->id == id) {
      return selection;
    }
  }
  return nullptr;
}

int32_t GetNoteSelectionTrack(const NoteSelection* selection) {
  if (selection != nullptr && selection->trackFixed != 0) {
    return selection->track;
  }
  return g_TLCurrentTrack;
}

bool FindNoteInSelection(const NoteSelection* selection, uint32_t note, int32_t track, uint32_t* cursor) {
  if (selection == nullptr) {
    return false;
  }
  if (cursor != nullptr) {
    // Callers walk sorted notes with one cursor: entries of notes that start clearly earlier are
    // passed for good, so repeated look-ups cost one pass.
    const TLNote* sought = ListNote(track, note);
    for (uint32_t at = *cursor; at < selection->count; ++at) {
      const uint32_t entry = selection->noteIndices[at];
      if (entry == note) {
        *cursor = at;
        return true;
      }
      const TLNote* other = ListNote(track, entry);
      if (entry < note && sought != nullptr && other != nullptr &&
          other->start < sought->start - kCursorStartTolerance) {
        *cursor = at;
      }
    }
    return false;
  }
  if (track >= 0 && track != GetNoteSelectionTrack(selection)) {
    return false;
  }
  for (uint32_t at = selection->count; at > 0; --at) {
    if (selection->noteIndices[at - 1] == note) {
      return true;
    }
  }
  return false;
}

bool GrowNoteSelection(NoteSelection* selection, uint32_t newCapacity) {
  if (selection == nullptr || newCapacity < selection->capacity) {
    return false;
  }
  auto* grown = static_cast<uint32_t*>(
      std::realloc(selection->noteIndices, static_cast<size_t>(newCapacity) * sizeof(uint32_t)));
  if (grown == nullptr) {
    return false;
  }
  selection->noteIndices = grown;
  selection->capacity = newCapacity;
  return true;
}

bool IsNoteInstrumentMuted(const TLNote* note, int32_t) {
  if (note == nullptr || g_TLCurrentTrack < 0 || static_cast<uint32_t>(g_TLCurrentTrack) >= g_TLTrackCount) {
    return false;
  }
  uint16_t id = 0;
  if (note->partCount > 0 && note->parts[0].analysis != nullptr) {
    id = note->parts[0].analysis->instruments[0].instrumentId;
    if (id == kTLNoInstrument) {
      id = 0;
    }
  }
  const TLTrack& current = g_TLTracks[g_TLCurrentTrack];
  for (uint32_t entry = 0; entry < current.instrumentCount && entry < kTLMaxTrackInstruments; ++entry) {
    if (current.instruments[entry].instrumentId == id) {
      return (current.instruments[entry].flags & kInstrumentLockedFlags) != 0;
    }
  }
  return false;
}
