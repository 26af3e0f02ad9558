// The edit frame that every track-editing command shares: opening and closing a note edit
// (preconditions, the undo step, the track lock, progress), the span and the index and pitch
// ranges of the current selection, barline-selection look-up, switching the current track while
// keeping the time selection on the bar grid (`SelectCurrentTrack`); `GetSelectionTimeSpan` and
// `GetSelectionEndBarPosition` in editing/time_selection.h; `FindSelectedBarline` (whether a barline is in
// `BarlineSelection`, with its place there) in waveview/waveview_rows.h, whose drawing reads it, beside the
// view time of a bar position (`BarPositionToViewTime`) that paste and track switching use;
// `NoteNumberToFrequency` in song/unit_conversion.h.
//
// Global records read and written: the current selection (`g_NoteSelectionList`), the waveview's
// selection state (editing_globals.h), `TimeRangeMode` and the note mode
// (song_globals.h). Main thread only.
#pragma once

#include <cstdint>

#include "editing/edit_track_access.h"  // EditCurrentTrack

struct TLTrack;
struct TLNote;
struct TLNoteAnalysis;

// Note `note` of list 0 of the current track; null for a bad index or no current track.
TLNote* EditCurrentNote(int32_t note);
// The note of entry `entry` of the current selection; null when there is none.
TLNote* EditSelectedNote(uint32_t entry);
// The analysis of the note's first part; null when it has none.
TLNoteAnalysis* EditNoteAnalysis(const TLNote* note);

// Opens a note edit: refuses (false, no lock held) while input is busy, when the current track
// has no frames or no notes, when the selection is empty and `allTracks` is 0, or when the undo
// step could not be written (reported by the undo store). Stops playback,
// stores an undo step when `undo` is set (the selected index range, the whole current track with
// `wholeTrack`, every track with `allTracks`), takes the track lock, trims the selection to its
// span, and starts a progress report titled by message key `progressKey` (may be null) when the
// edit concerns at least two notes. On true the track lock is held until `EndNoteEdit`.
bool BeginNoteEdit(const char* progressKey, uint8_t allTracks, uint8_t wholeTrack, uint8_t undo);
// Closes a note edit: releases the lock, ends the progress report, refreshes the view and marks
// the project changed.
void EndNoteEdit();
// The lowest and highest note index of the current selection; -1, -1 when it is empty.
void GetSelectedNoteIndexRange(int32_t* lowest, int32_t* highest);
// 255 and 0, or both the rounded pitch of note `note` of the current track when it is selected.
void GetSelectedNotePitchRange(int32_t note, uint8_t* lowest, uint8_t* highest);
// Selects the shown notes inside the current span (with `touching`, those overlapping it),
// keeping the span.
void SelectNotesInTimeSelection(uint8_t touching);
// The bar position at which a paste goes.
float GetPasteBarPosition();
// The start of the shown time selection, else of the first selected note, else 0 (the track
// length with `endWhenNone`).
float GetInsertionTime(uint8_t endWhenNone);
// The end of the shown time selection, else of the last selected note, else the track length.
float GetSelectionEndTime();

// Makes `track` the current track (the editor's edit frame, editing/edit_frame.cpp): refused
// (false) while input is busy or for a track not in the table; `keepPointer` keeps the time under
// the pointer in place instead of the middle of the view.
bool SelectCurrentTrack(int32_t track, int32_t keepPointer);
