// The note selection list of the track editor: appending and deleting selections, adding notes
// and the temporary selection of the notes in a time range.
#include "editing/note_selection_sets.h"

#include "editing/editing_globals.h"
#include "editing/time_selection.h"
#include "song/note_analysis.h"
#include "song/note_helpers.h"
#include "song/note_selections.h"
#include "song/song_globals.h"

namespace {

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

}  // namespace

NoteSelection* AppendNoteSelection(int16_t track, uint32_t capacity, uint8_t keep) {
  NoteSelection* selection = CreateNoteSelection(track, capacity, keep);
  if (selection == nullptr) {
    return nullptr;
  }
  LinkNoteSelection(selection);
  return selection;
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
