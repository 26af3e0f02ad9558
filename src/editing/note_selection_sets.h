// The note selection sets of the track editor: appending selections to the list that starts at
// `g_NoteSelectionList` (song_globals.h), adding notes to a selection, the temporary selection of
// the notes in a time range, and the time-line operations that such selections drive (shifting a
// track's later material, barlines inside a span, deleting the notes and the time of a span,
// opening a gap for a span). The selection record itself, creating, finding and deleting
// selections and the services the song calls (`InitNoteSelections`, `GetNoteSelectionTrack`,
// `FindNoteInSelection`, `GrowNoteSelection`, `IsNoteInstrumentMuted`, `DeleteNoteSelection`) are
// the song's (song/note_selections.h).
//
// Global records: the selection list (`g_NoteSelectionList`) and the id counter
// `g_NextNoteSelectionId` (both song_globals.h). Main thread only; callers hold the track lock while
// they use the selections of a track.
#pragma once

#include <cstdint>

#include "song/note_selections.h"

// `CreateNoteSelection` linked at the end of the list (or as its head when there is none).
NoteSelection* AppendNoteSelection(int16_t track, uint32_t capacity, uint8_t keep);
// Adds note `note` of `track` to the selection (see the .cpp for the refusals); the selection's
// span becomes the union of its notes' times, each clipped to `clip`'s span when given. With
// `sort` the entries are sorted ascending. False when refused or when growing failed.
bool AddNoteToSelectionNode(NoteSelection* selection, int32_t track, uint32_t note, uint8_t sort,
                            const NoteSelection* clip);
// A new temporary selection (not kept) of the notes of `track` overlapping start..end (seconds)
// by more than one stretched frame period less 1 ms, shown and not muted; with `empty`, an empty
// one of capacity 1. Its span is start..end. The id, or -1.
int32_t SelectNotesInTimeRange(int32_t track, uint8_t empty, float start, float end);

// Moves the track's score start time, barlines, notes and the span edges of its selections that
// lie at or after `time` - 0.001 s by `delta` seconds (a negative delta closes the gap that ends
// at `time`: edges inside it collapse onto its start).
void ShiftTrackTimes(int32_t track, float time, float delta);
// The lowest and highest barline index strictly inside start..end (within 1 ms): the bar count
// and -2 when none; -1 stands for the score start time when it lies inside.
void FindBarlinesInSpan(int32_t track, float start, float end, int32_t* first, int32_t* last);
// Deletes the notes of selection `id` cut to its span and, with `closeUp` and a span longer than
// 1 ms, the barlines inside and the time of the span. False for an unknown id or a bad track.
bool DeleteSelectionNotesAndTime(int32_t id, uint8_t closeUp);
// Splits the selection's notes at its span start and appends a selection over the same span
// (which, with `insert`, becomes a gap opened by shifting the track); with `copyBarlines` the
// barlines inside the span are copied into the gap. The new selection's id, or -1.
int32_t OpenSelectionSpanGap(int32_t id, uint8_t insert, uint8_t copyBarlines);
// Opens a gap for the span of selection `id`, moving every note overlapping it: the id of the
// gap's selection, 0 when the selection or its track is invalid.
int32_t InsertTimeForSpan(int32_t id, uint8_t copyBarlines);
