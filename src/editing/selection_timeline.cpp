// The time-line operations that temporary note selections drive: shifting a track's later
// material, the barlines inside a span, deleting the notes and the time of a span, and opening a
// gap for a span (with copies of the barlines inside it).
#include <algorithm>

#include "editing/note_selection_sets.h"
#include "song/note_operations.h"
#include "song/note_split.h"
#include "song/song_globals.h"

namespace {

// Times within this many seconds of an edge count as at or inside it.
constexpr float kEdgeTolerance = 0.001f;

TLTrack* ValidTrack(int32_t track) {
  if (track < 0 || static_cast<uint32_t>(track) >= g_TLTrackCount) {
    return nullptr;
  }
  return &g_TLTracks[track];
}

bool InsideSpan(float time, float start, float end) {
  return time > start - kEdgeTolerance && time < end - kEdgeTolerance;
}

// Removes barlines first..last (indices, inclusive) with their per-bar values.
void RemoveBarlines(TLTrack* track, int32_t first, int32_t last) {
  const auto removed = static_cast<uint32_t>(last - first + 1);
  for (uint32_t at = static_cast<uint32_t>(first); at + removed < track->barCount; ++at) {
    track->barTimes[at] = track->barTimes[at + removed];
    track->barValues[at] = track->barValues[at + removed];
  }
  track->barCount -= removed;
}

// Inserts, before every barline inside the span start..end (and the score start time when it is
// inside), a copy `length` seconds earlier, up to the barline limit.
void CopyBarlinesIntoGap(TLTrack* track, float start, float end, float length) {
  float times[kTLMaxBars];
  double values[kTLMaxBars];
  uint32_t count = 0;
  float origin = track->gridOrigin;
  if (InsideSpan(origin, start, end) && track->barCount < kTLMaxBars) {
    // The copy becomes the score start time; the old mark becomes barline 0.
    times[count] = origin;
    values[count++] = -1.0;
    origin -= length;
  }
  for (uint32_t at = 0; at < track->barCount && count < kTLMaxBars; ++at) {
    const float time = track->barTimes[at];
    if (InsideSpan(time, start, end) && count + 1 < kTLMaxBars) {
      times[count] = time - length;
      values[count++] = track->barValues[at];
    }
    times[count] = time;
    values[count++] = track->barValues[at];
  }
  track->gridOrigin = origin;
  std::copy(times, times + count, track->barTimes);
  std::copy(values, values + count, track->barValues);
  track->barCount = count;
}

}  // namespace

void ShiftTrackTimes(int32_t track, float time, float delta) {
  TLTrack* record = ValidTrack(track);
  if (record == nullptr) {
    return;
  }
  const float from = time - kEdgeTolerance;
  if (record->gridOrigin >= from) {
    record->gridOrigin += delta;
  }
  for (uint32_t at = 0; at < record->barCount; ++at) {
    if (record->barTimes[at] >= from) {
      record->barTimes[at] += delta;
    }
  }
  for (uint32_t list = 0; list < kTLNoteListsPerTrack; ++list) {
    for (uint32_t at = 0; at < record->lists[list].count; ++at) {
      TLNote& note = record->lists[list].notes[at];
      if (note.start >= from) {
        note.start += delta;
        note.end += delta;
      }
    }
  }
  for (NoteSelection* selection = g_NoteSelectionList; selection != nullptr; selection = selection->next) {
    if (GetNoteSelectionTrack(selection) != track) {
      continue;
    }
    for (float* edge : {&selection->spanStart, &selection->spanEnd}) {
      if (delta >= 0.0f) {
        if (*edge >= from) {
          *edge += delta;
        }
      } else if (*edge >= time + delta - kEdgeTolerance) {
        // Edges inside the removed stretch collapse onto its start.
        *edge = std::max(*edge + delta, time + delta);
      }
    }
  }
}

void FindBarlinesInSpan(int32_t track, float start, float end, int32_t* first, int32_t* last) {
  const TLTrack* record = ValidTrack(track);
  int32_t lowest = record != nullptr ? static_cast<int32_t>(record->barCount) : 0;
  int32_t highest = -2;
  if (record != nullptr) {
    if (InsideSpan(record->gridOrigin, start, end)) {
      lowest = -1;
      highest = -1;
    }
    for (uint32_t at = 0; at < record->barCount; ++at) {
      if (InsideSpan(record->barTimes[at], start, end)) {
        lowest = std::min(lowest, static_cast<int32_t>(at));
        highest = static_cast<int32_t>(at);
      }
    }
  }
  *first = lowest;
  *last = highest;
}

bool DeleteSelectionNotesAndTime(int32_t id, uint8_t closeUp) {
  NoteSelection* selection = FindNoteSelection(id);
  if (selection == nullptr) {
    return false;
  }
  const int32_t track = GetNoteSelectionTrack(selection);
  TLTrack* record = ValidTrack(track);
  if (record == nullptr) {
    return false;
  }
  TLDeleteSelectedRange(selection, 1, 1, 0);
  while (selection->count > 0) {
    const uint32_t before = selection->count;
    const uint32_t note = selection->noteIndices[0];
    if (note < record->lists[0].count) {
      TLDeleteNote(note, track, 0);
    }
    if (selection->count == before) {
      // An entry the deletion did not take out (a stale index): drop it, or the loop never ends.
      std::copy(selection->noteIndices + 1, selection->noteIndices + selection->count,
                selection->noteIndices);
      --selection->count;
    }
  }
  const float start = selection->spanStart;
  const float end = selection->spanEnd;
  if (closeUp == 0 || !(end - start > kEdgeTolerance)) {
    return true;
  }
  int32_t first = 0;
  int32_t last = 0;
  FindBarlinesInSpan(track, start, end, &first, &last);
  first = std::max(first, 0);  // the score start time is never removed
  if (last >= first) {
    RemoveBarlines(record, first, last);
  }
  ShiftTrackTimes(track, end, start - end);
  return true;
}

int32_t OpenSelectionSpanGap(int32_t id, uint8_t insert, uint8_t copyBarlines) {
  NoteSelection* selection = FindNoteSelection(id);
  if (selection == nullptr) {
    return -1;
  }
  const int32_t track = GetNoteSelectionTrack(selection);
  TLTrack* record = ValidTrack(track);
  if (record == nullptr) {
    return -1;
  }
  TLDeleteSelectedRange(selection, 1, 0, 0);
  NoteSelection* gap = AppendNoteSelection(static_cast<int16_t>(track), insert != 0 ? 1 : 0, 0);
  if (gap == nullptr) {
    return -1;
  }
  const float start = selection->spanStart;
  const float end = selection->spanEnd;
  gap->spanStart = start;
  gap->spanEnd = end;
  if (insert == 0) {
    // Nothing moved: a copy of a barline would land on the barline itself.
    return gap->id;
  }
  const float length = end - start;
  ShiftTrackTimes(track, start, length);
  gap->spanStart -= length;
  gap->spanEnd -= length;
  if (copyBarlines != 0 && record->barCount < kTLMaxBars) {
    CopyBarlinesIntoGap(record, start + length, end + length, length);
    TLUpdateLastBarFrame(track);
  }
  return gap->id;
}

int32_t InsertTimeForSpan(int32_t id, uint8_t copyBarlines) {
  const NoteSelection* selection = FindNoteSelection(id);
  if (selection == nullptr) {
    return 0;
  }
  const int32_t track = GetNoteSelectionTrack(selection);
  if (ValidTrack(track) == nullptr) {
    return 0;
  }
  const int32_t moved = SelectNotesInTimeRange(track, 0, selection->spanStart, selection->spanEnd);
  if (moved < 0) {
    return 0;
  }
  const int32_t gap = OpenSelectionSpanGap(moved, 1, copyBarlines);
  DeleteNoteSelection(moved);
  return gap;
}
