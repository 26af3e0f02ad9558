// The note selection list: creating, appending, finding and deleting selections, finding and
// adding notes, the instrument test and the temporary selection of the notes in a time range.
#include "editing/note_selection_sets.h"

#include <cstdlib>

#include "editing/editing_globals.h"
#include "editing/time_selection.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/song_globals.h"

namespace {

// Within this many seconds two note starts count as one when a cursor walks a selection.
constexpr float kCursorStartTolerance = 0.001f;
// Instrument flags that mute or hide an instrument: its notes cannot be selected.
constexpr uint32_t kInstrumentLockedFlags = 0x02u | 0x04u | 0x08u | 0x10u;

const TLNoteList* TrackList(int32_t track) {
  if (track < 0) {
    track = g_TLCurrentTrack;
  }
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return nullptr;
  }
  return &g_TLTracks[track].lists[0];
}

const TLNote* TrackNote(int32_t track, uint32_t note) {
  const TLNoteList* list = TrackList(track);
  return list != nullptr && note < list->count ? &list->notes[note] : nullptr;
}

bool IdInUse(int32_t id) { return FindNoteSelection(id) != nullptr; }

}  // namespace

void InitNoteSelections() {
  if (g_NoteSelectionList == nullptr) {
    g_NoteSelectionList = CreateNoteSelection(-1, 0, 1);
  }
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

NoteSelection* AppendNoteSelection(int16_t track, uint32_t capacity, uint8_t keep) {
  NoteSelection* selection = CreateNoteSelection(track, capacity, keep);
  if (selection == nullptr) {
    return nullptr;
  }
  if (g_NoteSelectionList == nullptr) {
    g_NoteSelectionList = selection;
    return selection;
  }
  NoteSelection* last = g_NoteSelectionList;
  while (last->next != nullptr) {
    last = last->next;
  }
  last->next = selection;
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
    const TLNote* sought = TrackNote(track, note);
    for (uint32_t at = *cursor; at < selection->count; ++at) {
      const uint32_t entry = selection->noteIndices[at];
      if (entry == note) {
        *cursor = at;
        return true;
      }
      const TLNote* other = TrackNote(track, entry);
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

bool AddNoteToSelectionNode(NoteSelection* selection, int32_t track, uint32_t note, uint8_t sort,
                            const NoteSelection* clip) {
  if (selection == nullptr || track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount ||
      track != GetNoteSelectionTrack(selection)) {
    return false;
  }
  const TLNote* record = TrackNote(track, note);
  if (record == nullptr || !NotePassesLevelFilter(record, track, -1.0f) ||
      IsNoteInstrumentMuted(record, track) || FindNoteInSelection(selection, note, -1, nullptr)) {
    return false;
  }
  if (selection->count >= selection->capacity &&
      !GrowNoteSelection(selection, selection->capacity + kNoteSelectionDefaultCapacity)) {
    return false;
  }
  selection->noteIndices[selection->count++] = note;
  float start = record->start;
  float end = record->end;
  if (clip != nullptr) {
    start = start < clip->spanStart ? clip->spanStart : start;
    end = end > clip->spanEnd ? clip->spanEnd : end;
  }
  if (selection->count == 1) {
    selection->spanStart = start;
    selection->spanEnd = end;
  } else {
    selection->spanStart = start < selection->spanStart ? start : selection->spanStart;
    selection->spanEnd = end > selection->spanEnd ? end : selection->spanEnd;
  }
  if (sort != 0) {
    // Passes until no swap: the entries were sorted but for the one just appended.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (uint32_t at = 1; at < selection->count; ++at) {
        if (selection->noteIndices[at - 1] > selection->noteIndices[at]) {
          const uint32_t entry = selection->noteIndices[at];
          selection->noteIndices[at] = selection->noteIndices[at - 1];
          selection->noteIndices[at - 1] = entry;
          swapped = true;
        }
      }
    }
  }
  return true;
}

int32_t SelectNotesInTimeRange(int32_t track, uint8_t empty, float start, float end) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return -1;
  }
  NoteSelection* selection = nullptr;
  if (empty != 0) {
    selection = AppendNoteSelection(static_cast<int16_t>(track), 1, 0);
  } else {
    const TLTrack& record = g_TLTracks[track];
    const TLNoteList& list = record.lists[0];
    // A note qualifies when it overlaps the range by more than one (stretched) frame, less 1 ms.
    auto qualifies = [&](const TLNote& note) {
      const double margin = GetNoteTimeStretch(&note, track) * record.framePeriod - 0.001;
      return note.end >= start + margin && note.start < end - margin &&
             NotePassesLevelFilter(&note, track, -1.0f) && !IsNoteInstrumentMuted(&note, track);
    };
    uint32_t count = 0;
    uint32_t first = list.count;
    uint32_t last = 0;
    for (uint32_t at = 0; at < list.count; ++at) {
      if (qualifies(list.notes[at])) {
        first = count == 0 ? at : first;
        last = at;
        ++count;
      }
    }
    selection = AppendNoteSelection(static_cast<int16_t>(track), count + kNoteSelectionDefaultCapacity, 0);
    if (selection != nullptr && count > 0) {
      for (uint32_t at = first; at <= last; ++at) {
        if (qualifies(list.notes[at])) {
          selection->noteIndices[selection->count++] = at;
        }
      }
    }
  }
  if (selection == nullptr) {
    return -1;
  }
  selection->spanStart = start;
  selection->spanEnd = end;
  return selection->id;
}

bool IsTimeSelectionShown() { return g_TimeSelectionShown != 0; }

// The range selection is the time range over the marked tracks that a press on a score-preview
// row makes; the marked preview bar is where the time selection begins, in bars.
bool IsRangeSelectionShown() { return TimeRangeMode != 0; }

float GetMarkedPreviewBarPosition() { return g_TimeSelectionBarSpan[0]; }
