// The track store's note selections, which the song, the analysis, the export and the worker read
// and the track editor sets: the current selection, the waveview's working selection, finding and
// adding notes, the instrument test and a note's time stretch. Names as track editing specifies
// them; the waveview's time selection over the selected notes is the editor's
// (editing/time_selection.h).
//
// Their code is here (note_selections.cpp) except the time stretch (note_time_stretch.cpp); the
// track editor's operations on the list are in editing/note_selection_sets.h.
#pragma once

#include <cstdint>

#include "song/track_types.h"

// A note selection: note indexes of one track and a time span. The list of selections starts
// at `g_NoteSelectionList` (the current selection, id 0).
struct NoteSelection {
  uint32_t* noteIndices;  // owned (malloc)
  uint32_t count;
  uint32_t capacity;
  float spanStart;  // seconds, -1 = none
  float spanEnd;    // seconds, -1 = none
  int16_t track;
  uint32_t trackFixed;  // non-zero: the selection refers to `track`, else the current track
  uint8_t kept;
  int32_t id;  // 0 = the current selection
  NoteSelection* next;
};

// The capacity a selection gets when created with capacity 0, and the step by which a full one grows.
inline constexpr uint32_t kNoteSelectionDefaultCapacity = 1024;

// Creates the current selection (capacity 1024, id 0) when it does not exist.
void InitNoteSelections();
// `InitNoteSelections`, then frees every other listed selection and empties the current one (no
// notes, no span, no fixed track, track -1); new ids start after its id.
void ResetNoteSelectionList();
// Links a new selection record at the end of the list (as its head when there is none).
void LinkNoteSelection(NoteSelection* selection);
// The current selection's time span (seconds; -1 for none); nothing without a current selection.
void SetCurrentSelectionSpan(float start, float end);
// Empties the current selection: no notes and no span; nothing without a current selection.
void EmptyCurrentSelection();
// The current selection's notes become the `count` indexes at `notes` (cut to its capacity; the
// caller grows it first where all must fit); the span stays. Nothing without a current selection.
void SetCurrentSelectionNotes(const uint32_t* notes, uint32_t count);
// Unlinks and frees the listed selection with that id; false for id 0 (the current selection),
// -1 and unknown ids.
bool DeleteNoteSelection(int32_t id);
// A new selection record (not linked): span -1/-1, count 0, `trackFixed` 0, `kept` = keep (1 when
// the id it takes is 0), the first id at or above the counter that no listed selection uses.
// Capacity 0 means 1024. Null when an allocation fails.
NoteSelection* CreateNoteSelection(int16_t track, uint32_t capacity, uint8_t keep);
// The listed selection with that id; null for -1 or an unknown id.
NoteSelection* FindNoteSelection(int32_t id);
// The selection's track: its own when trackFixed is set, else the current track.
int32_t GetNoteSelectionTrack(const NoteSelection* selection);
// Whether `note` is in the selection (backwards scan without a cursor; forward from the cursor,
// advancing it past entries of earlier notes, with one).
bool FindNoteInSelection(const NoteSelection* selection, uint32_t note, int32_t track, uint32_t* cursor);
// Reallocates the index array to `newCapacity`; false below the present capacity or out of
// memory.
bool GrowNoteSelection(NoteSelection* selection, uint32_t newCapacity);
// True when the note's instrument entry in the current track is muted or hidden (flags 0x1E).
bool IsNoteInstrumentMuted(const TLNote* note, int32_t track);
// The ratio of the note's shown duration to its analysed duration: with an analysis, (end -
// start) over (the analysis' frame count x the track's frame period); without one, over its
// detected (reference) span. Exactly 1.0 within 0.0001 of 1, and when the analysed or detected
// duration is not positive.
float GetNoteTimeStretch(const TLNote* note, int32_t track);
