// Whether notes are selected, and adding notes to and removing them from the current note
// selection (the head of the selection list of track editing).
#include <algorithm>
#include <cstdint>

#include "platform/input/keys.h"
#include "platform/platform_globals.h"
#include "song/instrument_assignment.h"
#include "song/note_groups.h"
#include "song/note_helpers.h"
#include "song/note_internal.h"
#include "song/note_operations.h"
#include "song/note_selections.h"
#include "song/song_globals.h"
#include "song/waveview_records.h"

using melo::song::ResolveTrackIndex;
using melo::song::TrackNotes;

namespace {

// The current selection grows by this many entries when full.
constexpr uint32_t kSelectionGrowth = 1024;

// TLIsNoteSelected asks this first because track marks restrict a time range only once at least
// one track is marked.
bool AnyTrackMarked() {
  for (uint32_t track = 0; track < g_TLTrackCount; ++track) {
    if (g_TLTrackMarks[track] != 0) {
      return true;
    }
  }
  return false;
}

// A negative end means the span is still empty, so the first note sets both ends: -1/-1 with a
// note from 2.0 to 3.5 becomes 2.0/3.5. A later note from 1.0 to 3.0 moves only the start, giving
// 1.0/3.5.
void WidenSpan(float* start, float* end, const TLNote& note) {
  if (*end < 0.0f || *start > note.start) {
    *start = note.start;
  }
  if (note.end > *end) {
    *end = note.end;
  }
}

// Insertion sort: the entries are sorted but for the few just appended, so this costs one pass.
void SortAscending(NoteSelection* selection) {
  uint32_t* entries = selection->noteIndices;
  for (uint32_t at = 1; at < selection->count; ++at) {
    const uint32_t entry = entries[at];
    uint32_t hole = at;
    // Testing the hole first keeps the unsigned index from wrapping below zero.
    while (hole > 0 && entries[hole - 1] > entry) {
      entries[hole] = entries[hole - 1];
      --hole;
    }
    entries[hole] = entry;
  }
}

}  // namespace

// Answers in one of two ways: by the note's start time while TimeRangeMode is set, leaving the
// cursor untouched, otherwise by looking the index up in the current selection. The second index
// is only checked for being negative.
bool TLIsNoteSelected(int32_t track, int32_t note, int32_t second, uint32_t* cursor) {
  if (note < 0 || second < 0) {
    return false;
  }
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0) {
    return false;
  }
  if (TimeRangeMode != 0) {
    if (AnyTrackMarked() && g_TLTrackMarks[index] == 0) {
      return false;
    }
    const NoteSelection* current = g_NoteSelectionList;
    const TLNoteList& list = g_TLTracks[index].lists[0];
    // Equal span ends, including the -1/-1 of an empty span, select nothing.
    if (current == nullptr || static_cast<uint32_t>(note) >= list.count ||
        current->spanStart == current->spanEnd) {
      return false;
    }
    const float start = list.notes[note].start;
    // The end is exclusive and the start has a small tolerance: for a span of 2.0 to 4.0, a note
    // starting at 1.99995 is in and one starting at 4.0 is out.
    return start >= current->spanStart - 0.0001f && start < current->spanEnd;
  }
  // Entries are bare note indexes, and FindNoteInSelection does not compare tracks when it is
  // given a cursor, so other tracks must be turned away here.
  if (index != g_TLCurrentTrack) {
    return false;
  }
  return FindNoteInSelection(g_NoteSelectionList, static_cast<uint32_t>(note), index, cursor);
}

bool TLIsCurrentTrackNoteSelected(int32_t note, int32_t second, uint32_t* cursor) {
  return TLIsNoteSelected(g_TLCurrentTrack, note, second, cursor);
}

bool TLIsCurrentNoteSelected(int32_t note, uint32_t* cursor) {
  return TLIsCurrentTrackNoteSelected(note, 0, cursor);
}

bool TLIsTrackNoteSelected(int32_t track, int32_t note, uint32_t* cursor) {
  return TLIsNoteSelected(track, note, 0, cursor);
}

// If the slot lookup leaves the note at -1, TLIsNoteSelected returns false.
bool TLIsNotePartSelected(int32_t track, const TLNotePart* slot, uint32_t* cursor) {
  int32_t note = -1;
  int32_t part = -1;
  TLFindNotePartSlot(track, slot, &note, &part);
  return TLIsNoteSelected(track, note, 0, cursor);
}

// Returns false and adds nothing when the note is out of range, filtered out, muted or already
// selected, which keeps duplicates out.
bool TLAddNoteToSelection(int32_t note, int32_t second, float* spanStart, float* spanEnd) {
  TLNoteList* list = TrackNotes(-1);
  NoteSelection* selection = g_NoteSelectionList;
  if (list == nullptr || selection == nullptr || note < 0 || static_cast<uint32_t>(note) >= list->count) {
    return false;
  }
  // Room is made before the append below, which writes without a check of its own: a full array of
  // 1024 entries grows to 2048.
  if (selection->count >= selection->capacity &&
      !GrowNoteSelection(selection, selection->capacity + kSelectionGrowth)) {
    return false;
  }
  const TLNote& record = list->notes[note];
  if (!NotePassesLevelFilter(&record, -1, -1.0f) || IsNoteInstrumentMuted(&record, -1) ||
      TLIsCurrentTrackNoteSelected(note, second, nullptr)) {
    return false;
  }
  // The caller's span is used only when both pointers are given; the caller then collects the span
  // over several calls, and the merge into the selection's own span below is skipped.
  const bool haveOutputs = spanStart != nullptr && spanEnd != nullptr;
  float localStart = -1.0f;
  float localEnd = -1.0f;
  float* start = haveOutputs ? spanStart : &localStart;
  float* end = haveOutputs ? spanEnd : &localEnd;
  // With Option held the note is added alone; otherwise its group comes with it.
  if (Key_IsPressed(kKeyOption, false)) {
    selection->noteIndices[selection->count++] = static_cast<uint32_t>(note);
    WidenSpan(start, end, record);
  } else {
    TLSelectNoteWithGroup(note, start, end, -1, nullptr);
  }
  // A local end still at -1 means no span was collected, so there is nothing to merge.
  if (!haveOutputs && localEnd >= 0.0f) {
    if (selection->spanEnd < 0.0f || selection->spanStart < 0.0f) {
      selection->spanStart = localStart;
      selection->spanEnd = localEnd;
    } else {
      // The spans are joined: 2.0 to 3.0 with 1.0 to 2.5 gives 1.0 to 3.0.
      selection->spanStart = std::min(selection->spanStart, localStart);
      selection->spanEnd = std::max(selection->spanEnd, localEnd);
    }
  }
  // Cursor look-ups walk the entries forwards, so they must be back in ascending order before
  // returning.
  SortAscending(selection);
  return true;
}

bool TLSelectNote(int32_t note, float* spanStart, float* spanEnd) {
  return TLAddNoteToSelection(note, 0, spanStart, spanEnd);
}

// Closes the gap in place, so the remaining entries stay sorted: removing 5 from 3, 5, 9 leaves 3,
// 9. The span is not narrowed while other notes remain.
bool TLRemoveNoteFromSelection(int32_t note) {
  NoteSelection* selection = g_NoteSelectionList;
  if (selection == nullptr || note < 0) {
    return false;
  }
  bool found = false;
  uint32_t kept = 0;
  for (uint32_t at = 0; at < selection->count; ++at) {
    if (!found && selection->noteIndices[at] == static_cast<uint32_t>(note)) {
      found = true;
      continue;
    }
    selection->noteIndices[kept++] = selection->noteIndices[at];
  }
  selection->count = kept;
  if (!found) {
    return false;
  }
  if (!Key_IsPressed(kKeyOption, false)) {
    TLDeselectNoteGroup(note, -1);
  }
  // The count is read again here, after the group call, so the span is reset if nothing is left by
  // then.
  if (selection->count == 0) {
    selection->spanStart = -1.0f;
    selection->spanEnd = -1.0f;
  }
  return true;
}

bool TLDeselectNote(int32_t note) { return TLRemoveNoteFromSelection(note); }

bool TLToggleNoteSelection(int32_t note) {
  if (TLIsCurrentNoteSelected(note, nullptr)) {
    return TLRemoveNoteFromSelection(note);
  }
  return TLSelectNote(note, nullptr, nullptr);
}

// With clearSpan 0 the notes go but the time span stays. The index array keeps its capacity for
// reuse.
void TLClearNoteSelection(uint8_t clearSpan) {
  NoteSelection* selection = g_NoteSelectionList;
  if (ResolveTrackIndex(-1) < 0 || selection == nullptr) {
    return;
  }
  selection->count = 0;
  if (clearSpan != 0) {
    selection->spanStart = -1.0f;
    selection->spanEnd = -1.0f;
    g_TimeSelectionShown = 0;
  }
  TLClearNoteMarks(-1);
}

// With both flags set, percussiveOnly decides; with neither, no note is skipped here, though
// TLSelectNote may still refuse some.
void TLSelectAllNotes(uint8_t pitchedOnly, uint8_t percussiveOnly) {
  TLClearNoteSelection(1);
  const TLNoteList* list = TrackNotes(-1);
  if (list == nullptr) {
    return;
  }
  const bool filtered = pitchedOnly != 0 || percussiveOnly != 0;
  for (uint32_t note = 0; note < list->count; ++note) {
    if (filtered && NoteIsPercussive(&list->notes[note]) != (percussiveOnly != 0)) {
      continue;
    }
    TLSelectNote(static_cast<int32_t>(note), nullptr, nullptr);
  }
}

// Adds to the existing selection, since nothing is cleared first.
void TLSelectFlaggedNotes() {
  const TLNoteList* list = TrackNotes(-1);
  for (uint32_t note = 0; list != nullptr && note < list->count; ++note) {
    if ((list->notes[note].flags & 0x04u) != 0) {
      TLSelectNote(static_cast<int32_t>(note), nullptr, nullptr);
    }
  }
}

// The caller gets the list's own record, not a copy, and null for a track other than the current
// one.
NoteSelection* TLGetTrackSelection(int32_t track) {
  const int32_t index = ResolveTrackIndex(track);
  if (index < 0 || index != g_TLCurrentTrack) {
    return nullptr;
  }
  return g_NoteSelectionList;
}
