// Deleting and moving notes of the current selection: deleting the notes and the time of a
// selection's span, deleting the selected notes one by one (Escape stops it), and moving or
// copying the selected notes into the marked tracks (or a new track after the current one).
//
// Global records: the selection list (`g_NoteSelectionList`), the track marks (`g_TLTrackMarks`),
// the track table and the current track. Main thread.
#pragma once

#include <cstdint>

// `DeleteTimeSelectionSpan`: deletes the notes and the time of selection `id`'s span, with an
// undo step first when `undo` is set. False for an unknown selection, a bad track or when the
// notes of the span could not be gathered.
bool DeleteTimeSelectionSpan(int32_t id, bool undo);
// `TLDeleteSelectedNotes`: deletes the selected notes of the current track (Escape held stops
// it; the rest stay selected), re-sorts and re-transcribes the selection's span. Writes the last
// deleted index (-1 none) into `lastDeleted` when given. The caller holds the track lock.
void TLDeleteSelectedNotes(int32_t* lastDeleted);
// `TLMoveSelectedNotesToTrack`: pastes the selected notes into every marked track but the current
// one (each lengthened with silence to the current track's length and given its bar grid when
// its own does not reach the notes), or into a new track after the current one when none is
// marked; without `copy` they then leave the current track. With `storeUndo` one undo step holds
// every note of the tracks concerned. True when done or when nothing was selected; false (with
// "MGS_TLMaxTracksReached") when a new track would exceed the track limit. Takes the track lock.
bool TLMoveSelectedNotesToTrack(bool copy, bool storeUndo);
